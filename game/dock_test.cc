// The space dock on a galaxy made by SLRI: its price list and each purchase
// with its limits.
#include <cmath>
#include <functional>

#include "game/play_fixture.h"
#include "gamedb/players.h"

namespace starlane::testing {
namespace {

// Plays scripted visits to a dock and compares the screen text and the stored player record with
// what each purchase should leave. SetUp puts the player in the dock's sector with no credits; a
// test then sets money, stock and prices, queues answers with Answers, runs PortCommand and reads
// Screen and Me. The answers must match the offers in order: holds, fighters, turns, mine, cloak,
// probe. An offer that the record or the money rules out takes no answer, so a changed starting
// value can shift the whole script. Price tests call SpecialPortReport directly.
class DockTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    sector_ = PortSector(true);
    SetMe([&](PlayerRecord& p) {
      p.Sector = static_cast<std::int16_t>(sector_);
      p.Credits = 0;
    });
    Data().UpdateGeneral([](GeneralRecord& g) {
      g.FighterPrice = 0;  // as before the first maintenance run
      g.MaxHolds = 50;
    });
  }
  // Works the expected price out from the day independently of the game. The sine swings 50
  // credits around 500 and adding 0.5 before floor rounds to the nearest whole: day 1 gives 39.09,
  // so 39 and a price of 539.
  int HoldPrice() const { return static_cast<int>(std::floor(std::sin(game_->today * 0.89756) * 50 + 0.5)) + 500; }

  int sector_ = 0;
};

TEST_F(DockTest, ThePriceListOfTheDay) {
  // Replaces the zero price from SetUp, so that the list has a fighter price to show.
  Data().UpdateGeneral([](GeneralRecord& g) { g.FighterPrice = 123; });
  ASSERT_TRUE(Run(PortCommand));
  const std::string screen = Screen();
  EXPECT_TRUE(InOrder(screen, {"Entering Space Dock...", "One turn deducted", "Commerce report for ",
                               "  Cargo holds    :" + NumberText(HoldPrice()) + " credits/hold",
                               "  Fighters       : 123 credits/fighter", "  Turns          : 300 credits each.",
                               "  Mines          : 4,000 bank credits each.",
                               "  Cloaking Device: 5,000 credits (lasts 15 playing days)",
                               "  Sector Probes  : 750 credits each.", "You have 0 credits."}));
  EXPECT_FALSE(Shows(screen, "How many")) << "nothing is affordable";
  EXPECT_TRUE(game_->redisplay);
  EXPECT_FALSE(game_->reenter);
}

// The factor 0.89756 is just under a seventh of a full circle, so the price nearly repeats each
// week. The small shortfall adds up: on day 364 the sine term is about -0.69, which rounds to -1
// and gives 499, while days 7 and 14 still give 500.
TEST_F(DockTest, TheHoldPriceFollowsTheDay) {
  struct {
    int day, price;
  } cases[] = {{0, 500}, {7, 500}, {14, 500}, {364, 499}, {1, 539}};
  for (const auto& c : cases) {
    game_->today = c.day;
    EXPECT_EQ(SpecialPortReport(*game_, Data().GetSector(sector_).Port).hold, c.price) << c.day;
  }
  Screen();
}

TEST_F(DockTest, SalesLowerThePrices) {
  Data().UpdateGeneral([](GeneralRecord& g) { g.FighterPrice = 200; });
  game_->holdSale = 0.7;  // not announced at log-on, applied here
  game_->fighterSale = 0.25;
  const DockPrices prices = SpecialPortReport(*game_, Data().GetSector(sector_).Port);
  // The discount is taken off first and the result rounded down. With a list price of 539, 70% off
  // leaves 161.7, so 161.
  EXPECT_EQ(prices.hold, static_cast<int>(std::floor(HoldPrice() - HoldPrice() * 0.7)));
  EXPECT_EQ(prices.fighter, 150);
  EXPECT_TRUE(InOrder(Screen(), {"Special sale! Today only, holds on sale for 70% off!",
                                 "Rockwell Intergalactic is selling fighters for 25% off!"}));
  game_->holdSale = 0.95;  // beyond the band: no sale
  game_->fighterSale = 0.76;
  const DockPrices full = SpecialPortReport(*game_, Data().GetSector(sector_).Port);
  // A sale out of range must leave the full price, not a clamped discount.
  EXPECT_EQ(full.hold, HoldPrice());
  EXPECT_EQ(full.fighter, 200);
}

