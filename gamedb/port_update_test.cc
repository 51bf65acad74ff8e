#include <gtest/gtest.h>

#include "gamedb/port_update.h"
#include "gamedb/testing.h"

namespace starlane {
namespace {

class PortUpdateTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), 2);

  void SetPort(int day, int minute, int ore, int fraction, int prodOre) {
    data.UpdatePort(1, [&](PortRecord& p) {
      p.Class = 1;
      p.UpdateDay = static_cast<std::int16_t>(day);
      p.UpdateMinute = static_cast<std::int16_t>(minute);
      p.Ore = static_cast<std::int16_t>(ore);
      p.OreFraction = static_cast<std::int16_t>(fraction);
      p.ProdOre = static_cast<std::int16_t>(prodOre);
      p.MaxChangeOre = 50;
      p.ProdOrganics = 0;
      p.Organics = 7;
      p.MaxChangeOrganics = -40;
    });
  }
};

TEST_F(PortUpdateTest, ThirtyDaysGrowTenDaysCapped) {
  SetPort(100, 0, 5, 0, 20);
  PortState s = UpdatePort(data, 1, 130, 0);
  EXPECT_EQ(s.record.Ore, 200);  // 5 + 10 * 20 capped at 10 days of production
  EXPECT_EQ(s.record.UpdateDay, 130);
  PortRecord stored = data.GetPort(1);
  EXPECT_EQ(stored.Ore, 200);
  EXPECT_EQ(stored.OreFraction, 0);
}

TEST_F(PortUpdateTest, FractionsAndPartialDaysRound) {
  SetPort(100, 720, 12, 5000, 10);            // 12.5 units, updated at noon
  PortState s = UpdatePort(data, 1, 101, 0);  // half a day later: rounds to 1 day
  EXPECT_EQ(s.record.Ore, 13 + 10);
  EXPECT_EQ(s.record.UpdateDay, 101);  // the stamp moves by the day credited
  EXPECT_EQ(s.record.UpdateMinute, 720);
}

// Updates eight hours apart credit less than a day each, yet three days of
// them add three days of production.
TEST_F(PortUpdateTest, FrequentUpdatesStillGrow) {
  SetPort(100, 0, 5, 0, 20);
  for (int hours = 8; hours <= 72; hours += 8) UpdatePort(data, 1, 100 + hours / 24, hours % 24 * 60);
  const PortRecord r = data.GetPort(1);
  EXPECT_EQ(r.Ore, 5 + 3 * 20);
  EXPECT_EQ(r.UpdateDay, 103);
  EXPECT_EQ(r.UpdateMinute, 0);
}

TEST_F(PortUpdateTest, FutureUpdateGrowsNothing) {
  SetPort(200, 0, 40, 0, 10);
  EXPECT_EQ(UpdatePort(data, 1, 190, 0).record.Ore, 40);
}

TEST_F(PortUpdateTest, NoProductionMeansNotTraded) {
  SetPort(100, 0, 5, 0, 20);
  PortState s = UpdatePort(data, 1, 101, 0);
  EXPECT_FALSE(s.goods[1].Traded());
  EXPECT_EQ(s.goods[1].price, 0);
  EXPECT_TRUE(s.goods[0].PortSells());
}

TEST_F(PortUpdateTest, ClassZeroIsLeftAlone) {
  SetPort(100, 0, 5, 0, 20);
  data.UpdatePort(1, [](PortRecord& p) { p.Class = 0; });
  EXPECT_EQ(UpdatePort(data, 1, 130, 0).record.Ore, 5);
}

TEST(PortPrice, FollowsStockAndMaxChange) {
  EXPECT_EQ(CommodityPrice(10, 1000, 100, 50), 5);  // full stock of a selling port
  EXPECT_EQ(CommodityPrice(10, 0, 100, 50), 10);
  EXPECT_EQ(CommodityPrice(35, 1000, 100, -50), 53);  // a buying port that wants a lot: 35 * 1.5 + 0.5
  EXPECT_EQ(CommodityPrice(20, 10, 0, 50), 0);
}

TEST(PlanetUpdate, GrowsAndCaps) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), 2);
  data.UpdatePlanet(3, [](PlanetRecord& p) {
    p.UpdateDay = 10;
    p.ProdOre = 2;
    p.Ore = 1;
    p.ProdEquipment = 1;
    p.Equipment = 30;  // above the cap already
  });
  PlanetRecord r = UpdatePlanet(data, 3, 13, 0);
  EXPECT_EQ(r.Ore, 7);
  EXPECT_EQ(r.Equipment, 10);
  EXPECT_EQ(UpdatePlanet(data, 3, 5, 0).Ore, 7);  // a negative age grows nothing
}

}  // namespace
}  // namespace starlane
