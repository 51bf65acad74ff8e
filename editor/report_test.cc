// The report and the team editor on the real SLEDIT.
#include <gtest/gtest.h>

#include "editor/editor_testing.h"
#include "gamedb/rankings.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"

namespace starlane::testing {
namespace {

// A small game to report on: three players, one with a long name and a
// team, pirate fighters, an editor's planet and a team mine.
void FillGame(const GameDirectory& game) {
  // Player numbers start at 2. Bob was last on two days ago, which gives the 2 in his Day column.
  game.AddPlayer(2, "Ann Trader", game.Today());
  game.AddPlayer(3, "Bob Hauler", game.Today() - 2);
  game.AddPlayer(4, "Cornelius Longname-Smythe", game.Today());
  game.ChangePlayer(2, [](PlayerRecord& p) { p.Credits = 90000; });
  // The killer column shows this as -1.
  game.ChangePlayer(3, [](PlayerRecord& p) { p.KilledBy = kCabal; });
  // The team record names player 4 as captain, but membership is also kept in the player's own
  // record, so that is set separately.
  const int team = CreateTeam(game.Files(), "Red", "PW", 4);
  game.ChangePlayer(4, [&](PlayerRecord& p) { p.Team = static_cast<std::int16_t>(team); });
  game.ChangeSector(40, [](SectorRecord& s) {
    s.Fighters = 55;
    // A negative owner, which the report words as "(Cabal)".
    s.FighterOwner = kPirates;
    s.Planet = 1;
    // The mine of team 1. The number lies outside the player records, so the mine list is expected
    // to say UNKNOWN.
    s.Mine = kTeamMineBase + 1;
  });
  game.Data().UpdatePlanet(1, [](PlanetRecord& p) {
    p.Name = "Eden";
    // Owner 1 marks a planet made in the editor.
    p.Owner = 1;
  });
}

// Runs R with `where` and returns the screen from the report on.
std::string RunReport(const GameDirectory& game, const std::string& where,
                      std::vector<std::pair<std::string, std::string>> env = {}) {
  VisitOptions options = Sledit();
  options.env = std::move(env);
  Visit v(game, options);
  EXPECT_TRUE(LogIn(v));
  v.Type("R");
  EXPECT_TRUE(v.Answer("S = Screen, P = S + Printer, D = S + Disk, A = S + P + D (A,D,P,S)? ", where));
  // This rule stands under the team headings, the last section, so seeing it means that the
  // earlier lists have run to their end.
  EXPECT_TRUE(v.See("==== ===== ======="));
  EXPECT_TRUE(AtMenu(v));
  // The visit is over before the caller reads any file it left.
  ExitToDos(v);
  const std::string shown = v.Shown();
  // Cuts off the login and the menu. If the report never started, find gives npos and substr
  // throws, which fails the test.
  return shown.substr(shown.find("Ranking players"));
}

TEST(Report, TheFileHoldsThePlayersInTheEditorsRankingAndEverySection) {
  GameDirectory game;
  FillGame(game);
  // The lower-case answer also checks that the choice ignores case.
  RunReport(game, "d");
  const std::string report = game.ReadFile("SLRPT.DAT");
  // The working file must be gone, renamed to the finished report.
  EXPECT_FALSE(game.Exists("SLRPT.DAT.NEW"));
  GameData data = game.Data();
  // The expected order is worked out here with the same formula, so the test does not depend on
  // how the three players happen to rank.
  const std::vector<int> order = WalkRanking(data, RankPlayers(data, RankFormula::kEditor).top);
  // Stops here if a player is missing, since the row checks below need all three.
  ASSERT_EQ(order.size(), 3u);
  std::vector<std::string> rows;
  for (int p : order) rows.push_back(NumberText(p) + " ");
  rows.push_back("Number of players: 3");
  EXPECT_EQ(MissingInOrder(report, rows), "") << report;
  // Whole rows are compared, spaces included, to pin the columns. In Bob's row 2 is the days since
  // his last visit, -1 his killer, 30 his turns, 1 his sector and 200 his credits.
  EXPECT_EQ(MissingInOrder(report,
                           {// The 25-character name shows its last 20; the living leave the killer column empty.
                            "  4   1  lius Longname-Smythe    0      30",
                            "  3      Bob Hauler              2  -1  30   1      200    20  20   0   0   0 ",
                            "    55      40   (Cabal)", "   1      40  Created by EDITOR", "  40   UNKNOWN",
                            "  1    1    Cornelius Longname-Smythe  (4)"}),
            "")
      << report;
  EXPECT_EQ(report.find("\x1b"), std::string::npos);  // plain text
}

TEST(Report, ThePrinterGetsTheLinesAndAFailingPrinterStopsOnlyThePrinting) {
  GameDirectory game;
  FillGame(game);
  // The command reads the report from its standard input and leaves it in the game directory,
  // where ReadFile finds it.
  RunReport(game, "P", {{"STARLANE_PRINTER", "cat > printed.txt"}});
  const std::string printed = game.ReadFile("printed.txt");
  EXPECT_EQ(MissingInOrder(printed, {"Starlane ][ report: ", "Number of players: 3", "Active Teams:"}), "") << printed;
  // P prints without writing the disk file.
  EXPECT_FALSE(game.Exists("SLRPT.DAT"));

  // This command ends without reading a line. Its status must reach the sysop, while the file of
  // the same run is still completed.
  const std::string shown = RunReport(game, "A", {{"STARLANE_PRINTER", "exit 3"}});
  EXPECT_NE(shown.find("The printer (exit 3) failed: it ended with status 3. Printing stopped."), std::string::npos)
      << shown;
  EXPECT_NE(game.ReadFile("SLRPT.DAT").find("Number of players: 3"), std::string::npos);

  // What a printer command says on its error output stays off the sysop's screen.
  const std::string missing = RunReport(game, "P", {{"STARLANE_PRINTER", "no-such-printer"}});
  EXPECT_NE(missing.find("The printer (no-such-printer) failed: it ended with status 127."), std::string::npos)
      << missing;
  EXPECT_EQ(missing.find("not found"), std::string::npos) << missing;
}

TEST(TeamEditor, FreeingATeamClearsItsMembersAndActivatingItMakesTheCaptainAMember) {
  GameDirectory game;
  FillGame(game);
  // Player 5 belongs to no team and becomes the new captain below.
  game.AddPlayer(5, "Dee Pilot", game.Today());
  Visit v(game, Sledit());
  ASSERT_TRUE(LogIn(v));
  v.Type("A");
  ASSERT_TRUE(v.See("[Team Editor]"));
  const std::string choose = "Enter Team number you wish to edit - [ENTER]=exit? ";
  // Only team 1 exists, so 9 is refused and the question comes again.
  ASSERT_TRUE(v.Answer(choose, "9"));
  ASSERT_TRUE(v.See("Invalid Team Number!"));
  ASSERT_TRUE(v.Answer(choose, "1"));
  ASSERT_TRUE(v.See("[E] Team Captain:     Cornelius Longname-Smythe   (4)"));
  const std::string prompt = "Team Editor Command (A,B,C,D,E,?=list): ";
  // D switches both ways: the first one frees the team, the second activates it and asks for a
  // name, a password and a captain.
  ASSERT_TRUE(v.Answer(prompt, "d"));
  ASSERT_TRUE(v.See("Team is now INACTIVE"));
  ASSERT_TRUE(v.Answer(prompt, "D"));
  ASSERT_TRUE(v.See("Team is now ACTIVE"));
  // Typed in lower case; the listing and the stored record must both show capitals at the start of
  // each word.
  ASSERT_TRUE(v.Answer("New Name? ", "blue moon"));
  // Eleven characters, over the limit of 8, so the password is asked for again.
  ASSERT_TRUE(v.Answer("New Team Password? ", "toolongpass"));
  ASSERT_TRUE(v.See("The password is limited to 8 characters"));
  ASSERT_TRUE(v.Answer("New Team Password? ", "secret"));
  // Cornelius was on this team before it was freed; the 0 shows that his record was cleared.
  ASSERT_TRUE(v.See("Players carrying this team: 0"));
  // One below the first player number.
  ASSERT_TRUE(v.Answer("Enter a search string or user number: ", "1"));
  ASSERT_TRUE(v.See("Valid User numbers are 2 to 11"));
  ASSERT_TRUE(v.Answer("Enter a search string or user number: ", "6"));  // a free slot
  ASSERT_TRUE(v.See("Valid User numbers are 2 to 11"));
  ASSERT_TRUE(v.Answer("Enter a search string or user number: ", "5"));
  ASSERT_TRUE(v.Answer(prompt, "?"));
  ASSERT_TRUE(v.See("[A] Team Name         Blue Moon"));
  // The listing shows asterisks in place of the password.
  ASSERT_TRUE(v.See("[B] Team Password:    ********"));
  ASSERT_TRUE(v.See("[C] Players on Team:   1"));
  ASSERT_TRUE(v.See("[E] Team Captain:     Dee Pilot   (5)"));
  ASSERT_TRUE(v.Answer(prompt, ""));
  ASSERT_TRUE(v.Answer(choose, ""));
  ASSERT_TRUE(AtMenu(v));
  ExitToDos(v);
  // The password as stored must not have appeared on the screen at any point of the visit.
  EXPECT_EQ(v.Shown().find("SECRET"), std::string::npos);
  // The stored records must agree with the screen: the old captain is out, the new one is in, and
  // the refused slot 6 is untouched.
  EXPECT_EQ(game.Player(4).Team, 0);
  EXPECT_EQ(game.Player(5).Team, 1);
  EXPECT_EQ(game.Player(6).Team, 0);
  const TeamRecord team = GetTeam(game.Files(), 1);
  EXPECT_EQ(TrimRight(team.TeamName), "Blue Moon");
  EXPECT_EQ(TrimRight(team.TeamPassword), "SECRET");  // answers are upper-cased in the team editor
  // The captain counts as a member.
  EXPECT_EQ(team.Members, 1);
  EXPECT_EQ(team.Captain, 5);
}

// G at the report's question draws the galaxy as it is now in GALAXY.SVG,
// with the players' fighters on it, and goes back to the menu without a
// report.
TEST(Report, GDrawsTheLiveGalaxyInsteadOfAReport) {
  GameDirectory game;
  FillGame(game);
  // Sector 41 gets a fighter count found nowhere else in this game, so the label checked below can
  // only come from here.
  game.ChangeSector(41, [](SectorRecord& s) {
    s.Fighters = 321;
    s.FighterOwner = 2;
  });
  Visit v(game, Sledit());
  ASSERT_TRUE(LogIn(v));
  v.Type("R");
  EXPECT_TRUE(v.See("(G = the galaxy as it is now, drawn in GALAXY.SVG)"));
  EXPECT_TRUE(v.Answer("S = Screen, P = S + Printer, D = S + Disk, A = S + P + D (A,D,P,S)? ", "g"));
  EXPECT_TRUE(v.See("GALAXY.SVG (the galaxy as it is now) has been written"));
  EXPECT_TRUE(AtMenu(v));
  ExitToDos(v);
  // The picture is drawn instead of a report, so the ranking must not even begin.
  EXPECT_EQ(v.Shown().find("Ranking players"), std::string::npos);
  const std::string svg = game.ReadFile("GALAXY.SVG");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  // The node's label gives the number of fighters and then the owner's record number.
  EXPECT_NE(svg.find(">321 #2</text>"), std::string::npos) << "the fighters of sector 41 on its node";
  EXPECT_NE(svg.find("Ann Trader"), std::string::npos);
}

}  // namespace
}  // namespace starlane::testing
