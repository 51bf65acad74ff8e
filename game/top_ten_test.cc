// The rankings on the screen and in the top-ten file the exit writes.
#include <gtest/gtest.h>

#include "game/play_fixture.h"
#include "gamedb/teams.h"
#include "testing/play_testing.h"

namespace starlane::testing {
namespace {

// Gives the rankings a galaxy whose order can be worked out by hand: holds and credits are zero,
// so a ship's value comes from its fighters alone.
class TopTenTest : public PlayTest {
 protected:
  // Fifteen players worth 100 .. 1500 (record 16 the most), record 5 dead,
  // and two teams: team 1 of records 3 and 4, team 2 of the dead record 5.
  void SetUpPlayers() {
    for (int p = 2; p <= 16; ++p) {
      MakePlayer(p, "Pilot " + std::to_string(p), home_);
      Data().UpdatePlayer(p, [p](PlayerRecord& r) {
        // Record p gets p - 1 fighters at 100 each: record 2 is worth 100 and record 16 is worth
        // 1500.
        r.Fighters = static_cast<std::int16_t>(p - 1);
        r.Holds = 0;
        r.Credits = 0;
      });
    }
    // Alive, record 5 would be worth 400 and stand between records 6 and 4. Dead, it goes to the
    // end of the list.
    Data().UpdatePlayer(5, [](PlayerRecord& r) {
      r.KilledBy = kCabal;
      r.Sector = 0;
    });
    CreateTeam(game_->files, "Star Hawks", "pw", 3);
    CreateTeam(game_->files, "Lost Souls", "pw", 5);
    // Team 1 is worth the sum of its members, 200 + 300 = 500. The Team fields are set here
    // because CreateTeam does not write them.
    for (int p : {3, 4}) Data().UpdatePlayer(p, [](PlayerRecord& r) { r.Team = 1; });
    Data().UpdatePlayer(5, [](PlayerRecord& r) { r.Team = 2; });
  }
};

TEST_F(TopTenTest, TheFileListsTenPlayersAndTheTeams) {
  SetUpPlayers();
  Run(WriteTopTen);
  EXPECT_TRUE(InOrder(Screen(), {"Ranking players.", ".\nRanking teams..."}));
  const std::string file = galaxy_->ReadFile("SL2RANK.DAT");
  std::size_t bareLineEnds = 0;
  // Counts line feeds without a carriage return before them. The test for i == 0 comes first so
  // that nothing before the start of the text is read.
  for (std::size_t i = 0; i < file.size(); ++i) bareLineEnds += file[i] == '\n' && (i == 0 || file[i - 1] != '\r');
  EXPECT_EQ(bareLineEnds, 0u);
  // This has to stop the test on a shorter file, since size() - 2 would wrap around.
  ASSERT_GE(file.size(), 2u);
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");

  std::vector<std::string> lines;
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t end = file.find("\r\n", at);
    lines.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 2u + 2 + 10 + 1 + 3 + 1);
  EXPECT_EQ(lines[0], "SL2 release 6 Player Rankings: " + DateTimeText(ReadClock()));
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Rank     Value      Team  Player");
  EXPECT_EQ(lines[3], "==== ============= ====== ==================");
  EXPECT_EQ(lines[4], "   1          1500        Pilot 16");
  // Ranks 1 to 10 are records 16 down to 7, and record 7 has 6 fighters, worth 600.
  EXPECT_EQ(lines[13], "  10           600        Pilot 7");
  EXPECT_EQ(lines[14], "");
  EXPECT_EQ(lines[15], "Team Rankings");
  EXPECT_EQ(lines[16], "Rank     Value      Team");
  EXPECT_EQ(lines[17], "==== ============= ======");
  EXPECT_EQ(lines[18], "   1           500   1   Star Hawks") << "the dead member's team is not listed";
}

TEST_F(TopTenTest, AFullPathNamesTheFileItself) {
  game_->config.topTenFile = galaxy_->Path() + "/BULLETIN.TXT";
  Run(WriteTopTen);
  EXPECT_NE(galaxy_->ReadFile("BULLETIN.TXT").find("   1 "), std::string::npos);
}

TEST_F(TopTenTest, TheScreenListsEveryPlayer) {
  SetUpPlayers();
  Run(RankingsCommand);
  const std::string screen = Screen();
  // The dead player takes no rank among the living: records 16 to 6 fill ranks 1 to 11, so record
  // 4 is 12th and record 5 comes last.
  EXPECT_TRUE(InOrder(screen, {"Ranking players.", "Ranking teams...",
                               "SL2 release 6 Player Rankings: ", "<Ctrl X> / <Ctrl K> aborts  <Ctrl S> suspends",
                               "Rank     Value      Team  Player", "   1          1500        Pilot 16\n",
                               "  12           300    1   Pilot 4\n", "  13           200    1   Pilot 3\n",
                               "  14           100        Pilot 2\n", "  15          Dead    2   Pilot 5\n",
                               "Team Rankings", "   1           500   1   Star Hawks\n"}));
  EXPECT_FALSE(Shows(screen, "Lost Souls"));
  // Ranking also stores each value in the player's record.
  EXPECT_EQ(Data().GetPlayer(16).RankValue, 1500);
}

// "E" at the paging prompt ends the whole list: the team rankings below it
// are not shown.
TEST_F(TopTenTest, EndingAtThePagingPromptEndsTheList) {
  SetUpPlayers();
  // Five more players make the list longer than a page, so that the paging prompt appears.
  for (int p = 17; p <= 21; ++p) MakePlayer(p, "Pilot " + std::to_string(p), home_);
  waiter_->pagingAnswer = "E";
  Run(RankingsCommand);
  const std::string screen = Screen();
  EXPECT_TRUE(Shows(screen, "[ENTER] to continue, [E] to end")) << screen;
  EXPECT_FALSE(Shows(screen, "Team Rankings"));
  // The dead player is last in the list, so his absence shows that the remaining players were
  // dropped too, not just the teams.
  EXPECT_FALSE(Shows(screen, "Pilot 5\n"));
}

// The whole program: a caller's exit writes the file, the sysop's local
// game (/L) leaves it alone.
TEST(TopTenFile, WrittenOnTheCallersExitOnly) {
  GameDirectory game;
  game.AddPlayer(2, "John Smith", game.Today());
  {
    // This visit is the local game. It sits in a block of its own so that it is over before the
    // caller's visit starts on the same directory.
    Visit v(game);
    ASSERT_TRUE(v.See("Command")) << v.Shown();
    v.Type("Q");
    ASSERT_TRUE(v.Answer("Are you sure ([Y]/N)? ", "")) << v.Shown();
    ASSERT_TRUE(v.See("Returning to DOS...")) << v.Shown();
    EXPECT_EQ(v.Exit(), 0);
  }
  EXPECT_FALSE(game.Exists("SL2RANK.DAT"));
  // A name other than the default shows that the file is written where the configuration says.
  game.ChangeConfig([](GameConfig& c) { c.topTenFile = "TOPTEN.TXT"; });
  game.WriteDoor32("John Smith", false, false);
  Visit v(game, Caller());
  ASSERT_TRUE(v.Answer(kMainPrompt, "Q")) << v.Shown();
  ASSERT_TRUE(v.Answer("Are you sure ([Y]/N)? ", "")) << v.Shown();
  ASSERT_TRUE(v.See("Ranking teams...")) << v.Shown();
  EXPECT_EQ(v.Exit(), 0);
  EXPECT_NE(game.ReadFile("TOPTEN.TXT").find("   1 "), std::string::npos);
  EXPECT_NE(game.ReadFile("TOPTEN.TXT").find("   John Smith\r\n"), std::string::npos);
}

}  // namespace
}  // namespace starlane::testing
