// Planets and ship attacks played on the real SL2: a caller with ANSI, and
// several nodes acting at the same moment on one game in network mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "gamedb/text.h"
#include "testing/play_testing.h"

namespace starlane::testing {
namespace {

// Plays whole caller sessions against a test game and checks both the text on the callers' screens
// and the records left behind. The node tests first bring their pilots to the same question, then
// send the deciding answers one after another without waiting for a reply, so that the answers
// compete. Either node may win such a race, so those tests count outcomes and add up both pilots'
// holdings instead of naming a winner. The ANSI tests run a single session in a game with default
// options.
struct Pilot {
  int record;
  std::string first;
  int sector;
};

GalaxyOptions Network() {
  GalaxyOptions o;
  o.network = true;
  return o;
}

// The first sectors from 500 up that hold no fighters and are not the
// Cabal's home.
std::vector<int> QuietSectors(const GameDirectory& game, int count) {
  // One snapshot serves the whole search, so the sectors returned are quiet only as long as the
  // test does not change them itself.
  const GameData data = game.Data();
  const int home = data.GetGeneral().CabalHQ;
  std::vector<int> found;
  // The list comes back shorter than asked when the map runs out. Callers must check its size or
  // use at(0), which throws on an empty list.
  for (int s = 500; s <= data.Map().SectorCount() && static_cast<int>(found.size()) < count; ++s) {
    const SectorRecord r = data.GetSector(s);
    // The sector must have no planet either: L offers a purchase only where there is none, and
    // other tests put planet 1 here themselves.
    if (s != home && r.Fighters == 0 && r.Planet == 0) found.push_back(s);
  }
  return found;
}

// The pilots in their sectors, and each one's visit waiting at the main prompt.
std::vector<std::unique_ptr<Visit>> Arrive(const GameDirectory& game, const std::vector<Pilot>& pilots) {
  std::vector<std::unique_ptr<Visit>> visits;
  // All records are written before the first session opens, so no session starts while pilots are
  // still being added.
  for (const Pilot& p : pilots) {
    game.AddPlayer(p.record, p.first + " Pilot", game.Today());
    game.ChangePlayer(p.record, [&](PlayerRecord& r) {
      r.Sector = static_cast<std::int16_t>(p.sector);
      // The tests calculate with these sums: 20000 in hand covers a planet, and 30000 in the bank
      // pays for one factory with 10000 left.
      r.Credits = 20000;
      r.BankCredits = 30000;
    });
  }
  for (const Pilot& p : pilots) {
    VisitOptions o;
    // First and last name together repeat the name written to the record above, so the session
    // plays that record.
    o.first = p.first;
    o.last = "Pilot";
    visits.push_back(std::make_unique<Visit>(game, o));
    // An ASSERT macro can't be used here because it returns without a value, and this function
    // returns the visits.
    EXPECT_TRUE(visits.back()->See(kMainPrompt)) << visits.back()->Shown();
  }
  return visits;
}

// Each step runs only if the one before it succeeded, so the exit code is asked for only after the
// farewell was seen. The empty answer takes the default, yes.
bool QuitFromMainPrompt(Visit& v) {
  return v.Answer(kMainPrompt, "Q") && v.Answer("Are you sure ([Y]/N)? ", "") && v.See("Returning to DOS...") &&
         v.Exit() == 0;
}

// Three buyers type their planets' names at once, two of them in one
// sector: each planet has its own record, the sector shared by two has one
// planet, and no claimed record is left without a sector.
TEST(PlanetNodes, BuyersAtOnceNeverShareARecordNorLeaveAnOrphan) {
  GameDirectory game(Network());
  const std::vector<int> sectors = QuietSectors(game, 2);
  ASSERT_EQ(sectors.size(), 2u);
  // Ann and Bob compete for one sector while Cid is alone in the other, so exactly two purchases
  // can succeed, and Cid's must be one of them.
  auto visits = Arrive(game, {{2, "Ann", sectors[0]}, {3, "Bob", sectors[0]}, {4, "Cid", sectors[1]}});
  // Each buyer is held at the name question, the last step before the purchase, until all three
  // have reached it.
  for (auto& v : visits) {
    v->Type("L");
    ASSERT_TRUE(v->Answer("Do you wish to buy a planet (Y/[N])? ", "Y")) << v->Shown();
    ASSERT_TRUE(v->See("Press [ENTER] to quit? ")) << v->Shown();
  }
  const std::vector<std::string> names = {"Ann World", "Bob World", "Cid World"};
  for (std::size_t i = 0; i < visits.size(); ++i) visits[i]->Type(names[i]);

  int created = 0;
  for (auto& v : visits) {
    // The result is the position of the text that was found: 0 for a created planet, 1 for the
    // buyer who came second.
    const auto seen = v->SeeOneOf({"Planet created!", "Another ship has just made a planet in this sector."});
    ASSERT_TRUE(seen.has_value()) << v->Shown();
    if (*seen == 0) ++created;
    ASSERT_TRUE(QuitFromMainPrompt(*v)) << v->Shown();
  }
  EXPECT_EQ(created, 2);

  const GameData data = game.Data();
  std::set<int> owners;
  for (int n = 1; n <= data.Map().PlanetCount(); ++n) {
    const PlanetRecord p = data.GetPlanet(n);
    // An owner of 0 marks a free record, so only claimed planets are checked.
    if (p.Owner == 0) continue;
    owners.insert(p.Owner);
    // The link must hold in both directions. If two planets named the same sector, the sector
    // could point back to only one of them and the other would fail here.
    EXPECT_EQ(data.GetSector(p.Sector).Planet, n) << "planet " << n << " has its sector";
    // Buyers have records 2 to 4 and their names stand at 0 to 2, so owner 3 must own names[1],
    // "Bob World".
    EXPECT_EQ(p.TrimmedName(), names[static_cast<std::size_t>(p.Owner - 2)]);
    EXPECT_LT(data.GetPlayer(p.Owner).Credits, 20000) << "the buyer paid";
  }
  EXPECT_EQ(owners.size(), 2u);
  EXPECT_TRUE(owners.count(4)) << "the buyer alone in its sector";
  // If Ann's record 2 is among the owners she won the shared sector and Bob, record 3, is the
  // loser; otherwise it is Ann.
  const int loser = owners.count(2) ? 3 : 2;
  EXPECT_EQ(data.GetPlayer(loser).Credits, 20000) << "the second buyer in the sector paid nothing";
}

// Two pilots confirm building the factory of one planet at once: it is built
// once and paid for once.
TEST(PlanetNodes, OneFactoryBuiltAndPaidOnce) {
  GameDirectory game(Network());
  const int sector = QuietSectors(game, 1).at(0);
  game.Data().UpdatePlanet(1, [&](PlanetRecord& p) {
    p.Name = "Forge";
    p.Owner = 2;
    p.ProdOre = p.ProdOrganics = p.ProdEquipment = 1;
    p.Sector = static_cast<std::int16_t>(sector);
  });
  game.ChangeSector(sector, [](SectorRecord& s) { s.Planet = 1; });
  auto visits = Arrive(game, {{2, "Ann", sector}, {3, "Bob", sector}});
  for (auto& v : visits) {
    v->Type("L");
    ASSERT_TRUE(v->Answer("Planet command (1,2,3,4,[A],D,F,I,L,R,?)? ", "F")) << v->Shown();
    ASSERT_TRUE(v->Answer("Factory command (B,F,H,I,L,M,R,T,W,?)? ", "B")) << v->Shown();
    ASSERT_TRUE(v->See("Do you want to build a factory? ")) << v->Shown();
  }
  for (auto& v : visits) v->Type("Y");
  int built = 0;
  for (auto& v : visits) {
    const auto seen =
        v->SeeOneOf({"Fighter factory construction completed", "Fighter factory already exists on this planet"});
    ASSERT_TRUE(seen.has_value()) << v->Shown();
    if (*seen == 0) ++built;
    ASSERT_TRUE(v->Answer("Factory command (B,F,H,I,L,M,R,T,W,?)? ", "L")) << v->Shown();
    ASSERT_TRUE(QuitFromMainPrompt(*v)) << v->Shown();
  }
  EXPECT_EQ(built, 1);
  EXPECT_EQ(game.Data().GetPlanet(1).FactoryActive, 1);
  EXPECT_EQ(game.Player(2).BankCredits + game.Player(3).BankCredits, 30000 + 10000);
}

// Two pilots take a factory's fighters at the same moment: one gets them all,
// the other none, and no fighter is made twice.
TEST(PlanetNodes, FactoryFightersAreTakenOnce) {
  GameDirectory game(Network());
  const int sector = QuietSectors(game, 1).at(0);
  game.Data().UpdatePlanet(1, [&](PlanetRecord& p) {
    p.Name = "Forge";
    p.Owner = 2;
    p.ProdOre = p.ProdOrganics = p.ProdEquipment = 1;
    p.Sector = static_cast<std::int16_t>(sector);
    // Without an active factory, command 4 would refuse instead of handing over the 300 fighters.
    p.FactoryActive = 1;
    p.FactoryFighters = 300;
  });
  game.ChangeSector(sector, [](SectorRecord& s) { s.Planet = 1; });
  auto visits = Arrive(game, {{2, "Ann", sector}, {3, "Bob", sector}});
  for (auto& v : visits) {
    v->Type("L");
    ASSERT_TRUE(v->See("Planet command (1,2,3,4,[A],D,F,I,L,R,?)? ")) << v->Shown();
  }
  for (auto& v : visits) v->Type("4");
  // Two equal results would collapse into one entry, so the set holds both words only if the
  // pilots fared differently.
  std::set<std::string> joined;
  for (auto& v : visits) {
    // The leading blank matters: "0 Freshly manufactured fighters" without it would also match the
    // end of "300 Freshly manufactured fighters".
    const auto seen = v->SeeOneOf({" 300 Freshly manufactured fighters", " 0 Freshly manufactured fighters"});
    ASSERT_TRUE(seen.has_value()) << v->Shown();
    joined.insert(*seen == 0 ? "all" : "none");
    ASSERT_TRUE(v->Answer("Planet command (1,2,3,4,[A],D,F,I,L,R,?)? ", "L")) << v->Shown();
    ASSERT_TRUE(QuitFromMainPrompt(*v)) << v->Shown();
  }
  EXPECT_EQ(joined, (std::set<std::string>{"all", "none"}));
  // The 40 are the 20 fighters each pilot arrives with. A second handover would raise the sum to
  // 640.
  EXPECT_EQ(game.Player(2).Fighters + game.Player(3).Fighters, 2 * 20 + 300);
  EXPECT_EQ(game.Data().GetPlanet(1).FactoryFighters, 0);
}

// Two pilots attack one ship at the same moment: it is destroyed once and
// salvaged once.
TEST(PlanetNodes, TwoAttackersDestroyAShipOnce) {
  GameDirectory game(Network());
  const int sector = QuietSectors(game, 1).at(0);
  game.AddPlayer(4, "Vic Target", game.Today());
  game.ChangePlayer(4, [&](PlayerRecord& r) {
    r.Sector = static_cast<std::int16_t>(sector);
    r.Fighters = 0;
    r.BankCredits = 1000;
    r.Credits = 1000;
  });
  auto visits = Arrive(game, {{2, "Ann", sector}, {3, "Bob", sector}});
  for (auto& v : visits) {
    v->Type("A");
    ASSERT_TRUE(v->Answer(" Pilot ([Y]/N)? ", "N")) << v->Shown();
    ASSERT_TRUE(v->Answer("Attack Vic Target ([Y]/N)? ", "")) << v->Shown();
    ASSERT_TRUE(v->See("How many fighters do you wish to use [0]? ")) << v->Shown();
  }
  for (auto& v : visits) v->Type("5");
  int destroyed = 0;
  for (auto& v : visits) {
    const auto seen =
        v->SeeOneOf({"You managed to salvage 600 Bank credits!", "There are no other ships here to attack."});
    ASSERT_TRUE(seen.has_value()) << v->Shown();
    if (*seen == 0) ++destroyed;
    ASSERT_TRUE(QuitFromMainPrompt(*v)) << v->Shown();
  }
  EXPECT_EQ(destroyed, 1);
  const PlayerRecord victim = game.Player(4);
  EXPECT_EQ(victim.Sector, 0);
  ASSERT_TRUE(victim.KilledBy == 2 || victim.KilledBy == 3) << victim.KilledBy;
  EXPECT_EQ(game.Player(2).BankCredits + game.Player(3).BankCredits, 60000 + 600);
  const std::string news = game.ReadFile("SLMESG.DAT");
  EXPECT_EQ(news.find(" killed Vic Target"), news.rfind(" killed Vic Target")) << news;
}

// The victim of an attack on another node learns of it at its next command,
// once.
TEST(PlanetNodes, TheVictimIsAlertedOnce) {
  GameDirectory game(Network());
  const int sector = QuietSectors(game, 1).at(0);
  auto visits = Arrive(game, {{2, "Ann", sector}, {3, "Bob", sector}});
  // Bob is already waiting at his prompt when his fleet is raised to 500, so Ann's single fighter
  // cannot destroy him and he is there to be alerted.
  game.ChangePlayer(3, [](PlayerRecord& r) { r.Fighters = 500; });
  Visit& ann = *visits[0];
  Visit& bob = *visits[1];
  ann.Type("A");
  ASSERT_TRUE(ann.Answer("Attack Bob Pilot ([Y]/N)? ", "Y")) << ann.Shown();
  ASSERT_TRUE(ann.Answer("How many fighters do you wish to use [0]? ", "1")) << ann.Shown();
  // Ann's attack has to be finished before Bob types, or his next command could come too early to
  // show the alert.
  ASSERT_TRUE(ann.See(" remain.")) << ann.Shown();
  bob.Type("D");
  ASSERT_TRUE(bob.See("** RED ALERT **")) << bob.Shown();
  ASSERT_TRUE(bob.See("Ann Pilot has attacked your ship!")) << bob.Shown();
  // The second D gives the alert a chance to appear again, which the count below would catch.
  ASSERT_TRUE(bob.Answer(kMainPrompt, "D")) << bob.Shown();
  ASSERT_TRUE(QuitFromMainPrompt(bob)) << bob.Shown();
  const std::string shown = bob.Shown();
  EXPECT_EQ(shown.find("RED ALERT"), shown.rfind("RED ALERT")) << shown;
  EXPECT_EQ(game.Player(3).AttackedBy, 0);
  ASSERT_TRUE(QuitFromMainPrompt(ann)) << ann.Shown();
}

// A remote caller with ANSI buys a planet, lands on it and leaves it.
TEST(PlanetPlay, ACallerWithAnsiBuysAndLands) {
  GameDirectory game;
  const int sector = QuietSectors(game, 1).at(0);
  game.AddPlayer(2, "John Smith", game.Today());
  game.ChangePlayer(2, [&](PlayerRecord& r) {
    r.Sector = static_cast<std::int16_t>(sector);
    r.Credits = 15000;
    r.Ansi = 1;
  });
  game.WriteDoor32("John Smith", false, true);
  Visit v(game, Caller());
  ASSERT_TRUE(v.Answer("Command? ", "L")) << v.Shown();
  ASSERT_TRUE(v.See("[Create Planet]")) << v.Shown();
  ASSERT_TRUE(v.Answer("Do you wish to buy a planet (Y/[N])? ", "Y")) << v.Shown();
  ASSERT_TRUE(v.Answer("Press [ENTER] to quit? ", "Terra Firma")) << v.Shown();
  ASSERT_TRUE(v.See("Planet created!")) << v.Shown();
  ASSERT_TRUE(v.Answer("Command? ", "L")) << v.Shown();
  ASSERT_TRUE(v.See("[Land on Planet]")) << v.Shown();
  ASSERT_TRUE(v.See("Planet: Terra Firma")) << v.Shown();
  // The columns are production, amount and holds: a new planet starts with 1 of each commodity,
  // and the ship carries none.
  ASSERT_TRUE(v.See("Ore.......    1       1       0")) << v.Shown();
  ASSERT_TRUE(v.See("Fighter Factory closed")) << v.Shown();
  ASSERT_TRUE(v.Answer("Planet command (1,2,3,4,[A],D,F,I,L,R,?)? ", "L")) << v.Shown();
  ASSERT_TRUE(v.Answer("Command? ", "Q")) << v.Shown();
  ASSERT_TRUE(v.Answer("Are you sure ([Y]/N)? ", "")) << v.Shown();
  EXPECT_EQ(v.Exit(), 0);
  const std::string shown = v.Shown();
  const auto price = shown.find("Planets cost");
  ASSERT_NE(price, std::string::npos);
  // The price is read from the screen instead of being fixed here. "Planets cost" has 12
  // characters, and stoi skips the blank after it and stops behind the digits.
  EXPECT_EQ(game.Player(2).Credits, 15000 - std::stoi(shown.substr(price + 12))) << "the price shown is paid";
}

// With ANSI on, a ship destroyed and salvaged leaves the panel where it was:
// the results stay within the prompt area.
TEST(PlanetPlay, SalvageOnTheAnsiScreenKeepsThePanel) {
  GameDirectory game;
  const int sector = QuietSectors(game, 1).at(0);
  game.AddPlayer(2, "John Smith", game.Today());
  game.AddPlayer(3, "Vic Target", game.Today());
  for (int p : {2, 3}) game.ChangePlayer(p, [&](PlayerRecord& r) { r.Sector = static_cast<std::int16_t>(sector); });
  game.ChangePlayer(2, [](PlayerRecord& r) { r.Ansi = 1; });
  game.ChangePlayer(3, [](PlayerRecord& r) {
    r.Fighters = 0;
    r.Holds = 16;
    // The cargo fills 12 of the 16 holds, so the ship is worth salvaging for its holds as well as
    // its credits.
    r.Ore = 4, r.Organics = 4, r.Equipment = 4;
    r.Credits = 1000;
  });
  game.WriteDoor32("John Smith", false, true);
  Visit v(game, Caller());
  ASSERT_TRUE(v.See("Command? ")) << v.Shown();
  // The terminal replays the raw output so far, which gives the screen as it stands before the
  // attack.
  const Terminal before(v.Raw());
  v.Type("A");
  ASSERT_TRUE(v.Answer("Attack Vic Target ([Y]/N)? ", "Y")) << v.Shown();
  ASSERT_TRUE(v.Answer("How many fighters do you wish to use [0]? ", "1")) << v.Shown();
  ASSERT_TRUE(v.See("You destroyed the ship and salvaged these cargo holds:")) << v.Shown();
  ASSERT_TRUE(v.See("You managed to salvage 300 Bank credits!")) << v.Shown();
  ASSERT_TRUE(v.See("Command? ")) << v.Shown();
  const Terminal after(v.Raw());
  // Comparing whole rows also catches scrolling: a single line feed too many at the bottom would
  // shift the panel and make its rows differ.
  for (int row = 1; row <= 19; ++row) {
    if (row == 3) continue;  // turns and time left
    EXPECT_EQ(after.Row(row), before.Row(row)) << "row " << row << "\n" << after.Text();
  }
  v.Type("Q");
  ASSERT_TRUE(v.Answer("Are you sure ([Y]/N)? ", "")) << v.Shown();
  EXPECT_EQ(v.Exit(), 0);
  EXPECT_EQ(game.Player(2).Holds, 20 + 5);
}

// Any answer but one beginning with N buys; N, "no" and Enter decline. The
// name question that follows still lets the buyer back out.
TEST(PlanetPlay, OnlyNDeclinesAPlanet) {
  struct Case {
    const char* answer;
    bool buys;
  } cases[] = {{"Y", true}, {"x", true}, {"sure", true}, {"N", false}, {"no", false}, {"", false}};
  for (const Case& c : cases) {
    GameDirectory game;
    const int sector = QuietSectors(game, 1).at(0);
    game.AddPlayer(2, "John Smith", game.Today());
    game.ChangePlayer(2, [&](PlayerRecord& r) {
      r.Sector = static_cast<std::int16_t>(sector);
      r.Credits = 15000;
    });
    Visit v(game);
    ASSERT_TRUE(v.Answer(kMainPrompt, "L")) << v.Shown();
    ASSERT_TRUE(v.Answer("Do you wish to buy a planet (Y/[N])? ", c.answer)) << v.Shown();
    if (c.buys) {
      ASSERT_TRUE(v.Answer("Press [ENTER] to quit? ", "Nova")) << c.answer << v.Shown();
    }
    ASSERT_TRUE(QuitFromMainPrompt(v)) << c.answer << v.Shown();
    EXPECT_EQ(game.Data().GetSector(sector).Planet != 0, c.buys) << c.answer;
    EXPECT_EQ(game.Player(2).Credits < 15000, c.buys) << c.answer;
  }
}

// Salvage stops at 50 holds even where the dock sells more: a winner with 48
// holds gets 2 of the 11 a 40-hold ship would give, one with 50 or more none.
TEST(PlanetPlay, SalvageNeverTakesTheWinnerAboveFiftyHolds) {
  for (const int holds : {48, 50, 60}) {
    GameDirectory game;
    game.ChangeGeneral([](GeneralRecord& g) { g.MaxHolds = 200; });
    const int sector = QuietSectors(game, 1).at(0);
    game.AddPlayer(2, "John Smith", game.Today());
    game.AddPlayer(3, "Vic Target", game.Today());
    for (int p : {2, 3}) game.ChangePlayer(p, [&](PlayerRecord& r) { r.Sector = static_cast<std::int16_t>(sector); });
    game.ChangePlayer(3, [](PlayerRecord& r) {
      r.Fighters = 0;
      r.Holds = 40;
      r.Ore = 40;
    });
    Visit v(game);
    ASSERT_TRUE(v.See(kMainPrompt)) << v.Shown();
    // The holds are given at the prompt, past the log-on's sabotage of large cargo bays.
    game.ChangePlayer(2, [&](PlayerRecord& r) {
      r.Holds = static_cast<std::int16_t>(holds);
      r.Ore = r.Organics = r.Equipment = 0;
    });
    v.Type("A");
    ASSERT_TRUE(v.Answer("Attack Vic Target ([Y]/N)? ", "Y")) << v.Shown();
    ASSERT_TRUE(v.Answer("How many fighters do you wish to use [0]? ", "1")) << v.Shown();
    ASSERT_TRUE(v.See(holds < 50 ? "   2 with ore" : "You destroyed the ship!")) << holds << v.Shown();
    ASSERT_TRUE(QuitFromMainPrompt(v)) << v.Shown();
    const PlayerRecord winner = game.Player(2);
    EXPECT_EQ(winner.Holds, std::max(holds, 50)) << holds;
    EXPECT_EQ(winner.Ore, holds < 50 ? 2 : 0) << holds;
  }
}

}  // namespace
}  // namespace starlane::testing
