// G: the coin toss, its limits and its result kept in the record.
#include "game/play_fixture.h"

namespace starlane::testing {
namespace {

// Plays the coin toss with scripted stakes and checks the messages, the credits in the player
// record and the run's gamble counter. The toss is random, so tests that need a certain outcome
// try seeds until it comes up, while the others hold whichever way the coin falls.
class GambleTest : public PlayTest {};

TEST_F(GambleTest, AWinOrALossIsKeptInTheRecord) {
  bool won = false, lost = false;
  // One seed gives one outcome, so seeds are tried until both have been seen. Twenty tries also
  // just fit the limit of twenty gambles a run.
  for (int seed = 1; seed <= 20 && !(won && lost); ++seed) {
    SeedRandom(static_cast<std::uint64_t>(seed));
    SetMe([](PlayerRecord& p) { p.Credits = 1000; });
    Answers({"300"});
    ASSERT_TRUE(Run(GambleCommand));
    const std::string screen = Screen();
    ASSERT_TRUE(InOrder(screen, {"[Gamble]", "You have 1000 credits.",
                                 "How much do you want to gamble at double or nothing (50-50) odds?",
                                 "99999 max or [0]? ", "Flipping the coin..."}));
    if (Shows(screen, "Flipping the coin...You Won!\n")) {
      won = true;
      EXPECT_EQ(Me().Credits, 1300);
      EXPECT_TRUE(Shows(screen, "You now have 1300 credits."));
    } else {
      lost = true;
      EXPECT_TRUE(Shows(screen, "Flipping the coin...\nSorry, you lost.\n"));
      EXPECT_EQ(Me().Credits, 700);
      EXPECT_TRUE(Shows(screen, "You now have 700 credits."));
    }
  }
  EXPECT_TRUE(won && lost);
}

TEST_F(GambleTest, StakesThatEndTheGamble) {
  struct {
    std::string stake;
    bool tooRich;
  } cases[] = {{"", false}, {"0", false}, {"-5", false}, {"x", false}, {"1001", true}};
  for (const auto& c : cases) {
    Answers({c.stake});
    ASSERT_TRUE(Run(GambleCommand));
    const std::string screen = Screen();
    EXPECT_EQ(Shows(screen, "You're not that rich."), c.tooRich) << c.stake;
    EXPECT_FALSE(Shows(screen, "Flipping")) << c.stake;
  }
  // The counter goes up only in Flip, after the stake has passed the first checks, so refused
  // stakes use up no gamble.
  EXPECT_EQ(game_->gambles, 0);
  EXPECT_EQ(Me().Credits, 1000);
  Answers({"1000"});
  ASSERT_TRUE(Run(GambleCommand));
  EXPECT_TRUE(Shows(Screen(), "Flipping the coin...")) << "all the credits may be staked";
}

TEST_F(GambleTest, TwentyGamblesARun) {
  game_->gambles = 19;
  Answers({"1"});
  ASSERT_TRUE(Run(GambleCommand));
  EXPECT_EQ(game_->gambles, 20);
  // Taken after the 20th toss, since that may have won or lost a credit.
  const int credits = Me().Credits;
  Answers({"1"});
  ASSERT_TRUE(Run(GambleCommand));
  EXPECT_TRUE(InOrder(Screen(), {"Flipping", "[Gamble]", "You have gambled 20 times. You may Gamble tomorrow."}));
  EXPECT_EQ(Me().Credits, credits);
  EXPECT_EQ(line_->script.size(), 1u) << "the 21st gamble asks nothing";
}

// The stake is checked again when the coin has fallen: credits spent on
// another node meanwhile are not lost twice.
TEST_F(GambleTest, TheStakeIsCheckedAgainstTheCreditsOfTheMoment) {
  // 500 passes the first check against the 1000 credits read before the question, then fails the
  // one inside the locked update, which finds 100.
  BeforeAnswer("500", [&] { SetMe([](PlayerRecord& p) { p.Credits = 100; }); });
  Answers({"500"});
  ASSERT_TRUE(Run(GambleCommand));
  EXPECT_TRUE(InOrder(Screen(), {"Flipping the coin...", "You're not that rich.", "You now have 100 credits."}));
  EXPECT_EQ(Me().Credits, 100);
}

TEST_F(GambleTest, SumsStayWithin32Bits) {
  for (int seed = 1; seed <= 20; ++seed) {
    SeedRandom(static_cast<std::uint64_t>(seed));
    // A win would make 2147480000 + 99999 = 2147579999, past the 32-bit limit, so the sum is held
    // at 2147483647. A loss resets the credits and tries the next seed.
    SetMe([](PlayerRecord& p) { p.Credits = 2147480000; });
    Answers({"99999"});
    ASSERT_TRUE(Run(GambleCommand));
    if (Shows(Screen(), "You Won!")) break;
  }
  EXPECT_EQ(Me().Credits, 2147483647);
}

}  // namespace
}  // namespace starlane::testing
