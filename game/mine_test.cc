// S: laying a sector mine, personal or for the team.
#include "game/play_fixture.h"
#include "gamedb/players.h"

namespace starlane::testing {
namespace {

class MineTest : public PlayTest {};

TEST_F(MineTest, RefusalsWriteNothing) {
  struct {
    const char* name;
    int mines, sector;
    const char* message;
  } cases[] = {
      {"no mines", 0, 0, "You have no mines available!"},
      {"no mines in the Union", 0, 3, "You have no mines available!"},
      {"the Union", 2, 1, "Union Sectors 1 - 7 cannot be mined!"},
      {"the Union's last sector", 2, 7, "Union Sectors 1 - 7 cannot be mined!"},
  };
  for (const auto& c : cases) {
    const int sector = c.sector == 0 ? home_ : c.sector;
    SetMe([&](PlayerRecord& p) {
      p.Mines = static_cast<std::int16_t>(c.mines);
      p.Sector = static_cast<std::int16_t>(sector);
    });
    ASSERT_TRUE(Run(MineCommand));
    EXPECT_TRUE(InOrder(Screen(), {"[Sector Mine]", c.message})) << c.name;
    EXPECT_EQ(Me().Mines, c.mines) << c.name;
    EXPECT_EQ(Data().GetSector(sector).Mine, 0) << c.name;
  }
}

TEST_F(MineTest, TheMineIsThePlayersOrTheTeams) {
  struct {
    const char* name;
    int team;
    std::vector<std::string> answers;
    int mine;  // 0: none laid
  } cases[] = {
      {"declined", 0, {"N"}, 0},
      {"declined by default", 0, {""}, 0},
      {"no team", 0, {"y"}, kPlayer},
      {"for the team by default", 3, {"Y", ""}, 1003},
      {"for the team", 3, {"Y", "yes"}, 1003},
      {"only the player's", 3, {"Y", "N"}, kPlayer},
      {"only the player's on any other answer", 3, {"Y", "x"}, kPlayer},
  };
  for (const auto& c : cases) {
    SetMe([&](PlayerRecord& p) {
      p.Mines = 2;
      p.Team = static_cast<std::int16_t>(c.team);
    });
    SetSector(home_, [](SectorRecord& s) { s.Mine = 1009; });  // replaced by a new mine
    for (const std::string& a : c.answers) Answers({a});
    ASSERT_TRUE(Run(MineCommand));
    const std::string screen = Screen();
    EXPECT_EQ(Shows(screen, "this sector unharmed ([Y]/N)? "), c.team > 0 && c.answers.size() > 1) << c.name;
    EXPECT_EQ(Shows(screen, "This sector now contains a mine. "), c.mine != 0) << c.name;
    EXPECT_EQ(Me().Mines, c.mine != 0 ? 1 : 2) << c.name;
    EXPECT_EQ(Data().GetSector(home_).Mine, c.mine != 0 ? c.mine : 1009) << c.name;
  }
}

// The mine is taken inside the player's locked update: one used up on
// another node meanwhile is not laid twice.
TEST_F(MineTest, TheLastMineIsLaidOnce) {
  SetMe([](PlayerRecord& p) { p.Mines = 1; });
  BeforeAnswer("Y", [&] { SetMe([](PlayerRecord& p) { p.Mines = 0; }); });
  Answers({"Y"});
  ASSERT_TRUE(Run(MineCommand));
  EXPECT_TRUE(Shows(Screen(), "You have no mines available!"));
  EXPECT_EQ(Me().Mines, 0);
  EXPECT_EQ(Data().GetSector(home_).Mine, 0);
}

// A ship destroyed on another node while its pilot answered lays no mine
// and keeps its stock (the play loop then reports the death); the command
// failed with error 64 on the sector record 0 of the dead ship.
TEST_F(MineTest, AShipDestroyedMeanwhileLaysNoMine) {
  SetMe([](PlayerRecord& p) { p.Mines = 2; });
  BeforeAnswer("Y", [&] { SetMe([](PlayerRecord& p) { MarkShipDestroyed(p, 3); }); });
  Answers({"Y"});
  ASSERT_TRUE(Run(MineCommand));
  EXPECT_FALSE(Shows(Screen(), "This sector now contains a mine."));
  EXPECT_EQ(Me().Mines, 2);
  EXPECT_EQ(Data().GetSector(home_).Mine, 0);
}

}  // namespace
}  // namespace starlane::testing
