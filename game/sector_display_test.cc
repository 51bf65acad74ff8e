// The sector display in process: the computer's scan (sensor mode) and long
// ship lines in plain mode.
#include "game/play_fixture.h"

namespace starlane::testing {
namespace {

class SectorDisplayTest : public PlayTest {
 protected:
  void Show(int sector, bool sensors) {
    game_->sensorMode = sensors;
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

// D rebuilds the location table and shows the sector from the records read
// for it: a ship that arrived, a ship cloaked and fighters laid since the
// last display are shown as they are now.
TEST_F(SectorDisplayTest, DisplayCommandShowsTheSectorAsItIsNow) {
  MakePlayer(3, "Early Bird", home_);
  BeforeAnswer("D", [&] {
    MakePlayer(4, "Late Comer", home_);
    Data().UpdatePlayer(3, [](PlayerRecord& p) { p.Cloaked = -1; });
    Data().UpdatePlayer(4, [](PlayerRecord& p) { p.Fighters = 41; });
    SetSector(home_, [](SectorRecord& s) {
      s.Fighters = 9;
      s.FighterOwner = 4;
    });
  });
  Answers({"D"});
  Run(PlayLoop);
  const std::string shown = Screen();
  const std::size_t display = shown.find("[Display]");
  ASSERT_NE(display, std::string::npos) << shown;
  EXPECT_TRUE(Shows(shown.substr(0, display), "   Early Bird with 30 fighters\n")) << shown;
  const std::string after = shown.substr(display);
  EXPECT_TRUE(InOrder(after, {"Other Ships: \n", "   Late Comer with 41 fighters\n",
                              "Fighters in sector: 9 (belong to Late Comer)\n"}));
  EXPECT_FALSE(Shows(after, "Early Bird"));
}

}  // namespace
}  // namespace starlane::testing
