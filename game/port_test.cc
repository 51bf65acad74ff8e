// Docking and trading at a port made by SLRI: the port update, the commerce
// report and the haggle in each of its branches.
#include <cmath>
#include <regex>

#include "game/haggle_rules.h"
#include "game/play_fixture.h"
#include "gamedb/port_update.h"

namespace starlane::testing {
namespace {

// Puts the player's ship in a sector with a trading port whose stock and production are known, so
// that the tests can expect exact figures. A test queues the caller's answers, runs PortCommand to
// its end, then checks the screen and the player and port records. The price comes from the same
// PortGoods that the port code's types describe, so no test holds a price as a number.
class PortTest : public PlayTest {
 protected:
  void SetUp() override {
    // The base class has to set up first: the sector search and the record updates below work on
    // its game data.
    PlayTest::SetUp();
    sector_ = PortSector(false);
    port_ = Data().GetSector(sector_).Port;
    SetMe([&](PlayerRecord& p) { p.Sector = static_cast<std::int16_t>(sector_); });
    ResetPort();
  }
  // A port that buys ore and organics and sells equipment, updated just now.
  void ResetPort() {
    // Negative MaxChange values go with goods the port buys, positive ones with goods it sells.
    // For bought goods the stock field is the amount still wanted. All three stocks lie below ten
    // times the daily production (200, 100 and 100), the ceiling the growth test expects.
    Data().UpdatePort(port_, [&](PortRecord& r) {
      r.Class = 1;
      r.ProdOre = 20, r.ProdOrganics = 10, r.ProdEquipment = 10;
      r.MaxChangeOre = -30, r.MaxChangeOrganics = -40, r.MaxChangeEquipment = 40;
      r.Ore = 150, r.Organics = 50, r.Equipment = 60;
      r.OreFraction = r.OrganicsFraction = r.EquipmentFraction = 0;
      // With the update stamped at the present minute, docking finds no time gone by and the stock
      // stays at the figures above.
      r.UpdateDay = static_cast<std::int16_t>(game_->today);
      r.UpdateMinute = static_cast<std::int16_t>(MinuteNow());
    });
  }
  PortRecord Port() { return Data().GetPort(port_); }
  // The price of commodity t now.
  double Price(int t) { return PortGoods(Port())[static_cast<std::size_t>(t)].price; }
  // Seeds the generator so that the port makes `bids` offers in the first haggle.
  void SeedForBids(int bids) {
    // Tries seeds from 1 upwards until the first draw gives the wanted count, so the count must be
    // one that DrawBidCount can return, or the loop does not end.
    for (std::uint64_t seed = 1;; ++seed) {
      SeedRandom(seed);
      if (DrawBidCount() != bids) continue;
      // The trial draw has used up the first number, so the same seed is set again for the haggle
      // to draw it. Call this right before Run: another draw in between would change the count.
      SeedRandom(seed);
      return;
    }
  }
  // Cuts the fraction off, as offers are typed in whole credits: 61.9 becomes "61".
  static std::string Whole(double v) { return std::to_string(static_cast<long long>(v)); }

