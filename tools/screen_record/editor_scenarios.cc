// SLEDIT's scenarios: the sysop's login and newspaper, the main menu and each
// editor's list screens, with one change in each. The exit from the main
// menu (X at the keyboard, Q for a caller) is added by the recorder.
#include "gamedb/clock.h"
#include "gamedb/messages.h"
#include "gamedb/teams.h"
#include "tools/screen_record/stage.h"

namespace starlane::recorder {
namespace {

constexpr int kRival = 3;

// Two players in a team's sector with a planet, fighters, a mine and
// messages, so that every list has lines.
void Populated(World& w) {
  const int home = HomeSector(w);
  w.values["HOME"] = std::to_string(home);
  w.drop = DropFile::kDoor32Sysop;
  AddPlayer(w, kPlayer, kPlayerName, home);
  AddPlayer(w, kRival, "Ann Rival", home);
  const int team = CreateTeam(w.files, "Star Hawks", "hawkpw", kRival);
  w.data.UpdatePlayer(kRival, [&](PlayerRecord& p) { p.Team = static_cast<std::int16_t>(team); });
  w.data.UpdatePlanet(1, [&](PlanetRecord& p) {
    p = PlanetRecord{};
    p.Name = "Rocky";
    p.Owner = kPlayer;
    p.ProdOre = p.ProdOrganics = p.ProdEquipment = 5;
    p.Sector = static_cast<std::int16_t>(home);
    p.UpdateDay = static_cast<std::int16_t>(w.today);
  });
  w.data.UpdateSector(home, [](SectorRecord& s) {
    s.Planet = 1;
    s.Fighters = 40;
    s.FighterOwner = kPlayer;
    s.Mine = kRival;
  });
  SendRadioMessage(w.files, kPlayer, kRival, "Trade route", "Ore is cheap at 16.", ReadClock(), w.today);
  RecordFighterLoss(w.files, kPlayer, kRival, 12);
}

Script LoggedIn(const Script& steps) {
  Script script = {kEditorPassword, "N"};
  script.insert(script.end(), steps.begin(), steps.end());
  return script;
}

}  // namespace

std::vector<Scenario> EditorScenarios() {
  return {
      {"sledit-main-menu", Program::kEditor, Populated, LoggedIn({"", "?", "W", "Z", "N"})},
      {"sledit-user-editor", Program::kEditor, Populated, LoggedIn({"U", "2", "?", "D", "25", "", "Ann", "Y", "", ""})},
      {"sledit-team-editor", Program::kEditor, Populated, LoggedIn({"A", "1", "?", "", ""})},
      {"sledit-cabal-editor", Program::kEditor, Populated, LoggedIn({"C", "1", "?", "", "C", "?", "", ""})},
      {"sledit-daily-messages", Program::kEditor, Populated, LoggedIn({"D", "A", "2", "B", "2", "", ""})},
      {"sledit-general-editor", Program::kEditor, Populated, LoggedIn({"G", "B", "35", ""})},
      {"sledit-planet-editor", Program::kEditor, Populated, LoggedIn({"L", "1", "?", "", "2", "", ""})},
      {"sledit-radio-messages", Program::kEditor, Populated, LoggedIn({"M", "L", "", ""})},
      {"sledit-port-editor", Program::kEditor, Populated, LoggedIn({"P", "1", "?", "", "/$HOME", "", ""})},
      {"sledit-report", Program::kEditor, Populated, LoggedIn({"R", "S"})},
      {"sledit-sector-editor", Program::kEditor, Populated, LoggedIn({"S", "$HOME", "?", "", ""})},
  };
}

}  // namespace starlane::recorder
