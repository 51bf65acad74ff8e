// The port, planet and sector editors on the real SLEDIT.
#include <gtest/gtest.h>

#include <memory>

#include "editor/editor_testing.h"

namespace starlane::testing {
namespace {

// The first sector beyond the Union holding a trading port, and one with none.
struct Places {
  // Both fields stay 0 when no such sector is found.
  int portSector = 0;
  int emptySector = 0;
};

// The scan starts at 8 because sectors 1 to 7 are the Union. A port of class 0 does not count as a
// trading port, and the Cabal's headquarters is passed over as an empty sector. The first match of
// each kind is kept, so the choice depends on the galaxy that was made.
Places FindPlaces(const GameDirectory& game) {
  Places places;
  GameData data = game.Data();
  for (int s = 8; s <= data.Map().SectorCount(); ++s) {
    const SectorRecord sector = data.GetSector(s);
    if (places.portSector == 0 && sector.Port > 0 && data.GetPort(sector.Port).Class != 0) places.portSector = s;
    if (places.emptySector == 0 && sector.Port == 0 && sector.Planet == 0 && s != data.GetGeneral().CabalHQ) {
      places.emptySector = s;
    }
  }
  return places;
}

// Each question is first given a value just outside its limit and then one on it, so both sides of
// the limit are tested. The stored record is read after SLEDIT has ended, which shows that the
// changes reached the file.
TEST(PortEditor, APortChosenByItsSectorTakesStockWithinItsProductionAndPriceChangesWithin100) {
  GameDirectory game;
  const Places places = FindPlaces(game);
  const int port = game.Data().GetSector(places.portSector).Port;
  // A production of 20 fixes the ceiling for the stock: 20 x 10 = 200, so 201 is refused below and
  // 200 accepted. Without this the limit would depend on the port the galaxy happened to get.
  game.Data().UpdatePort(port, [](PortRecord& p) { p.ProdOre = 20; });
  Visit v(game, Sledit());
  ASSERT_TRUE(LogIn(v));
  v.Type("P");
  // The sector without a port comes first: the editor must say so and return to the same question.
  ASSERT_TRUE(v.Answer("[ENTER] - Exit port editor: ", "/" + std::to_string(places.emptySector)));
  ASSERT_TRUE(v.See("There isn't a port in that sector!"));
  ASSERT_TRUE(v.Answer("[ENTER] - Exit port editor: ", "/" + std::to_string(places.portSector)));
  ASSERT_TRUE(v.See("Port: " + std::to_string(port)));
  const std::string prompt = "Port Editor Command (A,B,C,D,E,F,G,?=help)? ";
  ASSERT_TRUE(v.Answer(prompt, "C"));
  ASSERT_TRUE(v.Answer("Enter amount of ore? ", "201"));
  ASSERT_TRUE(v.See("Invalid Number. Valid Numbers are 0 to 200"));
  ASSERT_TRUE(v.Answer("Enter amount of ore? ", "200"));
  ASSERT_TRUE(v.See("[C] Ore: 200"));
  ASSERT_TRUE(v.Answer(prompt, "G"));
  ASSERT_TRUE(v.Answer("  Ore? ", "101"));
  // There is no blank between "are" and -100 because the minus sign takes the place of the
  // number's leading blank.
  ASSERT_TRUE(v.See("Invalid Number. Valid Numbers are-100 to 100"));
  ASSERT_TRUE(v.Answer("  Ore? ", "-100"));
  // ENTER leaves organics and equipment as they are, so only the ore change is edited.
  ASSERT_TRUE(v.Answer("  Organics? ", ""));
  ASSERT_TRUE(v.Answer("  Equipment? ", ""));
  ASSERT_TRUE(v.See("      Ore:-100"));
  ASSERT_TRUE(v.Answer(prompt, "A"));
  // The mixed letter case shows that the accepted name is put into name case before it is stored.
  ASSERT_TRUE(v.Answer("New name? ", "the new PORT"));
  ASSERT_TRUE(v.See("[A] Name: The New Port"));
  // The first ENTER leaves this port, the second leaves the port editor.
  ASSERT_TRUE(v.Answer(prompt, ""));
  ASSERT_TRUE(v.Answer("[ENTER] - Exit port editor: ", ""));
  ASSERT_TRUE(AtMenu(v));
  ExitToDos(v);
  const PortRecord p = game.Data().GetPort(port);
  EXPECT_EQ(p.Ore, 200);
  EXPECT_EQ(p.MaxChangeOre, -100);
  EXPECT_EQ(p.TrimmedName(), "The New Port");
  // "The New Port" has 12 characters, so the stored length must follow the new name.
  EXPECT_EQ(p.NameLength, 12);
}

// The planet is created, given a failed owner search, checked in the file, linked from a second
// sector and then deleted. The visit stays open throughout, so the file is read and changed while
// SLEDIT waits at its main menu.
TEST(PlanetEditor, ACreatedPlanetHoldsItsSectorAndDeletionClearsEverySectorNamingIt) {
  GameDirectory game;
  const Places places = FindPlaces(game);
  // The neighbouring sector later gets a second link to the same planet.
  const int other = places.emptySector + 1;
  Visit v(game, Sledit());
  ASSERT_TRUE(LogIn(v));
  v.Type("L");
  ASSERT_TRUE(v.See("[Planet Editor]"));
  ASSERT_TRUE(v.Answer("[ENTER] - Exit Planet Editor: ", "51"));
  ASSERT_TRUE(v.See("Invalid planet number. Valid Numbers are 1 to 50"));
  ASSERT_TRUE(v.Answer("[ENTER] - Exit Planet Editor: ", "1"));
  ASSERT_TRUE(v.See("    [Planet Record not used]"));
  // The ! command creates a planet on an unused record and deletes the planet on a used one; both
  // uses occur in this test.
  ASSERT_TRUE(v.Answer("Planet Editor Command (?=help)? ", "!"));
  ASSERT_TRUE(v.See("Creating planet"));
  // One character is below the minimum of 2, so the name question has to come back.
  ASSERT_TRUE(v.Answer("Planet Name? ", "x"));
  ASSERT_TRUE(v.See("*** Must be at least 2 and no more than 33 characters ***"));
  ASSERT_TRUE(v.Answer("Planet Name? ", "new eden"));
  // 1001 is one past the last sector of a test galaxy.
  ASSERT_TRUE(v.Answer("Which Sector do you wish to put it in: ", "1001"));
  ASSERT_TRUE(v.See("Valid Sector Numbers are 1 to 1000"));
  ASSERT_TRUE(v.Answer("Which Sector do you wish to put it in: ", std::to_string(places.emptySector)));
  ASSERT_TRUE(v.Answer("Planet Editor Command (?=help)? ", "?"));
  ASSERT_TRUE(v.See("[A] Name: New Eden"));
  // The expected text must match the program's output letter for letter, spelling included.
  ASSERT_TRUE(v.See("[B] Owned By: UKNOWN"));
  ASSERT_TRUE(v.Answer("Planet Editor Command (?=help)? ", "B"));
  // A search that finds nobody must leave the owner unchanged, which the check for owner 1 below
  // confirms.
  ASSERT_TRUE(v.Answer("Enter search string or user number: ", "nobody"));
  ASSERT_TRUE(v.See("Not found."));
  ASSERT_TRUE(v.Answer("Planet Editor Command (?=help)? ", ""));
  ASSERT_TRUE(v.Answer("[ENTER] - Exit Planet Editor: ", ""));
  ASSERT_TRUE(AtMenu(v));
  {
    // SLEDIT is still running here, so these checks show that the planet was stored when it was
    // created and not at exit. The planet and its sector must name each other.
    GameData data = game.Data();
    const PlanetRecord planet = data.GetPlanet(1);
    EXPECT_EQ(planet.TrimmedName(), "New Eden");
    EXPECT_EQ(planet.Owner, 1);  // the failed search kept the editor's mark
    EXPECT_EQ(planet.Sector, places.emptySector);
    EXPECT_EQ(data.GetSector(places.emptySector).Planet, 1);
  }
  game.ChangeSector(other, [](SectorRecord& s) { s.Planet = 1; });  // a second link, as an old file may hold
  v.Type("L");
  // The planet is reached through its own sector this time. The other sector's link is not
  // mentioned to the editor, which has to find it by itself.
  ASSERT_TRUE(v.Answer("[ENTER] - Exit Planet Editor: ", "/" + std::to_string(places.emptySector)));
  ASSERT_TRUE(v.See("[!] Delete this planet"));
  ASSERT_TRUE(v.Answer("Planet Editor Command (?=help)? ", "!"));
  ASSERT_TRUE(v.See("Deleting planet...Planet Deleted!"));
  ASSERT_TRUE(v.Answer("Planet Editor Command (?=help)? ", ""));
  ASSERT_TRUE(v.Answer("[ENTER] - Exit Planet Editor: ", ""));
  ASSERT_TRUE(AtMenu(v));
  ExitToDos(v);
  GameData data = game.Data();
  EXPECT_TRUE(data.GetPlanet(1).TrimmedName().empty());
  EXPECT_EQ(data.GetPlanet(1).Owner, 0);
  // Both links must be gone: the one the planet record named and the one added by hand. A link
  // left behind would point to a deleted planet.
  EXPECT_EQ(data.GetSector(places.emptySector).Planet, 0);
  EXPECT_EQ(data.GetSector(other).Planet, 0);
}

// John Smith, with credits to spend, in `sector`, and SL2 started for him
// by the sysop at the keyboard, waiting at the main prompt.
std::unique_ptr<Visit> PlayIn(const GameDirectory& game, int sector) {
  // The player is written to record 2, active today, and then placed in the wanted sector. This
  // has to happen before the game starts, because the game is expected to open at its main prompt
  // with him already there.
  game.AddPlayer(2, "John Smith", game.Today());
  game.ChangePlayer(2, [&](PlayerRecord& p) {
    p.Sector = static_cast<std::int16_t>(sector);
    p.Credits = 100000;
  });
  auto v = std::make_unique<Visit>(game);
  // On a failure the screen so far is added to the message, since the prompt alone would not tell
  // where the game stopped.
  EXPECT_TRUE(v->See("Main Command (")) << v->Shown();
  return v;
}

// A port's stock and price change set in SLEDIT are what SL2's port trades
// with: ore on sale at 10 x (1 - 150 x 50 / (20 x 1000)), rounded to 6 a
// unit, and asked for 20 units with the port's 5% margin: 126.
TEST(PortEditor, TheEditedPortIsTheOneTheGameTradesWith) {
  // The values are set through the editor's own questions rather than written to the file, so the
  // test covers the whole way from SLEDIT's answer to SL2's price.
  GameDirectory game;
  const Places places = FindPlaces(game);
  const int port = game.Data().GetSector(places.portSector).Port;
  // The production enters the price formula, so it is fixed at 20 to make the expected price the
  // same for any galaxy.
  game.Data().UpdatePort(port, [](PortRecord& p) { p.ProdOre = 20; });
  {
    // The inner block ends the SLEDIT visit before the game is started on the same files.
    Visit v(game, Sledit());
    ASSERT_TRUE(LogIn(v));
    v.Type("P");
    ASSERT_TRUE(v.Answer("[ENTER] - Exit port editor: ", "/" + std::to_string(places.portSector)));
    const std::string prompt = "Port Editor Command (A,B,C,D,E,F,G,?=help)? ";
    ASSERT_TRUE(v.Answer(prompt, "C"));
    ASSERT_TRUE(v.Answer("Enter amount of ore? ", "150"));
    ASSERT_TRUE(v.Answer(prompt, "G"));
    ASSERT_TRUE(v.Answer("  Ore? ", "50"));
    ASSERT_TRUE(v.Answer("  Organics? ", ""));
    ASSERT_TRUE(v.Answer("  Equipment? ", ""));
    ASSERT_TRUE(v.Answer(prompt, ""));
    ASSERT_TRUE(v.Answer("[ENTER] - Exit port editor: ", ""));
    ASSERT_TRUE(AtMenu(v));
    ExitToDos(v);
  }
  auto v = PlayIn(game, places.portSector);
  v->Type("P");
  ASSERT_TRUE(v->See("Ore....... Selling    150        0")) << v->Shown();
  ASSERT_TRUE(v->See("We are selling up to 150.")) << v->Shown();
  // ENTER takes the 20 holds offered in brackets.
  ASSERT_TRUE(v->Answer("How many holds of Ore do you want to buy [20]? ", "")) << v->Shown();
  // The formula gives 10 x (1 - 0.375) = 6.25, rounded to 6. Twenty units cost 120, and 5% on top
  // makes 126. A stock or price change that had not been stored would give another sum.
  ASSERT_TRUE(v->See("We'll sell them for 126 credits.")) << v->Shown();
  v->HangUp();
  // Only the end of the game is checked after hanging up, not its exit code.
  EXPECT_TRUE(v->Exit().has_value());
}

// A planet created in SLEDIT for a player is the one SL2 lands on with L.
TEST(PlanetEditor, ACreatedPlanetIsFoundWithTheGamesL) {
  GameDirectory game;
  const Places places = FindPlaces(game);
  // The player has to exist before SLEDIT runs, because the owner question below looks him up.
  // PlayIn later sets up the same record 2 again for the game.
  game.AddPlayer(2, "John Smith", game.Today());
  {
    Visit v(game, Sledit());
    ASSERT_TRUE(LogIn(v));
    v.Type("L");
    ASSERT_TRUE(v.Answer("[ENTER] - Exit Planet Editor: ", "1"));
    ASSERT_TRUE(v.Answer("Planet Editor Command (?=help)? ", "!"));
    ASSERT_TRUE(v.Answer("Planet Name? ", "new eden"));
    ASSERT_TRUE(v.Answer("Which Sector do you wish to put it in: ", std::to_string(places.emptySector)));
    ASSERT_TRUE(v.Answer("Planet Editor Command (?=help)? ", "B"));
    // A number in the range of player records selects record 2 directly, without the [Y]/N
    // question that a name search asks.
    ASSERT_TRUE(v.Answer("Enter search string or user number: ", "2"));
    ASSERT_TRUE(v.Answer("Planet Editor Command (?=help)? ", "?"));
    ASSERT_TRUE(v.See("[B] Owned By: John Smith"));
    ASSERT_TRUE(v.Answer("Planet Editor Command (?=help)? ", ""));
    ASSERT_TRUE(v.Answer("[ENTER] - Exit Planet Editor: ", ""));
    ASSERT_TRUE(AtMenu(v));
    ExitToDos(v);
  }
  // The player starts in the very sector given to the planet, so L can only land there if the
  // sector's link was stored.
  auto v = PlayIn(game, places.emptySector);
  v->Type("L");
  ASSERT_TRUE(v->See("Landing Sequence Initiated...")) << v->Shown();
  ASSERT_TRUE(v->See("Planet: New Eden")) << v->Shown();
  // L at the planet prompt leaves the planet again and leads back to the main prompt.
  ASSERT_TRUE(v->Answer("Planet command (1,2,3,4,[A],D,F,I,L,R,?)? ", "L")) << v->Shown();
  ASSERT_TRUE(v->See("Main Command (")) << v->Shown();
  v->HangUp();
  EXPECT_TRUE(v->Exit().has_value());
}

// The editor saw planet 1 as unused, but the record is taken before the last question is answered.
// The creation must then be refused at the moment of storing, not judged by what was read earlier.
TEST(PlanetEditor, APlanetBoughtInTheGameWhileTheSysopCreatesItStaysTheBuyers) {
  GameDirectory game;
  game.AddPlayer(2, "Ann Trader", game.Today());
  const Places places = FindPlaces(game);
  Visit v(game, Sledit());
  ASSERT_TRUE(LogIn(v));
  v.Type("L");
  ASSERT_TRUE(v.Answer("[ENTER] - Exit Planet Editor: ", "1"));
  ASSERT_TRUE(v.Answer("Planet Editor Command (?=help)? ", "!"));
  ASSERT_TRUE(v.Answer("Planet Name? ", "Editors World"));
  // The test waits for the question without answering it, so the change below falls between the
  // editor's first look at the record and its update.
  ASSERT_TRUE(v.See("Which Sector do you wish to put it in: "));
  // Ann buys the first free planet record, planet 1, elsewhere meanwhile.
  const int hers = places.emptySector + 1;
  // The sector and the planet are written together, as a purchase leaves them: each names the
  // other, and the owner is Ann's record 2.
  game.Data().UpdateTogether(
      [&](SectorRecord& s, PlanetRecord& p) {
        s.Planet = 1;
        p.Name = "Anns Rock";
        p.Owner = 2;
        p.Sector = static_cast<std::int16_t>(hers);
      },
      SectorRef(hers), PlanetRef(1));
  // The answer itself is valid; it is refused because of the planet record, not the sector.
  v.Type(std::to_string(places.emptySector));
  ASSERT_TRUE(v.See("That planet has just been taken in the game."));
  ASSERT_TRUE(v.Answer("Planet Editor Command (?=help)? ", ""));
  ASSERT_TRUE(v.Answer("[ENTER] - Exit Planet Editor: ", ""));
  ASSERT_TRUE(AtMenu(v));
  ExitToDos(v);
  GameData data = game.Data();
  EXPECT_EQ(data.GetPlanet(1).TrimmedName(), "Anns Rock");
  EXPECT_EQ(data.GetPlanet(1).Owner, 2);
  // The refused creation must not leave a link to Ann's planet in the sector the sysop chose.
  EXPECT_EQ(data.GetSector(places.emptySector).Planet, 0);
}

// Refused and failed answers are mixed with accepted ones in a single visit, and the final record
// shows which of them were stored. The port must survive, while the mine and the fighters must be
// gone.
TEST(SectorEditor, LinksAndFightersChangeOnlyTheSector) {
  GameDirectory game;
  game.AddPlayer(2, "Ann Trader", game.Today());
  const Places places = FindPlaces(game);
  const int s = places.portSector;
  const int port = game.Data().GetSector(s).Port;
  // A team's mine is stored as the base value plus the team number, so this one must be shown as
  // Team 3.
  game.ChangeSector(s, [](SectorRecord& r) { r.Mine = kTeamMineBase + 3; });
  Visit v(game, Sledit());
  ASSERT_TRUE(LogIn(v));
  v.Type("S");
  ASSERT_TRUE(v.Answer("Input Sector number ([ENTER] quits)? ", "1001"));
  ASSERT_TRUE(v.See("Invalid sector number. Valid Numbers are 1-1000"));
  ASSERT_TRUE(v.Answer("Input Sector number ([ENTER] quits)? ", std::to_string(s)));
  ASSERT_TRUE(v.See("[I] Mine in sector: Team 3"));
  const std::string prompt = "Sector Editor Command (A,B,C,D,E,F,G,H,I,J,?=List)? ";
  ASSERT_TRUE(v.Answer(prompt, "G"));
  // A search without a match is not the same as typing 0: it must keep the port instead of
  // removing it.
  ASSERT_TRUE(v.Answer("Enter search string or port number ('0' for no port)? ", "no such port"));
  ASSERT_TRUE(v.See("Not found."));
  ASSERT_TRUE(v.Answer(prompt, "H"));
  // 7 is a valid planet number, but the record is unused, so the sector must not be linked to it.
  ASSERT_TRUE(v.Answer("Enter search string or planet number ('0' for no planet)? ", "7"));
  ASSERT_TRUE(v.See("That planet is not in use."));
  ASSERT_TRUE(v.Answer(prompt, "I"));
  ASSERT_TRUE(v.See("Mine in Sector: No"));
  ASSERT_TRUE(v.Answer(prompt, "J"));
  // 25001 is one above the limit and leads to the same question again.
  ASSERT_TRUE(v.Answer("Number of fighters in the sector? ", "25001"));
  ASSERT_TRUE(v.See("Invalid value. Must be between 1 and 25000"));
  ASSERT_TRUE(v.Answer("Number of fighters in the sector? ", "10"));
  // The search ignores letter case, and ENTER at the offered name takes it.
  ASSERT_TRUE(v.Answer("Enter search string or player number? ", "ann"));
  ASSERT_TRUE(v.Answer("Ann Trader ([Y]/N)? ", ""));
  ASSERT_TRUE(v.See("(Belong to: Ann Trader (#2))"));
  ASSERT_TRUE(v.Answer(prompt, "J"));
  // With 0 fighters no owner is asked for, and the former owner is cleared along with the count.
  ASSERT_TRUE(v.Answer("Number of fighters in the sector? ", "0"));
  ASSERT_TRUE(v.See("(Belong to:  [No one])"));
  ASSERT_TRUE(v.Answer(prompt, ""));
  ASSERT_TRUE(v.Answer("Input Sector number ([ENTER] quits)? ", ""));
  ASSERT_TRUE(AtMenu(v));
  ExitToDos(v);
  // The planet must still be 0 after the refused number 7, and the owner 0 although Ann held the
  // sector for a while.
  const SectorRecord r = game.Data().GetSector(s);
  EXPECT_EQ(r.Port, port);  // the failed search kept the port
  EXPECT_EQ(r.Planet, 0);
  EXPECT_EQ(r.Mine, 0);
  EXPECT_EQ(r.Fighters, 0);
  EXPECT_EQ(r.FighterOwner, 0);
}

}  // namespace
}  // namespace starlane::testing
