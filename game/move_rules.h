// The chance events and limits of a move along a warp.
#pragma once

namespace starlane {

constexpr int kUnionSectors = 7;     // sectors 1 .. 7 are the Union
constexpr int kWormHoleFloor = 100;  // worm holes never end in sectors 1 .. 100

// Turns lost to meteors on a ship with `turns` left: INT(turns x 0.1) when
// the draw of 1 .. 500 hits 250, only with more than 10 turns; else 0.
int MeteorLoss(int turns);

// Where a worm hole throws the ship, or 0 when none opens (a draw of 1 .. 700
// hitting 350). The landing sector is drawn from 101 .. `sectors`; a galaxy
// of 100 sectors or fewer has no worm holes.
int WormHoleDestination(int sectors);

// The Union patrol turns back a ship from outside with more than twice the
// starting fighters.
bool UnionRefuses(int from, int to, int fighters, int initialFighters);

// What a sector mine does to a ship: a ship of 10 holds or fewer is
// destroyed; a larger one loses INT(holds x 0.3) holds and all cargo.
struct MineDamage {
  bool destroyed = false;
  int holdsLost = 0;
};
MineDamage MineDamageTo(int holds);

// A mine spares the player who laid it and, as a team mine (1000 + team),
// the members of that team.
bool MineSpares(int mine, int player, int team);

}  // namespace starlane
