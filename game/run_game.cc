// The start-up of SL2: the door session, the banner, the game data, the
// maintenance hand-over and the opening screens; then log-on and play. Also
// the game's part of the exit path, which the door layer calls through its
// hooks.
#include "door/door.h"
#include "game/commands.h"
#include "gamedb/clock.h"

namespace starlane {
namespace {

// The author credit shown before the opening screen.
constexpr const char* kCredit[] = {
    "Starlane ][ - trade, fight and build among a thousand sectors.",
    "Written by the Starlane developers.",
};

void InstallExitHooks(Game& game) {
  DoorHooks& hooks = game.session.run.hooks;
  hooks.closeGameData = CloseGameDataHook(game.data);
  // The data file is closed by then; the mark is cleared through a fresh
  // opening, flushed before the program ends.
  hooks.clearOnlineMark = [&game] {
    if (game.player == 0) return;
    game.data = GameData::Open(game.files);
    game.data.UpdatePlayer(game.player, [](PlayerRecord& p) { p.OnLine = 0; });
    game.data.Sync();
    game.data.Close();
  };
  // The ranking runs on a fresh opening too; nothing to rank when the game
  // data never opened.
  hooks.writeTopTen = [&game] {
    if (game.general.LastPlayerRecord == 0) return;
    game.data = GameData::Open(game.files);
    WriteTopTen(game);
    game.data.Sync();
    game.data.Close();
  };
  // The ship's hold on its node goes too: a caller still reading the last
  // screen is out of the game.
  hooks.closeAllFiles = [&game] {
    game.data.Close();
    game.sessionLock.reset();
  };
}

void ShowBanner(DoorSession& session) {
  BlankLines(session, 1);
  SendLine(session, "Starlane Version 2  Release 6.30\xE1");
  BlankLines(session, 1);
  SendLine(session, "Initializing...", 4);
}

void OpenGameData(Game& game) {
  game.data = GameData::Open(game.files);
  game.general = game.data.GetGeneral();
  game.warps = LoadWarpTable(game.data);
  game.today = DayNumber(ReadClock(), game.general.StartYear);
}

void ShowOpeningScreens(Game& game) {
  DoorSession& session = game.session;
  BlankLines(session, 1);
  for (const char* line : kCredit) SendLine(session, line);
  ShowTextFile(session, game.AnsiOn() ? "SLOPENC.DAT" : "SLOPENG.DAT");
  BlankLines(session, 2);
}

}  // namespace

void RunGame(Game& game) {
  DoorSession& session = game.session;
  InstallExitHooks(game);
  game.files = StartCallerSession(session);
  // SL2.DAT as the start-up read it (the defaults when it is missing).
  game.config = session.run.config;

  ShowBanner(session);
  OpenGameData(game);
  if (game.general.LastMaintenanceDay < game.today && !game.config.MaintenanceIsExternal()) {
    SendLine(session, "Running maintenance program...", 3);
    HandOver(session, "SLMAINT");
  }
  session.run.starting = false;  // later failures are the error trap's
  ShowOpeningScreens(game);

  LogOn(game);
  PlayLoop(game);
  ReturnToBBS(session);
}

}  // namespace starlane
