/*
 * Checks the fight and retreat rules in two ways. Rules that draw nothing get tables of states
 * with expected answers, chosen around the limits. Rules that draw are compared with replays
 * written out here: a replay seeds the shared generator and works out the outcome, then the test
 * seeds it again with the same number and calls the real function. Both must take the same draws
 * in the same order, so a change to the draws on one side has to be made on the other.
 */
#include "game/fight_rules.h"

#include <gtest/gtest.h>

#include "gamedb/random.h"

namespace starlane {
namespace {

// The limit applies to the fighters still left, not to the starting numbers: 500 defenders less
// 399 leave 101 and a step of 25, less 400 leave 100 and a step of 1.
TEST(FightRules, StepSizeIs25OnlyWhileBothSidesExceed100) {
  struct {
    int committed, lost, defenders, killed, step;
  } cases[] = {
      {200, 0, 10, 0, 1},   {101, 0, 101, 0, 25},    {101, 1, 101, 0, 1},
      {1000, 0, 100, 0, 1}, {1000, 0, 500, 399, 25}, {1000, 0, 500, 400, 1},
  };
  for (const auto& c : cases) {
    // The table puts losses beside their own side, while Fight takes both strengths first and then
    // both losses, so the values are reordered here.
    Fight f{c.committed, c.committed, c.defenders, c.lost, c.killed, false};
    EXPECT_EQ(FightStepSize(f), c.step) << c.committed << "-" << c.lost << " vs " << c.defenders << "-" << c.killed;
  }
}

TEST(FightRules, SurrenderNeedsMoreThanTenToOneAndRoomAboard) {
  struct {
    int ship, committed, lost, defenders, killed;
    bool offered, due;
  } cases[] = {
      {200, 200, 0, 10, 0, false, true},       // 20 to 1 at once
      {200, 200, 0, 20, 0, false, false},      // exactly 10 to 1
      {200, 200, 0, 20, 1, false, true},       // 200 / 19
      {200, 200, 0, 10, 0, true, false},       // made once per fight
      {25000, 25000, 0, 10, 0, false, false},  // 25,010 would be aboard
      {24990, 24990, 0, 10, 0, false, true},   // exactly 25,000
      {24995, 10000, 0, 10, 5, false, true},   // 24,995 - 5 + 10 = 25,000
      {200, 200, 200, 10, 0, false, false},    // the fight is over
  };
  for (const auto& c : cases) {
    Fight f{c.ship, c.committed, c.defenders, c.lost, c.killed, c.offered};
    EXPECT_EQ(SurrenderDue(f), c.due) << c.ship << " " << c.committed << " " << c.defenders << " " << c.killed;
  }
}

TEST(FightRules, SurrenderOfTheLastTenAddsThemToTheSurvivors) {
  Fight f{200, 200, 10, 40, 0, false};  // 160 left aboard
  EXPECT_EQ(FightersAfterSurrender(f), 170);
}

TEST(FightRules, ExchangeChanceIs019AtTheCabalHomeAnd049Elsewhere) {
  EXPECT_DOUBLE_EQ(ExchangeWinChance(true), 0.19);
  EXPECT_DOUBLE_EQ(ExchangeWinChance(false), 0.49);
  struct {
    double draw, chance;
    bool shipLoses;
  } cases[] = {
      {0.19, 0.19, false}, {0.1901, 0.19, true}, {0.49, 0.49, false}, {0.4901, 0.49, true}, {0.0, 0.49, false}};
  for (const auto& c : cases) {
    // 300 a side keeps the step at 25, so one exchange must move exactly one of the two counts by
    // 25. A draw equal to the chance goes to the ship.
    Fight f{300, 300, 300, 0, 0, false};
    Exchange(f, c.draw, c.chance);
    EXPECT_EQ(f.lost, c.shipLoses ? 25 : 0) << c.draw;
    EXPECT_EQ(f.killed, c.shipLoses ? 0 : 25) << c.draw;
  }
}

// The fight replayed from the same seed by hand, exchange by exchange.
Fight ReplayWithoutSurrender(std::uint64_t seed, Fight f, double chance) {
  SeedRandom(seed);
  while (f.lost < f.committed && f.killed < f.defenders) {
    // Worked out anew for each exchange. A step of 25 needs at least 101 left and so leaves 76 or
    // more; single steps then bring a side exactly to its end.
    const bool large = f.committed - f.lost > 100 && f.defenders - f.killed > 100;
    const int step = large ? 25 : 1;
    if (RandomFraction() > chance) {
      f.lost += step;
    } else {
      f.killed += step;
    }
  }
  return f;
}

TEST(FightRules, ExchangesFromAFixedSeedFollowTheDraws) {
  // The call counts as already made in each start; otherwise RunExchanges could stop for it
  // halfway, which the replay does not do.
  const Fight starts[] = {{500, 500, 400, 0, 0, true}, {30, 30, 40, 0, 0, true}, {5000, 3000, 2000, 0, 0, true}};
  for (const Fight& start : starts) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      for (double chance : {0.19, 0.49}) {
        const Fight expected = ReplayWithoutSurrender(seed, start, chance);
        SeedRandom(seed);
        Fight f = start;
        ASSERT_TRUE(RunExchanges(f, chance));
        EXPECT_EQ(f.lost, expected.lost) << seed;
        EXPECT_EQ(f.killed, expected.killed) << seed;
        EXPECT_TRUE(f.lost <= f.committed && f.killed <= f.defenders) << "never more than committed";
        EXPECT_TRUE(f.lost == f.committed || f.killed == f.defenders);
      }
    }
  }
}

