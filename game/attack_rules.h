// The chance-driven rules of a fight between two ships and of the salvage
// from a destroyed one. Every draw comes from the one generator
// (gamedb/random.h), so a fixed seed replays a fight exactly.
#pragma once

#include <cstdint>

namespace starlane {

// `committed` of the attacker's fighters against all the target's `defenders`.
struct ShipFight {
  int committed = 0;  // U
  int defenders = 0;  // G
  int lost = 0;       // L: the attacker's losses
  int killed = 0;     // K: the target's losses
};

// Exchanges of one fighter each until the attacker has lost all it committed
// or the target all it had. A side without a team wins six exchanges in ten
// against a side with one; otherwise each exchange is a coin toss.
void RunShipFight(ShipFight& fight, bool attackerHasTeam, bool targetHasTeam);

// 30 % of the destroyed ship's bank and on-board credits, rounded; summed in
// 64 bits, never negative.
std::int64_t SalvageCredits(std::int32_t bankCredits, std::int32_t credits);

// The cargo holds salvaged: a quarter of the destroyed ship's holds plus one,
// as far as the winner's holds stay within `maxHolds`; 0 or less means none.
int SalvageHoldCount(int victimHolds, int winnerHolds, int maxHolds);

struct SalvagedHolds {
  int empty = 0;
  int ore = 0;
  int organics = 0;
  int equipment = 0;
};

// Draws `count` holds one by one from a cargo of `holds` holds, of which
// `ore`, `organics` and `equipment` are filled: each drawn hold is one of the
// holds left, at random.
SalvagedHolds DrawSalvagedHolds(int count, int holds, int ore, int organics, int equipment);

}  // namespace starlane
