// The loss of the player's ship: the death is recorded and the caller is
// logged off; the next log-on gives a new ship.
#include "game/commands.h"
#include "gamedb/players.h"

namespace starlane {

void ShipDestroyed(Game& game) {
  DoorSession& s = game.session;
  std::string text = "Your ship has been destroyed";
  if (game.killedByMine) text += " by a sector mine!";
  SendLine(s, text, 1);
  SendLine(s, "");
  SendLine(s, "You will start over with a new ship.");
  // A ship lost to its own retreat counts as killed by its pilot.
  RecordDeath(game.files, game.data, game.player, game.killedByMine ? kSectorMine : game.player);
  RebuildLocations(game);
  ReturnToBBS(s);
}

}  // namespace starlane
