// K: switches the cloaking device on.
#include "game/commands.h"
#include "game/dialogue.h"

namespace starlane {

// A negative CloakDays means the ship owns a device, so zero or more is refused. A ship already
// cloaked returns without a message; otherwise Cloaked becomes -1, after the pause.
void CloakCommand(Game& game) {
  const PlayerRecord me = game.data.GetPlayer(game.player);
  if (me.CloakDays >= 0) {
    SendLine(game.session, game.Screen().Row21 + "You don't own a cloaking device!");
    dialogue::PauseWithAnsi(game);
    return;
  }
  if (me.Cloaked != 0) return;
  SendLine(game.session, game.Screen().Row21 + "Activating Cloaking device");
  dialogue::PauseWithAnsi(game);
  game.data.UpdatePlayer(game.player, [](PlayerRecord& r) { r.Cloaked = -1; });
}

}  // namespace starlane
