/*
 * Checks the haggle arithmetic against worked numbers, one group for each rule. Two sample ports,
 * one selling and one buying, supply fresh values, so a price moved by one judgement does not
 * reach the next case. The random bid count is checked by replaying the same seed through
 * RandomFraction.
 */
#include "game/haggle_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "gamedb/random.h"

namespace starlane {
namespace {

// A port selling 10 units of ore at 8 credits, K = 40.
Haggle Selling() { return Haggle{true, 8, 40, 10, 1000}; }
// A port buying 10 units of organics at 24 credits, K = -30.
Haggle Buying() { return Haggle{false, 24, -30, 10, 1000}; }

// The samples round both ways, 83.2 down to 83 and 232.8 up to 233. With a growing step the limit
// closes in on the price: the seller's rises from 67 to 74, the buyer's falls from 269 to 250.
TEST(HaggleRules, AskingPriceAndLimits) {
  EXPECT_EQ(AskingPrice(Selling()), 83);   // 8 x 1.04 x 10 = 83.2
  EXPECT_EQ(AskingPrice(Buying()), 233);   // 24 x 0.97 x 10 = 232.8
  EXPECT_EQ(PortLimit(Selling(), 1), 67);  // 8 x (1 - 40/250) x 10 = 67.2
  EXPECT_EQ(PortLimit(Selling(), 2), 74);  // 8 x 0.92 x 10 = 73.6
  EXPECT_EQ(PortLimit(Buying(), 1), 269);  // 24 x 1.12 x 10 = 268.8
  EXPECT_EQ(PortLimit(Buying(), 3), 250);  // 24 x 1.04 x 10 = 249.6
}

TEST(HaggleRules, OffersAreJudgedInOrder) {
  // Cases sit in pairs on either side of a boundary, so a changed comparison such as < to <= fails
  // one of them. An offer of 70 at step 2 fails against the limit of 74, though step 1 would have
  // countered it at 67.
  struct {
    const char* name;
    Haggle haggle;
    double offer;
    int step;
    OfferVerdict verdict;
    double efficiency;
  } cases[] = {
      {"buy at the price", Selling(), 80, 1, OfferVerdict::kDeal, 1.0},
      {"buy above the price", Selling(), 100, 1, OfferVerdict::kDeal, 0.8},
      {"exactly a tenth counts", Selling(), 8, 1, OfferVerdict::kFail, 0},
      {"below a tenth is funny", Selling(), 7.99, 1, OfferVerdict::kFunny, 0},
      {"ten times counts", Buying(), 2400, 1, OfferVerdict::kFail, 0},
      {"above ten times is funny", Buying(), 2400.5, 1, OfferVerdict::kFunny, 0},
      {"more than the credits", Haggle{true, 8, 40, 10, 70}, 75, 1, OfferVerdict::kTooPoor, 0},
      {"funny before poor", Haggle{true, 8, 40, 10, 70}, 900, 1, OfferVerdict::kFunny, 0},
      {"sell at the price", Buying(), 240, 1, OfferVerdict::kDeal, 1.0},
      {"sell below the price", Buying(), 120, 1, OfferVerdict::kDeal, 0.5},
      {"buy at the limit", Selling(), 67, 1, OfferVerdict::kCounter, 0},
      {"buy below the limit", Selling(), 66, 1, OfferVerdict::kFail, 0},
      {"buy below a later limit", Selling(), 70, 2, OfferVerdict::kFail, 0},
      {"sell at the limit", Buying(), 269, 1, OfferVerdict::kCounter, 0},
      {"sell above the limit", Buying(), 270, 1, OfferVerdict::kFail, 0},
  };
  // Taken by non-const reference because JudgeOffer may write the new price into the case's own
  // haggle.
  for (auto& c : cases) {
    double efficiency = 0;
    EXPECT_EQ(JudgeOffer(c.haggle, c.offer, c.step, &efficiency), c.verdict) << c.name;
    // Only a deal sets the efficiency; the 0 in the other rows is a filler and is not compared.
    if (c.verdict == OfferVerdict::kDeal) {
      EXPECT_NEAR(efficiency, c.efficiency, 1e-6) << c.name;
    }
  }
}

TEST(HaggleRules, ThePortGivesGroundTowardsTheOffer) {
  Haggle h = Selling();
  double efficiency = 0;
  // The offer must be a counter before the price is worth checking: 70 lies between the limit of
  // 67 and the value of 80.
  ASSERT_EQ(JudgeOffer(h, 70, 1, &efficiency), OfferVerdict::kCounter);
  EXPECT_DOUBLE_EQ(h.price, 0.7 * 8 + 0.3 * 7);  // 7.7
  EXPECT_EQ(AskingPrice(h), 80);                 // 7.7 x 1.04 x 10 = 80.08
  Haggle b = Buying();
  // 260 for 10 units is 26 each, above the price of 24 but under the limit of 269, so the buying
  // port moves up to 16.8 + 7.8 = 24.6.
  ASSERT_EQ(JudgeOffer(b, 260, 1, &efficiency), OfferVerdict::kCounter);
  EXPECT_DOUBLE_EQ(b.price, 0.7 * 24 + 0.3 * 26);
}

TEST(HaggleRules, ThePortMakesTwoToFourOffers) {
  std::set<int> seen;
  for (std::uint64_t seed = 1; seed <= 100; ++seed) {
    SeedRandom(seed);
    // Seeding again before each draw makes both read the same random value. A fraction of 0.5
    // gives 1.5, cut to 1, and so a count of 3.
    const int expected = static_cast<int>(RandomFraction() * 3) + 2;
    SeedRandom(seed);
    const int count = DrawBidCount();
    EXPECT_EQ(count, expected) << seed;
    seen.insert(count);
  }
  // The hundred seeds together must reach each of the three counts, so a draw stuck on one value
  // fails here.
  EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
}

TEST(HaggleRules, EfficiencyTextKeepsSixCharacters) {
  struct {
    double efficiency;
    const char* text;
  } cases[] = {{1.0, " 100%"}, {0.5, " 50%"}, {0.9712345, " 97.12%"}, {0.123, " 12.3%"}, {0.8, " 80%"}};
  // 0.9712345 gives " 97.12345" and keeps six characters with the blank, while shorter numbers are
  // not padded.
  for (const auto& c : cases) EXPECT_EQ(EfficiencyText(c.efficiency), c.text) << c.efficiency;
}

}  // namespace
}  // namespace starlane
