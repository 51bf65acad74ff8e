// The planet command L and the fighter factory on a galaxy made by SLRI.
#include "game/play_fixture.h"

namespace starlane::testing {
namespace {

// Drives the planet dialogue with scripted keystrokes and checks both what the caller sees and
// what ends up in the records. A test first writes the planet, sector and player records, then
// queues the answers and calls Run(PlanetCommand), which takes one answer each time the game
// waits. Afterwards it reads the screen text and loads the records again, so a change that was
// only printed does not pass. Records, news and flags last through a test, so a second Run
// continues from what the first one left behind.
class PlanetTest : public PlayTest {
 protected:
  // The purchase tests count on this too: a new planet goes into the first free record, which is
  // record 1 here.
  static constexpr int kPlanet = 1;

  // A planet in the player's sector, updated just now.
  void MakePlanet(const std::function<void(PlanetRecord&)>& change = nullptr) {
    Data().UpdatePlanet(kPlanet, [&](PlanetRecord& p) {
      // Start from an empty record, so a second MakePlanet in the same test carries nothing over,
      // such as factory stock or workers.
      p = PlanetRecord{};
      p.Name = "Rocky";
      p.Owner = 3;
      p.ProdOre = p.ProdOrganics = p.ProdEquipment = 5;
      p.Ore = p.Organics = p.Equipment = 10;
      p.Sector = static_cast<std::int16_t>(home_);
      // Day and minute match the fixture's clock (12 * 60 = 720), so no time has passed at landing
      // and the stock stays at the amounts set here.
      p.UpdateDay = static_cast<std::int16_t>(game_->today);
      p.UpdateMinute = 720;
      // Runs last, so a test can override any default above, including the update day.
      if (change) change(p);
    });
    // The link runs both ways: the planet names its sector and the sector names the planet. The
    // purchase and destruction tests check the sector's side as well.
    SetSector(home_, [](SectorRecord& s) { s.Planet = kPlanet; });
  }
  PlanetRecord Planet() { return Data().GetPlanet(kPlanet); }
  std::string News() { return galaxy_->ReadFile("SLMESG.DAT"); }
};

// --- buying ---

TEST_F(PlanetTest, BuyingAtADiscountSetsEveryField) {
  // The leftovers of a destroyed planet in the first free record.
  Data().UpdatePlanet(kPlanet, [](PlanetRecord& p) {
    // Each leftover differs from what a new planet should hold, so a field the purchase forgets to
    // reset shows up in the checks below.
    p.Name = "Old Ruin";
    p.FactoryActive = 1;
    p.Workers = 50;
    p.Salaries = 77;
    p.FactoryCash = 999;
    p.FactoryOre = p.FactoryOrganics = p.FactoryEquipment = 9;
    p.FactoryFighters = 40;
    p.OreFraction = 5000;
    p.ProdOre = 0;
  });
  // A quarter off the full price of 10000 gives 7500, and 12000 - 7500 leaves the 4500 credits
  // checked below.
  game_->planetSale = 0.25;
  SetMe([](PlayerRecord& p) { p.Credits = 12000; });
  // The answer is 40 characters, within the 41 the prompt allows, yet the stored name ends after
  // 33.
  Answers({"Y", "a planet named after my grandmothers cat"});
  // Run also returns true when the script runs out, so this only proves that the game did not end
  // the session. The checks on screen and records prove the rest.
  ASSERT_TRUE(Run(PlanetCommand));
  EXPECT_TRUE(InOrder(Screen(), {"[Create Planet]", "Galactic Products is making Planets for 25% off!",
                                 "There isn't a planet in this sector. Planets cost 7500 credits.",
                                 "You have 12000 credits.Do you wish to buy a planet (Y/[N])? ",
                                 "What do you wish to name this planet (41 chars. max)", "Press [ENTER] to quit? ",
                                 "Planet created!"}));
  const PlanetRecord p = Planet();
  EXPECT_EQ(p.TrimmedName(), "A Planet Named After My Grandmoth") << "name case, cut to 33";
  EXPECT_EQ(p.TrimmedName().size(), 33u);
  EXPECT_EQ(p.Owner, kPlayer);
  EXPECT_EQ(p.Sector, home_);
  for (int v : {p.ProdOre, p.ProdOrganics, p.ProdEquipment, p.Ore, p.Organics, p.Equipment}) EXPECT_EQ(v, 1);
  for (int v : {p.OreFraction, p.FactoryActive, p.Workers, p.FactoryOre, p.FactoryOrganics, p.FactoryEquipment,
                p.FactoryFighters}) {
    EXPECT_EQ(v, 0);
  }
  EXPECT_EQ(p.FactoryCash, 0);
  EXPECT_EQ(p.Salaries, 77) << "the wage is kept";
  EXPECT_EQ(p.UpdateDay, game_->today);
  EXPECT_EQ(p.UpdateMinute, 720);
  EXPECT_EQ(Data().GetSector(home_).Planet, kPlanet);
  EXPECT_EQ(Me().Credits, 4500);
  // With this flag set the command loop returns and the player goes through the sector-entry check
  // again.
  EXPECT_TRUE(game_->reenter);
  EXPECT_TRUE(Shows(News(), "Tester made a planet: A Planet Named After My Grandmoth"));
}

TEST_F(PlanetTest, ANameKeepsItsBlanks) {
  // Exactly the full price without a sale: the purchase must succeed and leave 0. The next test
  // covers one credit less.
  SetMe([](PlayerRecord& p) { p.Credits = 10000; });
  Answers({"y", "new earth"});
  ASSERT_TRUE(Run(PlanetCommand));
  EXPECT_EQ(Planet().TrimmedName(), "New Earth");
  EXPECT_EQ(Me().Credits, 0);
}

// The cases share one galaxy and run in order, so each sets the credits and all planet owners
// again before it starts.
TEST_F(PlanetTest, BuyingRefusedOrDeclinedChangesNothing) {
  const struct {
    const char* what;
    // 9999 is one credit short of the price. That case has no answers because the refusal comes
    // before the buy question.
    int credits;
    std::vector<std::string> answers;
    bool allTaken;
    // Null where no particular text is expected; the checks on the records still apply.
    const char* message;
  } cases[] = {
      {"the default is no", 20000, {""}, false, nullptr},
      {"only Y buys", 20000, {"x"}, false, nullptr},
      {"no name: no planet", 20000, {"Y", ""}, false, nullptr},
      {"too poor", 9999, {}, false, "You're too poor to buy one."},
      {"every record taken", 20000, {"Y"}, true, "I'm sorry, but all planets are taken."},
  };
  for (const auto& c : cases) {
    SetMe([&](PlayerRecord& p) { p.Credits = c.credits; });
    for (int n = 1; n <= Data().Map().PlanetCount(); ++n) {
      // Owner 0 marks a record as free and any other owner as taken, so this fills or empties the
      // whole table.
      Data().UpdatePlanet(n, [&](PlanetRecord& p) { p.Owner = static_cast<std::int16_t>(c.allTaken ? 1 : 0); });
    }
    for (const std::string& a : c.answers) line_->script.push_back(a);
    ASSERT_TRUE(Run(PlanetCommand)) << c.what;
    // Screen() empties the output buffer, so the text is kept for the several checks that follow.
    const std::string screen = Screen();
    if (c.message) {
      EXPECT_TRUE(Shows(screen, c.message)) << c.what << "\n" << screen;
    }
    EXPECT_FALSE(Shows(screen, "Planet created!")) << c.what;
    EXPECT_EQ(Me().Credits, c.credits) << c.what;
    EXPECT_EQ(Data().GetSector(home_).Planet, 0) << c.what;
    // An empty script shows that the dialogue really asked every question the case has an answer
    // for.
    EXPECT_TRUE(line_->script.empty()) << c.what;
  }
}

// --- the landing ---

TEST_F(PlanetTest, ThirtyDaysAwayGrowTenDays) {
  // Stock grows by production per day but stops at ten days' worth: ore 1 + 10 * 2 = 21 is cut to
  // 20, organics 31 to 30 and equipment 11 to 10.
  MakePlanet([&](PlanetRecord& p) {
    p.ProdOre = 2, p.ProdOrganics = 3, p.ProdEquipment = 1;
    p.Ore = p.Organics = p.Equipment = 1;
    p.UpdateDay = static_cast<std::int16_t>(game_->today - 30);
  });
  // Four of the 20 holds are in use, which gives the 16 free holds on the screen.
  SetMe([](PlayerRecord& p) { p.Organics = 4; });
  Answers({"L"});
  ASSERT_TRUE(Run(PlanetCommand));
  EXPECT_TRUE(InOrder(Screen(), {"[Land on Planet]", "Landing Sequence Initiated...", "Planet: Rocky",
                                 " Item      Prod.  Amount  in holds", " ====      =====  ======  ========",
                                 "Ore.......    2      20       0", "Organics..    3      30       4",
                                 "Equipment.    1      10       0", "Fighter Factory closed",
                                 "You have 16 free cargo holds.", "Planet command (1,2,3,4,[A],D,F,I,L,R,?)? "}));
  EXPECT_EQ(Planet().Ore, 20) << "1 + 10 days of 2, capped at 10 days";
  EXPECT_EQ(Planet().UpdateDay, game_->today);
  EXPECT_TRUE(game_->redisplay);
}

TEST_F(PlanetTest, TakeAllFillsTheHoldsEquipmentFirst) {
  MakePlanet([](PlanetRecord& p) { p.Equipment = 3, p.Organics = 10, p.Ore = 4; });
  SetMe([](PlayerRecord& p) { p.Ore = 15; });  // 5 free holds
  // The empty answer takes the default, [A]. The second "A" meets full holds and must move
  // nothing.
  Answers({"", "A", "L"});
  ASSERT_TRUE(Run(PlanetCommand));
  EXPECT_TRUE(InOrder(Screen(), {"[Take all]", "You took 3 holds of equipment.", "You took 2 holds of organics.",
                                 "Your cargo holds are full.", "[Take all]", "You don't have any free holds."}));
  EXPECT_EQ(Me().Equipment, 3);
  EXPECT_EQ(Me().Organics, 2);
  EXPECT_EQ(Me().Ore, 15);
  // With 5 free holds, all 3 equipment go first, then 2 of the 10 organics, and no room is left
  // for ore.
  EXPECT_EQ(Planet().Equipment, 0);
  EXPECT_EQ(Planet().Organics, 8);
  EXPECT_EQ(Planet().Ore, 4);
}

TEST_F(PlanetTest, TakingOneCommodity) {
  const struct {
    const char* command;
    std::string answer;
    // Each refusal is isolated: 11 units are asked with 20 holds free, so only the stock of 10 can
    // refuse them, while the default of 10 with 9 free fails only for lack of room.
    int freeHolds;
    const char* message;
    int ore, organics;  // aboard afterwards
  } cases[] = {
      {"1", "", 10, nullptr, 10, 0},  // all of it
      {"2", "4", 10, nullptr, 0, 4},
      {"1", "11", 20, "They don't have that many.", 0, 0},
      {"1", "-1", 10, "They don't have that many.", 0, 0},
      {"2", "", 9, "You don't have enough free cargo holds.", 0, 0},
  };
  for (const auto& c : cases) {
    MakePlanet();
    SetMe([&](PlayerRecord& p) {
      p.Holds = 20;
      p.Ore = p.Organics = 0;
      // Equipment is the filler that sets the free space, since the ore and organics aboard are
      // what the test measures.
      p.Equipment = static_cast<std::int16_t>(20 - c.freeHolds);
    });
    Answers({c.command, c.answer, "L"});
    ASSERT_TRUE(Run(PlanetCommand)) << c.command << c.answer;
    const std::string screen = Screen();
    EXPECT_TRUE(Shows(screen, "How much [10]? ")) << screen;
    if (c.message) {
      EXPECT_TRUE(Shows(screen, c.message)) << c.command << c.answer;
    }
    EXPECT_EQ(Me().Ore, c.ore) << c.command << c.answer;
    EXPECT_EQ(Me().Organics, c.organics) << c.command << c.answer;
    // Planet and ship together must still hold the original 10, which catches goods added on one
    // side without being removed from the other.
    EXPECT_EQ(Planet().Ore + Me().Ore, 10) << "nothing made or lost";
    EXPECT_EQ(Planet().Organics + Me().Organics, 10);
  }
}

// The fleet limit is 25000 fighters, tested from both sides: 24881 + 120 = 25001 is refused, 24880
// + 120 = 25000 is accepted.
TEST_F(PlanetTest, FactoryFightersJoinTheFleetOnce) {
  MakePlanet();
  Answers({"4", "L"});
  ASSERT_TRUE(Run(PlanetCommand));
  EXPECT_TRUE(Shows(Screen(), "Sorry, there are no fighters being manufactured on this planet"));
  MakePlanet([](PlanetRecord& p) {
    p.FactoryActive = 1;
    p.FactoryFighters = 120;
  });
  SetMe([](PlayerRecord& p) { p.Fighters = 24881; });
  Answers({"4", "L"});
  ASSERT_TRUE(Run(PlanetCommand));
  EXPECT_TRUE(InOrder(Screen(), {"Fighter Factory has 120 fighters ready",
                                 "Sorry, you must drop off a few fighters before picking some up"}));
  // The planet is not made again, so this run also shows that the refused pick-up left all 120
  // fighters in the factory.
  SetMe([](PlayerRecord& p) { p.Fighters = 24880; });
  // The second "4" must bring 0 fighters, because the first one emptied the factory.
  Answers({"4", "4", "L"});
  ASSERT_TRUE(Run(PlanetCommand));
  EXPECT_TRUE(InOrder(Screen(), {" 120 Freshly manufactured fighters have now joined your fleet",
                                 " 0 Freshly manufactured fighters have now joined your fleet"}));
  EXPECT_EQ(Me().Fighters, 25000);
  EXPECT_EQ(Planet().FactoryFighters, 0);
}

TEST_F(PlanetTest, IncreasingProductivity) {
  MakePlanet([](PlanetRecord& p) { p.ProdOrganics = 20; });
  SetMe([](PlayerRecord& p) { p.Credits = 1000; });
  // Organics already stand at 20 and are refused without asking for an amount. For ore at 5, 16
  // more would make 21, over the limit of 20, and 6 would cost 1200. Then 5 units cost exactly
  // 1000, which leaves nothing for equipment at 700.
  Answers({"I", "2", "I", "1", "16", "6", "5", "I", "3", "1", "", "L"});
  ASSERT_TRUE(Run(PlanetCommand));
  EXPECT_TRUE(InOrder(
      Screen(),
      {"[Increase productivity]", "You have 1000 credits.", "1 - Ore costs 200", "3 - Equipment costs 700.",
       "Which one do you want to increase (1,2,3)? ", "It's at its maximum value.", "Ore: Increase by how many units? ",
       "The most it can be is 20 units.", "You're too poor.  You only have 1000 credits.", "[Land on Planet]",
       "Ore.......   10", "Equipment: Increase by how many units? ", "You're too poor.  You only have 0 credits."}));
  EXPECT_EQ(Planet().ProdOre, 10);
  EXPECT_EQ(Planet().ProdEquipment, 5);
  EXPECT_EQ(Me().Credits, 0);
}

// --- the attempt to destroy it ---

TEST_F(PlanetTest, ThePlanetDestroyedByABomb) {
  // One unit of production in all, so the bombs can wipe it out and leave the planet nothing to
  // shoot back with.
  MakePlanet([](PlanetRecord& p) { p.ProdOre = 0, p.ProdOrganics = 0, p.ProdEquipment = 1; });
  // No "L" is needed: destroying the planet ends the landing by itself.
  Answers({"D", "Y", "30"});
  ASSERT_TRUE(Run(PlanetCommand));
  const std::string screen = Screen();
  EXPECT_TRUE(InOrder(screen, {"*** ATTACK THE PLANET ***", "Are you sure (Y/[N])? ", "You have 30 fighters.",
                               "How many fighters do you wish to use [0]? ", "Fighters Launched", "You lost",
                               "You destroyed 0 production of Ore.", "You destroyed 0 production of Org.",
                               "You destroyed 1 production of Eqp.", "You have", "Planet \"Rocky\" DESTROYED!"}));
  EXPECT_FALSE(Shows(screen, "Planetary Defense")) << "nothing left to fire";
  EXPECT_EQ(Planet().Owner, 0);
  EXPECT_EQ(Planet().ProdEquipment, 0);
  EXPECT_EQ(Data().GetSector(home_).Planet, 0);
  // Losses are drawn at random, so the test checks a range instead of an exact count.
  EXPECT_GT(Me().Fighters, 0);
  EXPECT_LT(Me().Fighters, 31);
  EXPECT_TRUE(InOrder(News(), {"Tester attacked Planet \"Rocky\"!", "Planet \"Rocky\" DESTROYED!"}));
  EXPECT_EQ(screen.find("Planet command", screen.find("DESTROYED!")), std::string::npos) << "the landing ended";
}

TEST_F(PlanetTest, ThePlanetFightsBackAndCanKill) {
  MakePlanet([](PlanetRecord& p) { p.ProdOre = p.ProdOrganics = p.ProdEquipment = 20; });
  SetMe([](PlayerRecord& p) { p.Fighters = 200; });
  Answers({"D", "Y", "5", "L"});
  ASSERT_TRUE(Run(PlanetCommand));
  std::string screen = Screen();
  EXPECT_TRUE(InOrder(screen, {"You lost 5 fighters.", "Sensors indicate the Planetary Defense force is launching!",
                               "You lost", "You have"}));
  const int survived = Me().Fighters;
  // Sending 5 of 200 fighters leaves 195. If all 60 shots hit, 135 would remain, so the two bounds
  // ask for some hits and some misses.
  EXPECT_LT(survived, 195) << "about 30 of 60 shots hit";
  EXPECT_GT(survived, 135);
  EXPECT_EQ(Planet().Owner, 3);
  EXPECT_FALSE(game_->shipDestroyed);

  // The same planet is attacked again, now with the whole fleet, so no fighters are left to meet
  // the return fire.
  SetMe([](PlayerRecord& p) { p.Fighters = 3; });
  Answers({"D", "Y", "3"});
  ASSERT_TRUE(Run(PlanetCommand));
  screen = Screen();
  EXPECT_TRUE(InOrder(screen, {"All fighters destroyed!", "You lost 3 fighters.", "You lost 0 fighters"}));
  // The command only raises the flag here; in play, the command loop acts on it once the command
  // returns.
  EXPECT_TRUE(game_->shipDestroyed);
  EXPECT_EQ(Me().Fighters, 0);
  EXPECT_TRUE(Shows(News(), "Planet \"Rocky\" killed Tester!"));
}

TEST_F(PlanetTest, AttacksThatNeverStart) {
  const struct {
    std::vector<std::string> answers;
    const char* message;
  } cases[] = {
      {{"D", ""}, nullptr},
      {{"D", "Y", ""}, nullptr},
      {{"D", "Y", "-5"}, nullptr},  // no bombs, and no return fire either
      {{"D", "Y", "31"}, "You only have 30 fighters!"},
  };
  for (const auto& c : cases) {
    MakePlanet();
    for (const std::string& a : c.answers) line_->script.push_back(a);
    // An attack that is called off returns to the planet prompt, so the landing still has to be
    // left.
    line_->script.push_back("L");
    ASSERT_TRUE(Run(PlanetCommand));
    const std::string screen = Screen();
    if (c.message) {
      EXPECT_TRUE(Shows(screen, c.message)) << screen;
    }
    EXPECT_FALSE(Shows(screen, "Fighters Launched")) << screen;
    EXPECT_FALSE(Shows(screen, "Planetary Defense")) << screen;
    EXPECT_EQ(Me().Fighters, 30);
    EXPECT_EQ(Planet().ProdOre, 5);
  }
}

TEST_F(PlanetTest, HelpLeaveAndReport) {
  MakePlanet();
  Answers({"?", "R", "L"});
  ASSERT_TRUE(Run(PlanetCommand));
  EXPECT_TRUE(InOrder(Screen(), {"1 - take ore                   2 - take organics",
                                 "L - [L]eave planet             R - planet [R]eport", "[Land on Planet]",
                                 "Planet command (1,2,3,4,[A],D,F,I,L,R,?)? "}));
  EXPECT_TRUE(game_->redisplay);
  EXPECT_FALSE(game_->reenter);
}

// --- the fighter factory ---

TEST_F(PlanetTest, BuildingTheFactory) {
  MakePlanet();
  // One bank credit short of 20000. The failed purchase leads back to the planet prompt, which is
  // where the "L" is read.
  SetMe([](PlayerRecord& p) { p.BankCredits = 19999; });
  Answers({"F", "H", "b", "L"});
  ASSERT_TRUE(Run(PlanetCommand));
  EXPECT_TRUE(
      InOrder(Screen(), {"Factory command (B,F,H,I,L,M,R,T,W,?)? ", "Building a factory must be your first action",
                         "B - [B]uild fighter plant", "Construction of a Fighter Factory costs 20,000 BANK credits",
                         "You only have  19999 banked credits", "Planet command (1,2,3,4,[A],D,F,I,L,R,?)? "}));
  EXPECT_EQ(Planet().FactoryActive, 0);

  SetMe([](PlayerRecord& p) { p.BankCredits = 25000; });
  // "YES" does not count as consent, so the question comes a second time and only "y" builds. The
  // last "B" then finds the factory already there.
  Answers({"F", "B", "YES", "B", "y", "B", "L"});
  ASSERT_TRUE(Run(PlanetCommand));
  EXPECT_TRUE(InOrder(Screen(), {"Do you want to build a factory? ", "Do you want to build a factory? ",
                                 "Fighter factory construction completed", "[Manufacturing Report]",
                                 "     Factory Cash: 0", "Fighter factory already exists on this planet"}));
  EXPECT_EQ(Planet().FactoryActive, 1);
  // 25000 - 20000, paid from the bank and not from the credits carried.
  EXPECT_EQ(Me().BankCredits, 5000);
  EXPECT_TRUE(game_->reenter) << "L leaves the planet from the factory";
}

TEST_F(PlanetTest, HiringAndFiringStayWithinTheWorkforce) {
  MakePlanet([](PlanetRecord& p) {
    p.FactoryActive = 1;
    p.Workers = 100;
  });
  // Hiring 150 would make 250 workers, over the limit of 200; -5 is not accepted either, and 100
  // reaches the limit exactly. Firing 300 exceeds the 200 employed, and 50 leaves 150.
  Answers({"F", "H", "150", "-5", "100", "F", "300", "50", "R", "L"});
  ASSERT_TRUE(Run(PlanetCommand));
  EXPECT_TRUE(
      InOrder(Screen(), {"Entering fighter factory", "All Factory workers must get paid or NONE will work",
                         "You currently have  100 workers employed", "How many workers do you wish to hire (max 200)? ",
                         "200 workers is the max", "Number Of Workers: 200", "How many workers do you wish to FIRE? ",
                         "You don't have that many", "Number Of Workers: 150", "[Land on Planet]"}));
  EXPECT_EQ(Planet().Workers, 150);
  // A factory without workers: the second "F" is refused at once, so no number follows it in the
  // script.
  MakePlanet([](PlanetRecord& p) { p.FactoryActive = 1; });
  Answers({"F", "F", "R", "L"});
  ASSERT_TRUE(Run(PlanetCommand));
  EXPECT_TRUE(Shows(Screen(), "You have no workers to FIRE."));
}

TEST_F(PlanetTest, InvestingWagesAndRawMaterials) {
  MakePlanet([](PlanetRecord& p) {
    p.FactoryActive = 1;
    p.Workers = 200;
    // Only 3647 below the largest signed 32-bit value, 2147483647, so a modest investment can
    // already overflow it.
    p.FactoryCash = 2147480000;
    // Seven below 32767, the most a signed 16-bit stock can hold.
    p.FactoryOre = 32760;
  });
  SetMe([](PlayerRecord& p) {
    p.BankCredits = 5000;
    p.Ore = 10, p.Organics = 2;
  });
  // The first amount is far beyond the bank balance. The 5000 is affordable but would bring the
  // cash to 2147485000, past the limit; 1000 fits. Wages of 0 and 501 lie just outside 1 to 500,
  // and 250 for 200 workers makes 50000 a day.
  Answers({"F", "I", "99999999999", "5000", "1000", "W", "0", "501", "250", "T", "M", "R", "L"});
  ASSERT_TRUE(Run(PlanetCommand));
  EXPECT_TRUE(InOrder(
      Screen(),
      {"You have 5000 credits available", "How many credits do you wish to invest in the factory? ",
       "Invalid amount of credits!", "Invalid amount of credits!", "     Factory Cash: 2147481000",
       "Daily Wage paid to the workers (1 - 500 credits)? ", "Cash used per day: 50000",
       "Transfering ALL available raw materials from your ship", "    ORE Inventory: 32767", "    ORG Inventory: 2",
       "For peak efficiency Factory MUST have 25 units each", "of ORE, ORG, & EQP for use each night!"}));
  const PlanetRecord p = Planet();
  EXPECT_EQ(p.FactoryCash, 2147481000);
  EXPECT_EQ(p.Salaries, 250);
  EXPECT_EQ(Me().BankCredits, 4000);
  // The factory takes 7 of the 10 ore to reach 32767, so 3 remain.
  EXPECT_EQ(Me().Ore, 3) << "what the stock cannot hold stays aboard";
  EXPECT_EQ(Me().Organics, 0);
}

}  // namespace
}  // namespace starlane::testing
