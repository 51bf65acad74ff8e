// The loss of the player's ship: the death is recorded and the caller is
// logged off; the next log-on gives a new ship.
#include "game/commands.h"
#include "gamedb/players.h"

namespace starlane {

void ShipDestroyed(Game& game) {
  DoorSession& s = game.session;
  const ScreenCodes& rows = game.Screen();
  std::string text = "Your ship has been destroyed";
  if (game.killedByMine) text += " by a sector mine!";
  // On the ANSI screen each line gets a row of its own, below the reason.
  SendLine(s, rows.Row22 + text, 1);
  if (!game.AnsiOn()) SendLine(s, "");
  SendLine(s, rows.Row23 + "You will start over with a new ship.");
  // A ship lost to its own retreat counts as killed by its pilot.
  RecordDeath(game.files, game.data, game.player, game.killedByMine ? kSectorMine : game.player);
  ReturnToBBS(s);
}

}  // namespace starlane
