/*
 * Decides a ship fight by random draws and works out what the loser yields, without touching any
 * player record. The caller fills in both sides' fighters, runs the fight, then uses the hold
 * count to draw the salvaged holds.
 */
#include "game/attack_rules.h"

#include <algorithm>
#include <cmath>

#include "gamedb/random.h"

namespace starlane {

void RunShipFight(ShipFight& fight, bool attackerHasTeam, bool targetHasTeam) {
  while (fight.lost < fight.committed && fight.killed < fight.defenders) {
    bool attackerLoses = false;
    if (!attackerHasTeam && targetHasTeam) {
      // Draws run from 1 to 10, so 7 to 10 cost the attacker a fighter: four exchanges in ten.
      attackerLoses = RandomNumber(10) > 6;
    } else if (attackerHasTeam && !targetHasTeam) {
      attackerLoses = RandomNumber(10) <= 6;
    } else {
      attackerLoses = RandomNumber(2) == 1;
    }
    if (attackerLoses) {
      ++fight.lost;
    } else {
      ++fight.killed;
    }
  }
}

std::int64_t SalvageCredits(std::int32_t bankCredits, std::int32_t credits) {
  const std::int64_t total = static_cast<std::int64_t>(bankCredits) + credits;
  return std::max<std::int64_t>(0, std::llround(static_cast<double>(total) * 0.3));
}

int SalvageHoldCount(int victimHolds, int winnerHolds, int maxHolds) {
  const int count = std::max(victimHolds, 0) / 4 + 1;
  return std::min(count, maxHolds - winnerHolds);
}

SalvagedHolds DrawSalvagedHolds(int count, int holds, int ore, int organics, int equipment) {
  SalvagedHolds drawn;
  for (int i = 0; i < count; ++i) {
    // Numbers the holds left from 0, ore first. With 4 holds, 1 of ore and 2 of organics, 0 is
    // ore, 1 and 2 organics, 3 empty.
    const int r = RandomNumber(holds) - 1;
    if (r < ore) {
      --ore;
      ++drawn.ore;
    } else if (r < ore + organics) {
      --organics;
      ++drawn.organics;
    } else if (r < ore + organics + equipment) {
      --equipment;
      ++drawn.equipment;
    } else {
      ++drawn.empty;
    }
    --holds;
  }
  return drawn;
}

}  // namespace starlane
