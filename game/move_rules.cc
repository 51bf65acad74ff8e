/*
 * Integer rules for a move; only the meteor and worm hole rules consume random draws, so their
 * order of tests shapes the sequence.
 */
#include "game/move_rules.h"

#include "gamedb/random.h"
#include "gamedb/records.h"

namespace starlane {

int MeteorLoss(int turns) {
  if (turns <= 10) return 0;
  if (RandomNumber(500) != 250) return 0;
  return turns / 10;
}

int WormHoleDestination(int sectors) {
  if (RandomNumber(700) != 350) return 0;
  if (sectors <= kWormHoleFloor) return 0;
  // With 1000 sectors the draw is 1 .. 900, giving 101 .. 1000.
  return kWormHoleFloor + RandomNumber(sectors - kWormHoleFloor);
}

bool UnionRefuses(int from, int to, int fighters, int initialFighters) {
  return to <= kUnionSectors && from > kUnionSectors && fighters > 2 * initialFighters;
}

MineDamage MineDamageTo(int holds) {
  if (holds <= 10) return {true, 0};
  return {false, holds * 3 / 10};
}

bool MineSpares(int mine, int player, int team) {
  if (mine <= 0 || mine == player) return true;
  // Strictly above the base, so mine 1000 never matches team 0.
  return mine > kTeamMineBase && mine - kTeamMineBase == team;
}

}  // namespace starlane