// Room for 5 holds is the tighter limit here, as the credits would pay for 40. The answer 6 brings
// the limit message, -1 just asks again, and 5 is bought, hence three prompts and credits for 35
// holds left. The 0 then declines turns.
TEST_F(DockTest, HoldsUpToTheMaximumAndTheCredits) {
  const int price = HoldPrice();
  SetMe([&](PlayerRecord& p) {
    p.Credits = price * 40;
    p.Holds = 45;
  });
  Answers({"6", "-1", "5", "0", "N", "N"});
  ASSERT_TRUE(Run(PortCommand));
  EXPECT_TRUE(InOrder(
      Screen(), {"How many holds do you want to buy (max 5) [0]? ", "Your purchase is limited to 5 cargo holds.",
                 "How many holds do you want to buy (max 5) [0]? ", "How many holds do you want to buy (max 5) [0]? ",
                 "You have" + NumberText(price * 35) + " credits."}));
  EXPECT_EQ(Me().Holds, 50);
  EXPECT_EQ(Me().Credits, price * 35);
}

// Full holds keep the hold question away. In the first visit the 0 goes to the turns and the N to
// the probe, since fighters at price 0 are not offered. In the second, 1,000 credits would pay for
// 20 fighters at 50, but 24,990 aboard leave room for 10 below 25,000.
TEST_F(DockTest, FightersAreSoldOnlyAtAPrice) {
  SetMe([](PlayerRecord& p) {
    p.Credits = 1000;
    p.Holds = 50;
    p.Fighters = 24990;
  });
  Answers({"0", "N"});
  ASSERT_TRUE(Run(PortCommand));
  EXPECT_FALSE(Shows(Screen(), "fighters do you want")) << "a price of 0 sells nothing";
  Data().UpdateGeneral([](GeneralRecord& g) { g.FighterPrice = 50; });
  Answers({"11", "10", "0"});
  ASSERT_TRUE(Run(PortCommand));
  EXPECT_TRUE(InOrder(Screen(), {"How many fighters do you want to buy (max 10) [0]? ",
                                 "Your purchase is limited to 10 fighters.", "You have 500 credits."}));
  EXPECT_EQ(Me().Fighters, 25000);
}

