// The events of a log-on, in process: Cabal sabotage strikes only ships of
// more than 20 holds of players who are not new, about one log-on in ten.
#include "game/log_on.h"
#include "game/play_fixture.h"

namespace starlane::testing {
namespace {

class LogOnEventsTest : public PlayTest {
 protected:
  // Log-ons with `holds` holds, each with its own seed; the number sabotaged.
  int Sabotaged(int holds, bool newPlayer, int logOns) {
    game_->onToday = true;  // no lottery question
    game_->newPlayer = newPlayer;
    int hits = 0;
    for (int seed = 1; seed <= logOns; ++seed) {
      SetMe([&](PlayerRecord& p) {
        p.Holds = static_cast<std::int16_t>(holds);
        p.Ore = 3;
        p.Organics = 4;
        p.Equipment = 5;
      });
      SeedRandom(static_cast<std::uint64_t>(seed));
      session_.flow.lineCount = 0;
      EXPECT_TRUE(Run(RunLogOnEvents));
      const std::string shown = Screen();
      if (!Shows(shown, "CABAL SABOTAGE!")) {
        EXPECT_EQ(Me().Holds, holds);
        EXPECT_EQ(Me().Ore, 3);
        continue;
      }
      ++hits;
      const int lost = holds / 5;
      EXPECT_TRUE(InOrder(shown, {"\nCABAL SABOTAGE! A bomb has exploded in the \n",
                                  "cargo bay destroying all cargo and" + NumberText(lost) + " holds\n"}));
      EXPECT_EQ(Me().Holds, holds - lost);
      EXPECT_EQ(Me().Ore + Me().Organics + Me().Equipment, 0);
    }
    return hits;
  }
};

TEST_F(LogOnEventsTest, CabalSabotage) {
  const int hits = Sabotaged(21, false, 400);
  EXPECT_GT(hits, 10);
  EXPECT_LT(hits, 80);
  EXPECT_GT(Sabotaged(45, false, 200), 0);
  EXPECT_EQ(Sabotaged(20, false, 200), 0);
  EXPECT_EQ(Sabotaged(45, true, 200), 0);
}

// The ticket is paid from the credits as they are after the answer.
TEST_F(LogOnEventsTest, ALotteryTicketNeedsTheCreditsWhenBought) {
  game_->onToday = false;
  SetMe([](PlayerRecord& p) { p.Credits = 100; });
  BeforeAnswer("Y", [&] { SetMe([](PlayerRecord& p) { p.Credits = 5; }); });
  Answers({"Y"});
  ASSERT_TRUE(Run(LotteryOffer));
  const std::string screen = Screen();
  EXPECT_TRUE(Shows(screen, "You no longer have the 10 credits for a ticket.")) << screen;
  EXPECT_FALSE(Shows(screen, "Enter a 4 digit number")) << screen;
  EXPECT_EQ(Me().Credits, 5);
}

}  // namespace
}  // namespace starlane::testing
