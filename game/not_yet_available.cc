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

void AttackShipCommand(Game& game) { NotYetAvailable(game); }
void BankCommand(Game& game) { NotYetAvailable(game); }
void ComputerCommand(Game& game) { NotYetAvailable(game); }
void GambleCommand(Game& game) { NotYetAvailable(game); }
void PlanetCommand(Game& game) { NotYetAvailable(game); }
void ProbeCommand(Game& game) { NotYetAvailable(game); }
void MineCommand(Game& game) { NotYetAvailable(game); }
void TeamCommand(Game& game) { NotYetAvailable(game); }
void AttackNotice(Game&) {}  // ship attacks between players are not built yet: no notices
// Movement, combat, ports and reports (until they land).
void MoveCommand(Game& game) { NotYetAvailable(game); }
void FightersCommand(Game& game) { NotYetAvailable(game); }
void PortCommand(Game& game) { NotYetAvailable(game); }
void CloakCommand(Game& game) { NotYetAvailable(game); }
void ShowPlayerInfo(Game& game) { NotYetAvailable(game); }
// Until combat lands, hostile fighters do not stop the player and the Cabal
// headquarters holds no reward: the sector-entry check goes on to the command loop.
void AttackPrompt(Game&) {}
void CabalDefeated(Game&) {}

}  // namespace starlane
