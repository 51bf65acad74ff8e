// The day's sales, in process: a sale is announced exactly when its fraction
// lies in the announced band, with the percentage cut from the fraction.
#include "game/play_fixture.h"

namespace starlane::testing {
namespace {

class DaySalesTest : public PlayTest {};

TEST_F(DaySalesTest, AnnouncedOnlyWithinTheirBands) {
  struct Sale {
    double Game::*fraction;
    double low;
    double high;
    std::string before;
    std::string after;
    int announced = 0;
  } sales[] = {
      {&Game::planetSale, 0.05, 0.4, "Special Clearance Sale! Galactic Products is making Planets for", "% off today!"},
      {&Game::holdSale, 0.05, 0.5, "BlackHole Storage Products is selling holds for", "% off! Today Only!"},
      {&Game::fighterSale, 0.05, 0.45, "Rockwell Intergalactic is selling fighters for ", "% off!"},
  };
  for (int seed = 1; seed <= 1500; ++seed) {
    SeedRandom(static_cast<std::uint64_t>(seed));
    // DaySales leaves a fraction as it is when its draw fails, so a sale from the seed before
    // would carry over. 0 lies below all three bands and so stands for no sale.
    game_->planetSale = game_->holdSale = game_->fighterSale = 0;
    ASSERT_TRUE(Run(DaySales));
    const std::string shown = Screen();
    for (Sale& sale : sales) {
      const double f = (*game_).*sale.fraction;
      const bool inBand = f >= sale.low && f <= sale.high;
      // The percentage is cut, not rounded: a fraction of 0.299 must read as 29.
      const std::string text = sale.before + NumberText(static_cast<int>(f * 100)) + sale.after;
      // Checked both ways, so a fraction outside its band must also leave its text unseen.
      EXPECT_EQ(Shows(shown, text), inBand) << "seed " << seed << " fraction " << f << "\n" << shown;
      sale.announced += inBand ? 1 : 0;
    }
  }
  // Without this the test would pass even if no seed ever led to an announcement.
  for (const Sale& sale : sales) EXPECT_GT(sale.announced, 0) << sale.before;
}

TEST_F(DaySalesTest, NoHoldSaleForFiftyHolds) {
  // 50 is the lowest count that fails the check for fewer than 50 holds.
  SetMe([](PlayerRecord& p) { p.Holds = 50; });
  for (int seed = 1; seed <= 300; ++seed) {
    SeedRandom(static_cast<std::uint64_t>(seed));
    ASSERT_TRUE(Run(DaySales));
    EXPECT_EQ(game_->holdSale, 0) << seed;
  }
}

}  // namespace
}  // namespace starlane::testing
