/*
 * Checks the chance events and limits of a move by reseeding the random generator and comparing
 * each rule's result with what the same seed must give. The generator is shared state, so a test
 * that predicts a draw seeds it again right before each call. The patrol and mine rules are
 * checked without a seed, by tables of cases on both sides of their limits.
 */
#include "game/move_rules.h"

#include <gtest/gtest.h>

#include "gamedb/random.h"

namespace starlane {
namespace {

TEST(MoveRules, MeteorsNeedMoreThanTenTurnsAndADrawOf250) {
  for (int turns : {0, 5, 10}) {
    SeedRandom(1);
    EXPECT_EQ(MeteorLoss(turns), 0) << turns;
    // With seed 1 set again, `first` is the reference: had MeteorLoss drawn a number, the next
    // fraction would be the second one.
    SeedRandom(1);
    const double first = RandomFraction();
    SeedRandom(1);
    MeteorLoss(turns);
    EXPECT_EQ(RandomFraction(), first) << "no draw is made with " << turns << " turns";
  }
  int hits = 0;
  for (std::uint64_t seed = 1; seed <= 5000; ++seed) {
    SeedRandom(seed);
    // Repeats the rule's own draw, so the loss is known for each seed: on a hit 19 turns lose 1,
    // 20 lose 2 and 250 lose 25.
    const bool hit = static_cast<int>(RandomFraction() * 500) + 1 == 250;
    for (int turns : {11, 19, 20, 250}) {
      SeedRandom(seed);
      EXPECT_EQ(MeteorLoss(turns), hit ? turns / 10 : 0) << seed << " " << turns;
    }
    hits += hit;
  }
  // Without a hit among the seeds the loop would have tested only the zero case.
  EXPECT_GT(hits, 0);
  SeedRandom(1);
}

TEST(MoveRules, WormHolesLandBeyondSector100) {
  int holes = 0;
  for (std::uint64_t seed = 1; seed <= 20000; ++seed) {
    SeedRandom(seed);
    const int to = WormHoleDestination(1000);
    if (to == 0) continue;
    ++holes;
    EXPECT_GE(to, 101);
    EXPECT_LE(to, 1000);
  }
  EXPECT_GT(holes, 10);
  for (std::uint64_t seed = 1; seed <= 5000; ++seed) {
    SeedRandom(seed);
    EXPECT_EQ(WormHoleDestination(100), 0) << "a galaxy without sectors beyond 100";
  }
}

TEST(MoveRules, UnionPatrolAtTwiceAndOneMore) {
  struct {
    int from, to, fighters;
    bool refused;
  } cases[] = {
      {8, 7, 60, false},   {8, 7, 61, true},    {100, 1, 61, true},
      {3, 4, 5000, false}, {7, 8, 5000, false}, {8, 9, 5000, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UnionRefuses(c.from, c.to, c.fighters, 30), c.refused) << c.from << "->" << c.to;
}

TEST(MoveRules, MinesDestroySmallShipsAndCostLargeOnesHolds) {
  struct {
    int holds;
    bool destroyed;
    // Fractions are dropped: 11 x 0.3 = 3.3 costs 3 holds, 33 x 0.3 = 9.9 costs 9.
    int lost;
  } cases[] = {{1, true, 0}, {10, true, 0}, {11, false, 3}, {20, false, 6}, {33, false, 9}, {250, false, 75}};
  for (const auto& c : cases) {
    const MineDamage d = MineDamageTo(c.holds);
    EXPECT_EQ(d.destroyed, c.destroyed) << c.holds;
    EXPECT_EQ(d.holdsLost, c.lost) << c.holds;
  }
}

TEST(MoveRules, MinesSpareTheirLayerAndTheTeam) {
  struct {
    int mine, player, team;
    bool spared;
  } cases[] = {
      {0, 5, 0, true},     {5, 5, 0, true},     {6, 5, 0, false}, {1003, 5, 3, true},
      {1003, 5, 4, false}, {1003, 5, 0, false}, {6, 5, 3, false},  // a team mate's own mine
      {1000, 5, 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(MineSpares(c.mine, c.player, c.team), c.spared) << c.mine << " " << c.player;
}

}  // namespace
}  // namespace starlane