TEST(FightRules, ExchangesStopForTheSurrenderCallAndGoOnAfterIt) {
  Fight f{200, 200, 10, 0, 0, false};
  SeedRandom(7);
  EXPECT_FALSE(RunExchanges(f, 0.49));
  EXPECT_EQ(f.lost + f.killed, 0) << "the call comes before the first exchange";
  f.surrenderOffered = true;  // declined
  EXPECT_TRUE(RunExchanges(f, 0.49));
  // With ten defenders the step is 1, so the ship would have to lose 200 exchanges before winning
  // ten to lose this fight.
  EXPECT_EQ(f.killed, 10);
  EXPECT_LT(f.lost, 200);
}

// Retreat draws replayed by hand.
Retreat ReplayRetreat(std::uint64_t seed, int ship, int defenders, bool cabal) {
  SeedRandom(seed);
  Retreat r;
  r.fightersLeft = ship;
  if (ship < 1) {
    r.destroyed = RandomFraction() <= 0.5;
    if (r.destroyed) return r;
  } else if (RandomFraction() > 0.66) {
    // The counter-attack is bounded by the difference in strength and by the defenders: 100
    // against 30 differ by 70, cut to 30. Equal sides give 0, so the loss is not even drawn.
    int d = defenders > ship ? defenders - ship : ship - defenders;
    if (d > defenders) d = defenders;
    if (d > 0) {
      r.counterAttacked = true;
      // Adding 1 makes the loss at least one. With 10 against 50, d is 40; a draw of 0.5 gives 21,
      // cut to the 10 aboard, and the emptied ship then faces the coin toss.
      int loss = static_cast<int>(RandomFraction() * d) + 1;
      if (loss > ship) loss = ship;
      r.loss = loss;
      r.fightersLeft = ship - loss;
      if (r.fightersLeft == 0) {
        r.destroyed = RandomFraction() <= 0.5;
        if (r.destroyed) return r;
      }
    }
  }
  // Drawn only when Cabal defenders outnumber what is left aboard, so 40 against 40 never ends in
  // capture.
  if (r.fightersLeft < defenders && cabal) r.captured = RandomFraction() > 0.6;
  return r;
}

TEST(FightRules, RetreatOutcomesFollowTheDrawsAndReachEveryBranch) {
  struct {
    int ship, defenders;
    bool cabal;
  } cases[] = {{0, 50, false}, {0, 50, true}, {10, 50, true}, {1, 3, false}, {40, 40, true}, {100, 30, false}};
  int escapes = 0, deaths = 0, counters = 0, captures = 0;
  for (const auto& c : cases) {
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
      const Retreat expected = ReplayRetreat(seed, c.ship, c.defenders, c.cabal);
      SeedRandom(seed);
      const Retreat r = ResolveRetreat(c.ship, c.defenders, c.cabal);
      ASSERT_EQ(r.destroyed, expected.destroyed) << seed;
      ASSERT_EQ(r.counterAttacked, expected.counterAttacked) << seed;
      ASSERT_EQ(r.loss, expected.loss) << seed;
      ASSERT_EQ(r.fightersLeft, expected.fightersLeft) << seed;
      ASSERT_EQ(r.captured, expected.captured) << seed;
      EXPECT_LE(r.loss, c.ship);
      if (c.ship == 0) {
        EXPECT_FALSE(r.counterAttacked);
      }
      if (c.ship == c.defenders) {
        EXPECT_FALSE(r.counterAttacked) << "no difference, no counter-attack";
      }
      if (!c.cabal) {
        EXPECT_FALSE(r.captured);
      }
      // The tallies show that the cases and seeds reach each outcome; without them the comparisons
      // could pass with a branch never taken.
      escapes += !r.destroyed;
      deaths += r.destroyed;
      counters += r.counterAttacked;
      captures += r.captured;
    }
  }
  EXPECT_GT(escapes, 0);
  EXPECT_GT(deaths, 0);
  EXPECT_GT(counters, 0);
  EXPECT_GT(captures, 0);
}

TEST(FightRules, RetreatWithoutFightersIsACoinToss) {
  int deaths = 0;
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    SeedRandom(seed);
    deaths += ResolveRetreat(0, 1000, true).destroyed;
  }
  // About 200 deaths are expected with a standard deviation of 10, so the bounds lie five
  // deviations out.
  EXPECT_GT(deaths, 150);
  EXPECT_LT(deaths, 250);
}

}  // namespace
}  // namespace starlane
