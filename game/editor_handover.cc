// The editor command (E): the sysop leaves the game for SLEDIT, which starts
// SL2 again when the sysop is done.
#include "game/commands.h"

namespace starlane {

void EditorHandover(Game& game) {
  DoorSession& session = game.session;
  if (!session.caller.isSysop) return;
  SendLine(session, "[SL Editor]");
  if (FirstLetter(InputLine(session, "Do you wish to use the editor (Y/[N])? ").text) != 'Y') return;
  SendLine(session, "Running Starlane ][ Editor...", 6);
  // The sysop is out of the game while editing; SLEDIT's way back starts a
  // new log-on, which marks the ship on line again.
  game.data.UpdatePlayer(game.player, [](PlayerRecord& p) { p.OnLine = 0; });
  HandOver(game.session, "SLEDIT");
}

}  // namespace starlane
