// Quit (command Q): a ship with a cloaking device is cloaked as it leaves.
#include "game/commands.h"
#include "gamedb/text.h"

namespace starlane {

void QuitCommand(Game& game) {
  DoorSession& session = game.session;
  const ScreenCodes& screen = game.Screen();
  SendLine(session, screen.Row20 + "[Quit]", 7);
  // Judged by the first letter: "no" keeps the player in the game.
  if (FirstLetter(InputLine(session, screen.Row21 + "Are you sure ([Y]/N)? ").text) == 'N') return;
  if (game.data.GetPlayer(game.player).CloakDays < 0) {
    SendLine(session, screen.Row20 + "Cloaking Your Ship!");
    game.data.UpdatePlayer(game.player, [](PlayerRecord& p) { p.Cloaked = -1; });
  }
  ReturnToBBS(session);
}

}  // namespace starlane