  int sector_ = 0;
  int port_ = 0;
};

// Both refusals come before Dock takes the turn, so the second half still ends with the 5 turns it
// set.
TEST_F(PortTest, DockingNeedsATurnAndAPort) {
  SetMe([](PlayerRecord& p) { p.TurnsLeft = 0; });
  ASSERT_TRUE(Run(PortCommand));
  EXPECT_TRUE(InOrder(Screen(), {"[Port]", "Sorry, but you don't have any turns left."}));
  EXPECT_TRUE(game_->redisplay);
  // Searches upwards for a sector without a port and relies on the map having one.
  int empty = 8;
  while (Data().GetSector(empty).Port != 0) ++empty;
  SetMe([&](PlayerRecord& p) {
    p.TurnsLeft = 5;
    p.Sector = static_cast<std::int16_t>(empty);
  });
  ASSERT_TRUE(Run(PortCommand));
  EXPECT_TRUE(Shows(Screen(), "There are no ports in this sector."));
  EXPECT_EQ(Me().TurnsLeft, 5);
}

// All three goods are skipped: there is no ore or organics to sell and no money for equipment.
// Docking has already cost the turn by then, which leaves 99 of the player's 100.
TEST_F(PortTest, NothingToTradeCostsTheTurnAndSaysSo) {
  SetMe([](PlayerRecord& p) {
    p.Credits = 0;  // cannot buy, and the holds are empty
  });
  ASSERT_TRUE(Run(PortCommand));
  const std::string screen = Screen();
  EXPECT_TRUE(InOrder(screen, {"Entering Space Dock...", "One turn deducted", "Turns Left: 99  Time Left: 30:00  \n",
                               "Commerce report for ", " Items     Status   # units  in holds",
                               " =====     ======   =======  ========", "Ore....... Buying     150        0",
                               "Organics.. Buying      50        0", "Equipment. Selling     60        0",
                               "You don't have anything they want, and they don't have anything you can buy",
                               "You have 0 credits and 20 empty cargo holds."}));
  EXPECT_EQ(Me().TurnsLeft, 99);
  EXPECT_TRUE(game_->reenter);
}

TEST_F(PortTest, ThirtyDaysAwayGrowTenDaysOfProductionAtMost) {
  // Ore starts at 0 and ends at 200, ten days at 20 a day; thirty days would have made 600.
  // Equipment would pass 100 and is held there, and its fraction is dropped with the excess.
  Data().UpdatePort(port_, [&](PortRecord& r) {
    r.Ore = 0;
    r.Organics = 70;  // 70 + 100 is capped at 100
    r.Equipment = 5;
    r.EquipmentFraction = 6000;  // 5.6 rounds to 6
    r.UpdateDay = static_cast<std::int16_t>(game_->today - 30);
  });
  // Without credits or cargo no question is asked, so the stock checked below is what the update
  // alone produced.
  SetMe([](PlayerRecord& p) { p.Credits = 0; });
  ASSERT_TRUE(Run(PortCommand));
  const PortRecord after = Port();
  EXPECT_EQ(after.Ore, 200);
  EXPECT_EQ(after.Organics, 100);
  EXPECT_EQ(after.Equipment, 100);
  EXPECT_EQ(after.EquipmentFraction, 0);
  EXPECT_EQ(after.UpdateDay, game_->today);
  EXPECT_TRUE(Shows(Screen(), "Ore....... Buying     200        0"));
}

TEST_F(PortTest, AFirstOfferAtThePriceIsAccepted) {
  const double equipment = Price(2);
  const double ore = Price(0);
  SetMe([](PlayerRecord& p) { p.Ore = 5; });
  // Sell 5 ore at the port's price, then buy 10 equipment at its price.
  Answers({"5", Whole(ore * 5), "10", Whole(equipment * 10)});
  ASSERT_TRUE(Run(PortCommand));
  const std::string screen = Screen();
  // The 15 empty holds are the 20 of the ship less the 5 with ore. The sale frees them, which is
  // why the equipment question then suggests 20.
  EXPECT_TRUE(InOrder(
      screen,
      {"You have 1000 credits and 15 empty cargo holds.", "We are buying up to 150.  You have 5 in your holds.",
       "How many holds of Ore do you want to sell [5]? ", "Agreed, 5 units.", "We'll buy them for", "Your offer? ",
       "We'll take them!", "Computer reports your Trading Efficiency is: 100%",
       "We are selling up to 60.  You have 0 in your holds.", "How many holds of Equipment do you want to buy [20]? ",
       "Agreed, 10 units.", "We'll sell them for", "Sold!", "Computer reports your Trading Efficiency is: 100%"}));
  EXPECT_FALSE(Shows(screen, "Organics do you want")) << "nothing to sell, so no question";
  const PlayerRecord me = Me();
  EXPECT_EQ(me.Ore, 0);
  EXPECT_EQ(me.Equipment, 10);
  // Whole cut the fractions off the typed offers while llround rounds here; the two agree for a
  // price whose fraction is below one half. Keep this in mind when changing the figures in
  // ResetPort.
  EXPECT_EQ(me.Credits, 1000 + std::llround(ore * 5) - std::llround(equipment * 10));
  // Selling ore to the port lowers its figure, 150 - 5, because it counts what the port still
  // wants.
  EXPECT_EQ(Port().Ore, 145);
  EXPECT_EQ(Port().Equipment, 50);
}

// Another node trades meanwhile: the deal made at the offer is checked again
// against the port and the player as they are then; one that no longer fits
// is refused and costs the player nothing, and no stock goes below zero.
TEST_F(PortTest, ADealThatNoLongerFitsIsRefusedAndCostsNothing) {
  struct {
    const char* name;
    bool selling;  // 5 ore sold, else 10 equipment bought
    // Plays the other node: it changes the port, the player or both while the haggle waits for the
    // offer.
    std::function<void(PortRecord&, PlayerRecord&)> meanwhile;
    const char* refusal;
    // The state expected afterwards, which is what the other node left and nothing more: the third
    // case ends with 10 credits because those were spent elsewhere.
    int credits, oreLeft, equipmentLeft;
  } cases[] = {
      {"the port sold its goods", false, [](PortRecord& r, PlayerRecord&) { r.Equipment = 4; },
       "Sorry, they no longer have that many to sell.", 1000, 150, 4},
      {"the port filled its wants", true, [](PortRecord& r, PlayerRecord&) { r.Ore = 2; },
       "Sorry, they no longer want that many.", 1000, 2, 60},
      {"the credits were spent", false, [](PortRecord&, PlayerRecord& p) { p.Credits = 10; },
       "You no longer have the credits for that.", 10, 150, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one game, so the port and the player have to be put back before each.
    ResetPort();
    SetMe([&](PlayerRecord& p) {
      p.Ore = c.selling ? 5 : 0;
      p.Equipment = 0;
      p.Credits = 1000;
    });
    // An offer at the price, worked out before the stock changes, since the price depends on the
    // stock. It would be accepted if nothing happened meanwhile, so the refusal can come only from
    // the second check.
    const std::string offer = c.selling ? Whole(Price(0) * 5) : Whole(Price(2) * 10);
    // The change is tied to the text of the offer, so it happens after the quantity has been
    // agreed.
    BeforeAnswer(offer, [&] {
      Data().UpdateTogether([&](PlayerRecord& p, PortRecord& r) { c.meanwhile(r, p); }, PlayerRef(kPlayer),
                            PortRef(port_));
    });
    if (c.selling) {
      // After the refused ore sale the player still has credits and is asked about equipment; the
      // "0" declines. In the buying cases equipment is the last question.
      Answers({"5", offer, "0"});
    } else {
      Answers({"10", offer});
    }
    ASSERT_TRUE(Run(PortCommand));
    const std::string screen = Screen();
    EXPECT_TRUE(InOrder(screen, {"Your offer? ", c.refusal})) << screen;
    EXPECT_FALSE(Shows(screen, "Trading Efficiency")) << screen;
    const PlayerRecord after = Me();
    EXPECT_EQ(after.Ore, c.selling ? 5 : 0);
    EXPECT_EQ(after.Equipment, 0);
    EXPECT_EQ(after.Credits, c.credits);
    EXPECT_EQ(Port().Ore, c.oreLeft);
    EXPECT_EQ(Port().Equipment, c.equipmentLeft);
  }
}

// A failed haggle takes the goods from the port only as far as it still has them.
TEST_F(PortTest, AFailedHaggleNeverLeavesTheStockBelowZero) {
  // One credit above a tenth of the value: just too high to be laughed off and asked again, and
  // low enough to end the haggle as an insult.
  const std::string offer = Whole(Price(2) * 10 / 10 + 1);
  BeforeAnswer(offer, [&] { Data().UpdatePort(port_, [](PortRecord& r) { r.Equipment = 4; }); });
  Answers({"10", offer});
  ASSERT_TRUE(Run(PortCommand));
  EXPECT_TRUE(Shows(Screen(), "You insult us.  We'll sell our goods to local traders."));
  // Ten units were agreed but 4 were left, so the stock stops at 0 instead of going to -6.
  EXPECT_EQ(Port().Equipment, 0);
  EXPECT_EQ(Me().Credits, 1000);
}

TEST_F(PortTest, QuantitiesThePortOrTheShipCannotTakeAreAskedAgain) {
  SetMe([](PlayerRecord& p) {
    p.Ore = 5;
    p.Holds = 10;
  });
  // Ore: 6 is more than the 5 carried, and 0 declines. Equipment: 10 holds less 5 with ore leave
  // 5, so 6 is too many. 61 is also more than the port's 60, yet the reply is about the holds, so
  // that limit is the one reported first.
  Answers({"6", "0", "6", "61", "0"});
  ASSERT_TRUE(Run(PortCommand));
  EXPECT_TRUE(InOrder(Screen(),
                      {"How many holds of Ore do you want to sell [5]? ", "You don't have that many in your holds.",
                       "How many holds of Ore do you want to sell [5]? ",
                       "How many holds of Equipment do you want to buy [5]? ", "You don't have enough cargo holds.",
                       "How many holds of Equipment do you want to buy [5]? ", "You don't have enough cargo holds."}));
  EXPECT_EQ(Me().Ore, 5);
}

TEST_F(PortTest, AnInsultingOfferFailsButThePortSellsTheGoodsAnyway) {
  const double value = Price(2) * 10;
  Answers({"10", Whole(value / 10 + 1)});
  ASSERT_TRUE(Run(PortCommand));
  EXPECT_TRUE(
      InOrder(Screen(), {"Agreed, 10 units.", "Your offer? ", "You insult us.  We'll sell our goods to local traders.",
                         "You have 1000 credits and 20 empty cargo holds."}));
  EXPECT_EQ(Me().Credits, 1000);
  EXPECT_EQ(Me().Equipment, 0);
  EXPECT_EQ(Port().Equipment, 50) << "the units went elsewhere";
}

TEST_F(PortTest, AGreedySaleFails) {
  SetMe([](PlayerRecord& p) { p.Organics = 4; });
  const double value = Price(1) * 4;
  // Asking five times the value is greedy enough to fail at once, but is not treated as a joke to
  // be asked again. The "0" then declines the equipment.
  Answers({"4", Whole(value * 5), "0"});
  ASSERT_TRUE(Run(PortCommand));
  EXPECT_TRUE(InOrder(Screen(), {"How many holds of Organics do you want to sell [4]? ",
                                 "NO DEAL!  Your cargo is no worth THAT much to us!"}));
  EXPECT_EQ(Me().Organics, 4);
  // The port's demand drops by the 4 units, 50 to 46, although the player kept them.
  EXPECT_EQ(Port().Organics, 46);
}

TEST_F(PortTest, FunnyAndUnaffordableOffersAreAskedAgain) {
  const double value = Price(2) * 10;
  // Enough for the 10 units with at least 5 credits to spare, so the last offer, credits - 5, is
  // the price rounded up and is accepted.
  const long long credits = static_cast<long long>(std::ceil(value)) + 5;
  SetMe([&](PlayerRecord& p) { p.Credits = static_cast<std::int32_t>(credits); });
  // In order: below a tenth of the value, above ten times the value, one credit more than the
  // player has, and the price. The second is also beyond the player's means, but the reply is the
  // joke, so that check comes first.
  Answers(
      {"10", Whole(value / 10 - 1), Whole(value * 10 + 1), std::to_string(credits + 1), std::to_string(credits - 5)});
  ASSERT_TRUE(Run(PortCommand));
  const std::string screen = Screen();
  EXPECT_TRUE(InOrder(screen, {"That was pretty funny, Now make a serious offer.", "Your offer? ",
                               "That was pretty funny, Now make a serious offer.", "Your offer? ",
                               "  You only have" + NumberText(credits) + " credits!", "Your offer? ", "Sold!"}));
  // Nonsense never counts as a bidding step: one price line only.
  const std::regex line("(We'll sell them for|Our final offer is)");
  // The number of bids is not fixed by SeedForBids here, so the pattern accepts either wording of
  // the price line.
  EXPECT_EQ(std::distance(std::sregex_iterator(screen.begin(), screen.end(), line), std::sregex_iterator()), 1);
  EXPECT_EQ(Me().Credits, 5);
}

// The port gives ground at each step and names its last price as "Our final
// offer is"; an offer below its price then ends the haggle.
TEST_F(PortTest, ThePortGivesGroundUntilItsFinalOffer) {
  for (int bids : {2, 3, 4}) {
    // The failed haggle of the round before took 10 units, and the price follows the stock, so
    // both rounds must start from 60.
    Data().UpdatePort(port_, [](PortRecord& r) { r.Equipment = 60; });
    SetMe([](PlayerRecord& p) {
      p.Credits = 5000;
      p.Equipment = 0;
    });
    // A copy of the haggle the game will hold, run through the same rules to foretell its prices.
    // Its figures must match the game's: 40 is MaxChangeEquipment from ResetPort, 10 the quantity
    // answered and 5000 the credits set above.
    Haggle h{true, Price(2), 40, 10, 5000};
    std::vector<std::string> answers = {"10"};
    std::vector<long long> asked;
    for (int step = 1; step <= bids; ++step) {
      // The asking price has to be noted before JudgeOffer, which lowers h.price when it counters.
      asked.push_back(AskingPrice(h));
      // Two per cent under the current price is too low for a deal but close enough for a
      // counter-offer at every step.
      const long long offer = static_cast<long long>(h.price * 10 * 0.98);
      double efficiency = 0;
      ASSERT_EQ(JudgeOffer(h, static_cast<double>(offer), step, &efficiency), OfferVerdict::kCounter);
      answers.push_back(std::to_string(offer));
    }
    for (const std::string& a : answers) line_->script.push_back(a);
    // Seeded last, so that the haggle's own draw is the next one. With 3 bids the screen shows two
    // ordinary prices and then the final offer.
    SeedForBids(bids);
    ASSERT_TRUE(Run(PortCommand));
    const std::string screen = Screen();
    for (int step = 1; step <= bids; ++step) {
      const std::string lead = step == bids ? "Our final offer is" : "We'll sell them for";
      EXPECT_TRUE(Shows(screen, lead + NumberText(asked[static_cast<std::size_t>(step - 1)]) + " credits."))
          << bids << "\n"
          << screen;
    }
    // The last offer is no worse than those before it, and the rules alone would counter it; it
    // fails because the port has no bids left.
    EXPECT_TRUE(Shows(screen, "You insult us.")) << bids;
    EXPECT_EQ(Me().Credits, 5000);
    EXPECT_EQ(Port().Equipment, 50);
  }
}

TEST_F(PortTest, ACounterOfferThatMeetsTheLoweredPriceIsADeal) {
  // Mirrors the game's haggle with the player's 1000 credits; JudgeOffer then lowers h.price as
  // the port will.
  Haggle h{true, Price(2), 40, 10, 1000};
  const long long first = static_cast<long long>(h.price * 10 * 0.95);
  double efficiency = 0;
  ASSERT_EQ(JudgeOffer(h, static_cast<double>(first), 1, &efficiency), OfferVerdict::kCounter);
  // Rounded up, so that the second offer is not a fraction of a credit below the lowered price.
  const long long second = static_cast<long long>(std::ceil(h.price * 10));
  Answers({"10", std::to_string(first), std::to_string(second)});
  // With three bids the second price is still an ordinary one; with two it would be worded as the
  // final offer and the check below would not find it.
  SeedForBids(3);
  ASSERT_TRUE(Run(PortCommand));
  const std::string screen = Screen();
  EXPECT_TRUE(InOrder(screen, {"We'll sell them for", "We'll sell them for" + NumberText(AskingPrice(h)), "Sold!",
                               "Computer reports your Trading Efficiency is: "}));
  EXPECT_EQ(Me().Credits, 1000 - second);
  EXPECT_EQ(Me().Equipment, 10);
}

}  // namespace
}  // namespace starlane::testing