// The money or the room a purchase needs is gone by the time the caller
// answers (spent on another node): the purchase is refused and nothing is
// taken, and the credits never go below zero.
TEST_F(DockTest, APurchaseThatNoLongerFitsIsRefused) {
  Data().UpdateGeneral([](GeneralRecord& g) { g.FighterPrice = 50; });
  // Each row's answers first decline the earlier offers that its money allows, and the last one
  // accepts the item under test. That last answer differs from the zeros before it, so the hook
  // set on it below cannot fire early.
  struct {
    const char* name;
    int credits, bank;
    const char* prompt;
    std::initializer_list<std::string> answers;
    std::function<int(const PlayerRecord&)> item;
  } cases[] = {
      {"holds", 1000, 0, "How many holds do you want to buy", {"1"}, [](const PlayerRecord& p) { return p.Holds; }},
      {"fighters",
       1000,
       0,
       "How many fighters do you want to buy",
       {"0", "5"},
       [](const PlayerRecord& p) { return p.Fighters; }},
      {"turns",
       1000,
       0,
       "How many turns do you want to buy",
       {"0", "0", "1"},
       [](const PlayerRecord& p) { return p.TurnsLeft; }},
      {"a mine", 0, 4000, "Would you like to buy one", {"Y"}, [](const PlayerRecord& p) { return p.Mines; }},
      {"a cloaking device",
       6000,
       0,
       "Buy a CLOAKING device",
       {"0", "0", "0", "Y"},
       [](const PlayerRecord& p) { return p.CloakDays; }},
      {"a probe", 800, 0, "Buy a probe", {"0", "0", "0", "Y"}, [](const PlayerRecord& p) { return p.Probes; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetMe([&](PlayerRecord& p) {
      p.Credits = c.credits;
      p.BankCredits = c.bank;
      // Fewer holds than the maximum of 50 keep the hold offer in the script for the rows that
      // have credits.
      p.Holds = 20;
      p.TurnsLeft = 40;
      p.Mines = p.Probes = p.CloakDays = 0;
    });
    const int before = c.item(Me());
    // The money disappears after the offer was made but before its answer arrives. The purchase
    // therefore has to check the record again instead of relying on the balance that it read for
    // the prompt.
    BeforeAnswer(*(c.answers.end() - 1), [&] {
      SetMe([](PlayerRecord& p) {
        p.Credits = 0;
        p.BankCredits = 0;
      });
    });
    Answers(c.answers);
    ASSERT_TRUE(Run(PortCommand));
    const std::string screen = Screen();
    EXPECT_TRUE(InOrder(screen, {c.prompt, "That purchase is no longer possible."})) << screen;
    const PlayerRecord after = Me();
    // Docking itself costs a turn, so the turns row goes from 40 to 39 even though nothing is
    // bought. Wrapping the name in std::string compares the text, not the pointers.
    EXPECT_EQ(c.item(after), c.name == std::string("turns") ? before - 1 : before) << "only the docking turn";
    EXPECT_EQ(after.Credits, 0);
    EXPECT_EQ(after.BankCredits, 0);
  }
}

// A ship destroyed on another node while its pilot answered buys nothing
// (bought fighters went onto the wreck and were lost to the galaxy): the
// visit ends with the attack notice, the wreck's record as it was.
TEST_F(DockTest, AShipDestroyedMeanwhileBuysNothing) {
  // The 13 fighters at 50 cost 650 of the 1,000 credits, so money is no reason to refuse. Full
  // holds make the fighter question the first one, the one during which the ship is destroyed.
  Data().UpdateGeneral([](GeneralRecord& g) { g.FighterPrice = 50; });
  SetMe([](PlayerRecord& p) {
    p.Credits = 1000;
    p.Holds = 50;
    p.Fighters = 10;
  });
  BeforeAnswer("13", [&] { SetMe([](PlayerRecord& p) { MarkShipDestroyed(p, 3); }); });
  Answers({"13"});
  EXPECT_FALSE(Run(PortCommand)) << "the visit ends";
  const std::string screen = Screen();
  EXPECT_TRUE(InOrder(screen, {"How many fighters do you want to buy",
                               "You have been attacked and killed by a currently active player!"}))
      << screen;
  EXPECT_EQ(Me().Fighters, 10);
  EXPECT_EQ(Me().Credits, 1000);
}

// At 300 credits each, 1,000 credits pay for 3 turns and leave 100. The docking turn comes off
// first, so 40 becomes 39 and then 42.
TEST_F(DockTest, TurnsAreLimitedByTheCredits) {
  SetMe([](PlayerRecord& p) {
    p.Credits = 1000;
    p.Holds = 50;
    p.TurnsLeft = 40;
  });
  Answers({"4", "3"});
  ASSERT_TRUE(Run(PortCommand));
  EXPECT_TRUE(InOrder(Screen(), {"How many turns do you want to buy (max 3) [0]? ",
                                 "Your purchase is limited to 3 turns.", "You have 100 credits."}));
  EXPECT_EQ(Me().TurnsLeft, 39 + 3);
  EXPECT_EQ(game_->repairCounter, 3);
}

// The limit here is the 16-bit field, not the money: docking brings 32,761 down to 32,760, which
// leaves 7 up to 32,767. The credits alone would pay for 10,000 turns.
TEST_F(DockTest, TurnsNeverOverflowTheRecord) {
  SetMe([](PlayerRecord& p) {
    p.Credits = 3000000;
    p.Holds = 50;
    p.TurnsLeft = 32761;
  });
  Answers({"9999", "6"});
  ASSERT_TRUE(Run(PortCommand));
  EXPECT_TRUE(
      InOrder(Screen(), {"How many turns do you want to buy (max 7) [0]? ", "Your purchase is limited to 7 turns."}));
  EXPECT_EQ(Me().TurnsLeft, 32766);
}

TEST_F(DockTest, MinesCloaksAndProbesHaveTheirLimits) {
  // The money covers a mine, a cloak and a probe in every row, so a missing offer can come only
  // from the ship's own stock: 20 mines, a cloak still running (negative days) or 31 probes.
  struct {
    const char* name;
    int mines, cloakDays, probes;
    bool mineOffered, cloakOffered, probeOffered;
  } cases[] = {
      {"all offered", 19, 0, 30, true, true, true},
      {"no 21st mine", 20, 0, 30, false, true, true},
      {"no second cloak", 0, -3, 0, true, false, true},
      {"no 32nd probe", 0, 0, 31, true, true, false},
  };
  for (const auto& c : cases) {
    SetMe([&](PlayerRecord& p) {
      p.Holds = 50;
      p.Credits = 5000 + 750;
      p.BankCredits = 4000;
      p.Mines = static_cast<std::int16_t>(c.mines);
      p.CloakDays = static_cast<std::int16_t>(c.cloakDays);
      p.Probes = static_cast<std::int16_t>(c.probes);
      p.TurnsLeft = 50;
    });
    // Turns first (none), then a yes to everything offered.
    line_->script.clear();
    // In the rows with a refused offer one Y stays unused, which is why the script is cleared at
    // the start of each pass.
    Answers({"0", "Y", "Y", "Y"});
    ASSERT_TRUE(Run(PortCommand)) << c.name;
    const std::string screen = Screen();
    const PlayerRecord me = Me();
    EXPECT_EQ(Shows(screen, "Would you like to buy one (Y/[N])? "), c.mineOffered) << c.name;
    EXPECT_EQ(Shows(screen, "Buy a CLOAKING device for 5,000 credits (Y/[N])? "), c.cloakOffered) << c.name;
    EXPECT_EQ(Shows(screen, "Buy a probe for 750 credits (Y/[N])? "), c.probeOffered) << c.name;
    // The bool counts as 0 or 1, so an offered item adds exactly one.
    EXPECT_EQ(me.Mines, c.mines + c.mineOffered) << c.name;
    EXPECT_EQ(me.BankCredits, c.mineOffered ? 0 : 4000) << c.name;
    // A bought cloak is stored as -15, while the one already running must keep its -3.
    EXPECT_EQ(me.CloakDays, c.cloakOffered ? -15 : c.cloakDays) << c.name;
    EXPECT_EQ(me.Probes, c.probes + c.probeOffered) << c.name;
    // With everything bought nothing is left; without the cloak 5,000 remain, and without the
    // probe 750.
    EXPECT_EQ(me.Credits, 5750 - 5000 * c.cloakOffered - 750 * c.probeOffered) << c.name;
    if (c.cloakOffered) {
      EXPECT_TRUE(Shows(screen, "Your ship is now invisible for 15 days of play!")) << c.name;
    }
  }
}

// The 0 declines turns, the empty line takes the default N for the mine, and n refuses the cloak.
// The last answer shows that only the first letter counts, so the probe is bought.
TEST_F(DockTest, AnythingButYesBuysNothing) {
  SetMe([](PlayerRecord& p) {
    p.Holds = 50;
    p.Credits = 6000;
    p.BankCredits = 5000;
  });
  Answers({"0", "", "n", "yes"});
  ASSERT_TRUE(Run(PortCommand));
  EXPECT_TRUE(InOrder(Screen(),
                      {"Sector Mines cost 4,000 Bank credits", "Would you like to buy one (Y/[N])? ",
                       "Buy a CLOAKING device for 5,000 credits (Y/[N])? ", "Buy a probe for 750 credits (Y/[N])? "}));
  EXPECT_EQ(Me().Mines, 0);
  EXPECT_EQ(Me().CloakDays, 0);
  EXPECT_EQ(Me().Probes, 1) << "\"yes\" begins with Y";
}

}  // namespace
}  // namespace starlane::testing
