// The sector display in process: the computer's scan (sensor mode) and long
// ship lines in plain mode.
#include "game/play_fixture.h"

namespace starlane::testing {
namespace {

class SectorDisplayTest : public PlayTest {
 protected:
  void Show(int sector, bool sensors) {
    game_->sensorMode = sensors;
    RebuildLocations(*game_);
    ShowSectorDisplay(*game_, sector);
    game_->sensorMode = false;
  }
};

TEST_F(SectorDisplayTest, ScanOfASectorWithFightersEndsAtTheFighters) {
  const int scanned = home_ + 1;
  SetSector(scanned, [](SectorRecord& s) {
    s.Fighters = 12;
    s.FighterOwner = kCabal;
  });
  Show(scanned, true);
  const std::string shown = Screen();
  EXPECT_TRUE(InOrder(shown, {"[Sensors Activated]", "Sector:" + NumberText(scanned) + "\n",
                              "Fighters in sector: 12 (belong to The Cabal)\n", "\n[Sensors Deactivated]"}));
  EXPECT_FALSE(Shows(shown, "Warps lead to:"));
}

TEST_F(SectorDisplayTest, ScanOfASectorWithoutFightersShowsItsWarps) {
  const int scanned = home_ + 1;
  SetSector(scanned, [](SectorRecord& s) { s.Fighters = 0; });
  MakePlayer(3, "Scanned Pilot", scanned);
  Show(scanned, true);
  const std::string shown = Screen();
  EXPECT_TRUE(InOrder(shown, {"[Sensors Activated]", "Sector:" + NumberText(scanned) + "\n",
                              "   Scanned Pilot with 30 fighters\n", "Fighters in sector: None", "Warps lead to:"}));
  EXPECT_FALSE(Shows(shown, "[Sensors Deactivated]"));
}

TEST_F(SectorDisplayTest, PlainShipLinesAreNotCut) {
  MakePlayer(3, "Maximilian Bartholomew Longname", home_);
  Data().UpdatePlayer(3, [](PlayerRecord& p) { p.Team = 12; });
  Show(home_, false);
  EXPECT_TRUE(Shows(Screen(), "\n   Maximilian Bartholomew Longname  Team [ 12] with 30 fighters\n"));
}

}  // namespace
}  // namespace starlane::testing
