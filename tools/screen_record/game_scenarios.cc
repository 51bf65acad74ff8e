// SL2's scenarios: each a visit from the log-on to the exit, with the
// commands of one part of the game and their sub-menus on their main paths.
// A scenario that does not end on its script's last step is reported by the
// recorder, so that a changed dialogue does not go unnoticed.
#include "gamedb/clock.h"
#include "gamedb/messages.h"
#include "gamedb/teams.h"
#include "tools/screen_record/stage.h"

namespace starlane::recorder {
namespace {

constexpr int kRival = 3;  // a second ship, in the player's sector unless moved
constexpr const char* kRivalName = "Ann Rival";

// The player on today already, at home, with the rival beside him.
void AtHome(World& w) {
  const int home = HomeSector(w);
  w.values["HOME"] = std::to_string(home);
  AddPlayer(w, kPlayer, kPlayerName, home);
  AddPlayer(w, kRival, kRivalName, home);
}

// The player at a trading port (or the space dock).
void AtPort(World& w, bool dock) {
  const int port = PortSector(w, dock);
  AddPlayer(w, kPlayer, kPlayerName, port);
  w.data.UpdatePlayer(kPlayer, [](PlayerRecord& p) {
    p.Organics = 10;
    p.BankCredits = 10000;
  });
  AddPlayer(w, kRival, kRivalName, HomeSector(w));
}

// The player at home with a planet of his own there, its factory running.
void WithPlanet(World& w) {
  AtHome(w);
  const int home = HomeSector(w);
  w.data.UpdatePlanet(1, [&](PlanetRecord& p) {
    p = PlanetRecord{};
    p.Name = "Rocky";
    p.Owner = kPlayer;
    p.ProdOre = p.ProdOrganics = p.ProdEquipment = 5;
    p.Ore = p.Organics = p.Equipment = 40;
    p.Sector = static_cast<std::int16_t>(home);
    p.UpdateDay = static_cast<std::int16_t>(w.today);
    p.UpdateMinute = 720;
    p.FactoryActive = 1;
    p.Workers = 20;
    p.Salaries = 50;
    p.FactoryCash = 5000;
  });
  w.data.UpdateSector(home, [](SectorRecord& s) { s.Planet = 1; });
  w.data.UpdatePlayer(kPlayer, [](PlayerRecord& p) { p.BankCredits = 10000; });
}

// The first warp of the player's home sector that leads beyond the Union.
int WarpOutOfHome(World& w) {
  const SectorRecord home = w.data.GetSector(HomeSector(w));
  for (int d = 1; d <= 6; ++d) {
    if (home.Warp(d) > 7) return home.Warp(d);
  }
  return 1;
}

// The player at home and the rival's fighters in the next sector.
void HostileNextDoor(World& w) {
  AtHome(w);
  const int next = WarpOutOfHome(w);
  w.values["WARP"] = std::to_string(next);
  w.data.UpdatePlayer(kRival, [&](PlayerRecord& p) { p.Sector = static_cast<std::int16_t>(next); });
  w.data.UpdateSector(next, [](SectorRecord& s) {
    s.Fighters = 60;
    s.FighterOwner = kRival;
  });
}

// The rival's mine in the next sector.
void MineNextDoor(World& w) {
  AtHome(w);
  const int next = WarpOutOfHome(w);
  w.values["WARP"] = std::to_string(next);
  w.data.UpdateSector(next, [](SectorRecord& s) { s.Mine = kRival; });
}

// The player with three fighters, the rival's sixty in the next sector.
void Outgunned(World& w) {
  HostileNextDoor(w);
  w.data.UpdatePlayer(kPlayer, [](PlayerRecord& p) { p.Fighters = 3; });
}

// The player at home with a probe, a cloak, mines and a team of two.
void Equipped(World& w) {
  AtHome(w);
  w.data.UpdatePlayer(kPlayer, [](PlayerRecord& p) {
    p.Probes = 2;
    p.Mines = 2;
    p.CloakDays = -3;  // a device with days left
  });
}

void InTeam(World& w) {
  AtHome(w);
  const int team = CreateTeam(w.files, "Star Hawks", "hawkpw", kRival);
  w.data.UpdatePlayer(kRival, [&](PlayerRecord& p) { p.Team = static_cast<std::int16_t>(team); });
}

// The player at home with fighters left in the next sector.
void FightersNextDoor(World& w) {
  AtHome(w);
  const int next = WarpOutOfHome(w);
  w.values["WARP"] = std::to_string(next);
  w.data.UpdateSector(next, [](SectorRecord& s) {
    s.Fighters = 25;
    s.FighterOwner = kPlayer;
  });
}

// Two radio messages from the rival wait for the player.
void RadioWaiting(World& w) {
  AtHome(w);
  SendRadioMessage(w.files, kPlayer, kRival, "Trade route", "Ore is cheap at 16.\r\nBuy it there.", ReadClock(),
                   w.today);
  SendRadioMessage(w.files, kPlayer, kRival, "Watch out", "Pirates near the dock.", ReadClock(), w.today);
}

// The player last on yesterday: the day's report and the lottery's offer.
void Yesterday(World& w) {
  AtHome(w);
  w.data.UpdatePlayer(kPlayer, [&](PlayerRecord& p) { p.LastDayOn = static_cast<std::int16_t>(w.today - 1); });
  RecordFighterLoss(w.files, kPlayer, kRival, 12);
}

// Every slot in use: the rankings fill more than one page.
void FullGame(World& w) {
  AtHome(w);
  const int slots = w.data.GetGeneral().LastPlayerRecord;
  for (int r = kRival + 1; r <= slots; ++r) {
    AddPlayer(w, r, "Pilot Number " + std::to_string(r), 400 + r);
    w.data.UpdatePlayer(r, [r](PlayerRecord& p) { p.Credits = 1000 * r; });
  }
}

// A new player in a game of aliases.
void Aliases(World& w) {
  ChangeConfig(w, [](GameConfig& c) { c.aliases = 1; });
}

// Every slot taken by someone else: a new player is turned away.
void GameFull(World& w) {
  const int slots = w.data.GetGeneral().LastPlayerRecord;
  for (int r = kPlayer; r <= slots; ++r) AddPlayer(w, r, "Pilot Number " + std::to_string(r), 400 + r);
}

// A caller from a BBS that writes `drop`.
void CallerWith(World& w, DropFile drop) {
  AtHome(w);
  w.drop = drop;
  if (drop == DropFile::kDoorSys) ChangeConfig(w, [](GameConfig& c) { c.bbsType = 9; });
  if (drop == DropFile::kDorinfo) ChangeConfig(w, [](GameConfig& c) { c.bbsType = 3; });
}

const Script kQuit = {"Q", "Y"};

Script Then(Script steps, const Script& more = kQuit) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

}  // namespace

std::vector<Scenario> GameScenarios() {
  const auto home = [](World& w) { AtHome(w); };
  return {
      {"sl2-logon-new-player", Program::kGame, nullptr, Then({"N", "N"})},
      {"sl2-logon-known-player", Program::kGame, Yesterday, Then({"Y", "1234"})},
      {"sl2-logon-alias", Program::kGame, Aliases, Then({"Y", "Star Lord", "Y", "N", "N"})},
      {"sl2-logon-game-full", Program::kGame, GameFull, {}},
      {"sl2-logon-door-sys", Program::kGame, [](World& w) { CallerWith(w, DropFile::kDoorSys); },
       Then({"<F10>", "remote:<KEYS Hi\r>", "remote:<KEYS \x1b>"})},
      {"sl2-logon-dorinfo", Program::kGame, [](World& w) { CallerWith(w, DropFile::kDorinfo); },
       Then({"<F10>", "remote:<KEYS Hi\r>", "remote:<KEYS \x1b>"})},
      {"sl2-logon-no-drop-file",
       Program::kGame,
       [](World& w) { CallerWith(w, DropFile::kMissing); },
       {"local:Q", "local:Y"}},
      {"sl2-sysop-calls-editor",
       Program::kGame,
       [](World& w) { CallerWith(w, DropFile::kDoor32Sysop); },
       {"remote:?", "remote:E", "remote:Y", "local:Q", "local:Y"}},
      {"sl2-main-menu", Program::kGame, home, Then({"D", "I", "?", "Z", "N", "Z", "Y", "2", "X", "Q", "N"})},
      {"sl2-move", Program::kGame,
       [](World& w) {
         AtHome(w);
         w.values["WARP"] = std::to_string(WarpOutOfHome(w));
       },
       Then({"M", "$WARP", "M", "$HOME"})},
      {"sl2-port-trade", Program::kGame, [](World& w) { AtPort(w, false); },
       Then({"P", "", "320", "290", "", "110", "118"})},
      {"sl2-space-dock", Program::kGame, [](World& w) { AtPort(w, true); }, Then({"P", "2", "1", "Y", "Y", "Y"})},
      {"sl2-bank", Program::kGame, home, Then({"B", "2", "500", "3", "100", "1"})},
      {"sl2-planet", Program::kGame, WithPlanet, Then({"L", "?", "1",  "5", "A",   "R", "I",  "1", "1", "F", "?",
                                                       "M", "H", "10", "I", "100", "W", "60", "F", "5", "R", "L"})},
      {"sl2-planet-buy", Program::kGame, home, Then({"L", "Y", "New Hope"})},
      {"sl2-team", Program::kGame, InTeam,
       Then({"T", "3", "1", "hawkpw", "?", "5", "Y", "Y", "100", "6", "Y", "Y", "10", "7", "8", "4", "Y", "1"})},
      {"sl2-radio", Program::kGame, RadioWaiting,
       Then({"R", "R", "C", "5", "Ann", "Y", "Hello", "Line one", "", "L", "E", "1", "Line one again", "Y", "T", "8",
             "E", "Q", "1"})},
      {"sl2-computer", Program::kGame, FightersNextDoor,
       Then({"C", "?", "2", "$HOME", "3", "900", "N", "9", "$WARP", "4", "6", "7", "3", "$WARP", "Y"})},
      {"sl2-mine", Program::kGame, Equipped, Then({"S", "Y"})},
      {"sl2-fighters", Program::kGame, home, Then({"F", "50", "D", "F", "0"})},
      {"sl2-attack", Program::kGame, home, Then({"A", "Y", "10"})},
      {"sl2-probe", Program::kGame, Equipped, Then({"R", "900"})},
      {"sl2-cloak", Program::kGame, Equipped, Then({"K"})},
      {"sl2-gamble", Program::kGame, home, Then({"G", "100", "G", "200", "G", "300"})},
      {"sl2-hostile-fighters", Program::kGame, HostileNextDoor, Then({"M", "$WARP", "A", "10", "?", "I", "R"})},
      {"sl2-mine-hit", Program::kGame, MineNextDoor, Then({"M", "$WARP"})},
      {"sl2-outgunned-retreat", Program::kGame, Outgunned, Then({"M", "$WARP", "A", "3", "R"})},
      {"sl2-rankings-paged", Program::kGame, FullGame, Then({"C", "4", "1"})},
      {"sl2-rankings-paging-ended", Program::kGame, FullGame, Then({"<PAGING E>", "C", "4", "<PAGING>", "1"})},
      {"sl2-typing",
       Program::kGame,
       FightersNextDoor,
       {"M;$WARP", "D/", "\x12", "DX\b", "IZZ\b\b", "C;7;1", "Q;N", "Q;Y"}},
      {"sl2-radio-wrap", Program::kGame, home,
       Then({"C", "5", "Ann", "Y", "A long one",
             "This line is typed on and on past the end of the line, so that its last words wrap to the next",
             "one and go on there", "L", "T", "1"})},
      {"sl2-ansi-toggle", Program::kGame, home, Then({"1", "D", "1", "ansi:N", "D"})},
      {"sl2-sysop-keys", Program::kGame, home,
       Then({"<F7>", "<F8>", "<KEYS 5\r>", "D", "<F9>", "D", "<F9>", "<F10>", "remote:<KEYS Hi\r>",
             "remote:<KEYS \x1b>", "D", "<F7>"})},
      {"sl2-sysop-hangs-up", Program::kGame, home, {"D", "<F1>"}},
      {"sl2-time-warning-and-up",
       Program::kGame,
       home,
       {"<IDLE 290>", "D", "<IDLE 290>", "D", "<IDLE 290>", "D", "<IDLE 290>", "D", "<IDLE 290>", "D", "<IDLE 130>",
        "D", "<IDLE 60>", "D", "<IDLE 60>", "D", "<IDLE 60>", "D", "<IDLE 60>"}},
      {"sl2-keyboard-timeout", Program::kGame, home, {"D", "<IDLE 400>", "local:Q", "local:Y"}},
  };
}

}  // namespace starlane::recorder
