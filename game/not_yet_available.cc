// Commands whose part of the game is not built yet. Each answers
// "Not yet available." and changes nothing; an entry goes as its command lands.
#include "game/commands.h"

namespace starlane {
namespace {

void NotYetAvailable(Game& game) {
  SendLine(game.session, "Not yet available.");
  game.redisplay = false;
}

}  // namespace

void BankCommand(Game& game) { NotYetAvailable(game); }
void ComputerCommand(Game& game) { NotYetAvailable(game); }
void GambleCommand(Game& game) { NotYetAvailable(game); }
void ProbeCommand(Game& game) { NotYetAvailable(game); }
void MineCommand(Game& game) { NotYetAvailable(game); }
}  // namespace starlane
