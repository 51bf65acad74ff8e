/*
 * Decides fights and retreats on plain numbers and random draws, leaving records and messages to
 * the caller. RunExchanges asks SurrenderDue before each Exchange, so a call comes before a draw
 * is spent. The order and number of draws are part of the rules: another order can give another
 * result from the same seed.
 */
#include "game/fight_rules.h"

#include <algorithm>
#include <cstdlib>

#include "gamedb/random.h"

namespace starlane {

int FightStepSize(const Fight& fight) {
  // From 101 left a step of 25 leaves 76, so neither side can lose more than it has.
  const bool large = fight.committed - fight.lost > 100 && fight.defenders - fight.killed > 100;
  return large ? 25 : 1;
}

bool SurrenderDue(const Fight& fight) {
  if (fight.surrenderOffered || fight.Over()) return false;
  // Over() was tested above, so the divisor is at least 1.
  const double ratio = static_cast<double>(fight.committed - fight.lost) / (fight.defenders - fight.killed);
  return ratio > 10 && FightersAfterSurrender(fight) <= kMaxFighters;
}

double ExchangeWinChance(bool cabalHome) { return cabalHome ? 0.19 : 0.49; }

void Exchange(Fight& fight, double draw, double chance) {
  const int step = FightStepSize(fight);
  if (draw > chance) {
    fight.lost += step;
  } else {
    fight.killed += step;
  }
}

bool RunExchanges(Fight& fight, double chance) {
  while (!fight.Over()) {
    if (SurrenderDue(fight)) return false;
    Exchange(fight, RandomFraction(), chance);
  }
  return true;
}

int FightersAfterSurrender(const Fight& fight) {
  return fight.shipFighters - fight.lost - fight.killed + fight.defenders;
}

namespace {

// A ship with nothing to fight with gets away on a coin toss.
void CoinTossEscape(Retreat& r) { r.destroyed = !(RandomFraction() > 0.5); }

}  // namespace

Retreat ResolveRetreat(int shipFighters, int defenders, bool cabalFighters) {
  Retreat r;
  r.fightersLeft = shipFighters;
  if (shipFighters < 1) {
    CoinTossEscape(r);
    if (r.destroyed) return r;
  } else if (RandomFraction() > 0.66) {
    // 10 against 50 gives 40; 100 against 30 gives 30; equal forces give 0 and no counter-attack.
    const int d = std::min(std::abs(defenders - shipFighters), defenders);
    if (d > 0) {
      r.counterAttacked = true;
      r.loss = std::min(RandomNumber(d), shipFighters);
      r.fightersLeft = shipFighters - r.loss;
      if (r.fightersLeft == 0) {
        CoinTossEscape(r);
        if (r.destroyed) return r;
      }
    }
  }
  r.captured = r.fightersLeft < defenders && cabalFighters && RandomFraction() > 0.6;
  return r;
}

}  // namespace starlane
