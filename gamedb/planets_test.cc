/*
 * Checks factory nights and payroll on records in memory, and bombing on a blank game in a
 * temporary directory. The factory tests use exact figures, as nothing there is drawn. Bombing and
 * defence fire are random, so their tests check limits, results that must agree with each other,
 * and averages over many draws. The bombing tests also read the stored planet and sector back, to
 * show that the returned result and the files match.
 */
#include <gtest/gtest.h>

#include "gamedb/planets.h"
#include "gamedb/random.h"
#include "gamedb/testing.h"

namespace starlane {
namespace {

// One row of the table: the factory before the night, then what must be left of its cash and
// stocks and how many fighters it made. The text in what is printed when a check fails.
struct NightCase {
  const char* what;
  int workers, salaries, cash, ore, organics, equipment, waiting;
  int cashAfter, oreAfter, organicsAfter, equipmentAfter, made;
};

TEST(FactoryNight, PaysThenMakesFighters) {
  // In the first two rows the payroll is 60 * 150 = 9000, leaving 1000 of 10000; the third holds
  // 8999, one short, and loses it all. The last row pays 200 * 500 = 100000, but only 100 of each
  // counts towards output: 100 + 100 + 75 = 275, which makes 300.
  const NightCase cases[] = {
      {"one stock empty: paid, nothing made", 60, 150, 10000, 30, 10, 0, 0, 1000, 30, 10, 0, 0},
      {"all stocks: 60 + 100 + 25 + 10 + 5 = 200", 60, 150, 10000, 30, 10, 5, 0, 1000, 5, 0, 0, 218},
      {"cash below the payroll is lost", 60, 150, 8999, 30, 10, 5, 0, 0, 30, 10, 5, 0},
      {"500 fighters waiting: paid, nothing made", 10, 10, 500, 30, 30, 30, 500, 400, 30, 30, 30, 0},
      {"no workers: nothing to pay, nothing made", 0, 150, 700, 30, 30, 30, 0, 700, 30, 30, 30, 0},
      {"negative workers pay nothing and make nothing", -5, 100, 700, 30, 30, 30, 0, 700, 30, 30, 30, 0},
      {"capped at 100 workers and 100 credits", 200, 500, 100000, 25, 25, 25, 499, 0, 0, 0, 0, 300},
  };
  for (const NightCase& c : cases) {
    PlanetRecord p;
    p.FactoryActive = 1;
    p.Workers = static_cast<std::int16_t>(c.workers);
    p.Salaries = static_cast<std::int16_t>(c.salaries);
    p.FactoryCash = c.cash;
    p.FactoryOre = static_cast<std::int16_t>(c.ore);
    p.FactoryOrganics = static_cast<std::int16_t>(c.organics);
    p.FactoryEquipment = static_cast<std::int16_t>(c.equipment);
    p.FactoryFighters = static_cast<std::int16_t>(c.waiting);
    EXPECT_EQ(RunFactoryNight(p), c.made) << c.what;
    EXPECT_EQ(p.FactoryCash, c.cashAfter) << c.what;
    EXPECT_EQ(p.FactoryOre, c.oreAfter) << c.what;
    EXPECT_EQ(p.FactoryOrganics, c.organicsAfter) << c.what;
    EXPECT_EQ(p.FactoryEquipment, c.equipmentAfter) << c.what;
    // New fighters are added to those already waiting, so the last row ends at 499 + 300 = 799,
    // above the limit of 500.
    EXPECT_EQ(p.FactoryFighters, c.waiting + c.made) << c.what;
  }
}

// FactoryActive is left at its default while workers, wages, cash and stocks would all allow a
// working night, so only that flag can stop it.
TEST(FactoryNight, PlanetWithoutFactoryIsLeftAlone) {
  PlanetRecord p;
  p.Workers = 10;
  p.Salaries = 10;
  p.FactoryCash = 50;
  p.FactoryOre = p.FactoryOrganics = p.FactoryEquipment = 30;
  EXPECT_EQ(RunFactoryNight(p), 0);
  EXPECT_EQ(p.FactoryCash, 50);
  EXPECT_EQ(p.FactoryOre, 30);
}

TEST(FactoryPayroll, IsWorkersTimesWagesBeyondSixteenBits) {
  PlanetRecord p;
  p.Workers = 200;
  p.Salaries = 500;
  EXPECT_EQ(FactoryPayroll(p), 100000);
  // The largest 16-bit factors give 1073676289, still within a signed 32-bit result.
  p.Workers = 32767;
  p.Salaries = 32767;
  EXPECT_EQ(FactoryPayroll(p), 32767 * 32767);
  p.Salaries = -3;
  EXPECT_EQ(FactoryPayroll(p), 0);
}

// Gives each test its own blank game with one planet placed in one sector. dir must stay declared
// before data, because members are initialised in that order and data is built from dir's options.
class BombingTest : public ::testing::Test {
 protected:
  static constexpr int kSector = 500;
  static constexpr int kPlanet = 7;
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), 2);

  void SetUp() override {
    SeedRandom(5);
    data.UpdateSector(kSector, [](SectorRecord& s) { s.Planet = kPlanet; });
  }
  // Gives the planet an owner and a name besides its productions, so a test can tell what
  // destruction clears from what it keeps.
  void SetPlanet(int ore, int organics, int equipment) {
    data.UpdatePlanet(kPlanet, [&](PlanetRecord& p) {
      p.Name = "New Earth";
      p.Owner = 2;
      p.ProdOre = static_cast<std::int16_t>(ore);
      p.ProdOrganics = static_cast<std::int16_t>(organics);
      p.ProdEquipment = static_cast<std::int16_t>(equipment);
      p.FactoryActive = 1;
    });
  }
};

TEST_F(BombingTest, LastProductionGoneDestroysThePlanet) {
  SetPlanet(0, 0, 1);
  const BombingResult r = BombPlanet(data, kSector, 1000, kShipBombing);
  ASSERT_TRUE(r.bombed);
  EXPECT_TRUE(r.destroyed);
  EXPECT_EQ(r.name, "New Earth");
  EXPECT_EQ(r.formerOwner, 2);
  EXPECT_EQ(r.after, (Productions{0, 0, 0}));
  // The planet must fall to the one strike it can take, well before 1000 fighters are lost;
  // running out of bombers would mean the strike never came.
  EXPECT_LT(r.fightersLost, 1000);
  const PlanetRecord p = data.GetPlanet(kPlanet);
  EXPECT_EQ(p.Owner, 0);
  EXPECT_EQ(p.ProdEquipment, 0);
  EXPECT_EQ(p.TrimmedName(), "New Earth");  // a destroyed planet keeps its name
  EXPECT_EQ(data.GetSector(kSector).Planet, 0);
}

TEST_F(BombingTest, BombersRunOutBeforeTheProduction) {
  SetPlanet(20, 20, 20);
  const BombingResult r = BombPlanet(data, kSector, 5, kShipBombing);
  ASSERT_TRUE(r.bombed);
  EXPECT_EQ(r.fightersLost, 5);
  EXPECT_FALSE(r.destroyed);
  EXPECT_EQ(r.before, (Productions{20, 20, 20}));
  const PlanetRecord p = data.GetPlanet(kPlanet);
  EXPECT_EQ(ProductionsOf(p), r.after);
  EXPECT_EQ(p.Owner, 2);
  EXPECT_EQ(data.GetSector(kSector).Planet, kPlanet);
}

// Over many rounds the strikes per lost fighter follow the die: three
// faces in six for a ship (1 .. 9), three in seven for the Cabal (1 .. 10).
TEST_F(BombingTest, TheDieDecidesTheOdds) {
  const struct {
    BombingRules rules;
    double strikesPerLoss;
  } sides[] = {{kShipBombing, 3.0 / 6}, {kCabalBombing, 3.0 / 7}};
  for (const auto& side : sides) {
    // Refilled for each side. About 3000 strikes are expected for a ship and 2571 for the Cabal,
    // so no production nears 0 and no redraws bend the odds.
    SetPlanet(10000, 10000, 10000);
    const BombingResult r = BombPlanet(data, kSector, 6000, side.rules);
    const int strikes = 30000 - (r.after[0] + r.after[1] + r.after[2]);
    EXPECT_EQ(r.fightersLost, 6000);
    // The expected ratios, 0.5 and about 0.429, lie further apart than the tolerance, so a side
    // using the other's die would be expected to fail.
    EXPECT_NEAR(strikes / 6000.0, side.strikesPerLoss, 0.05) << side.rules.sides;
  }
}

TEST_F(BombingTest, NothingToBombOrNothingToBombWith) {
  SetPlanet(3, 3, 3);
  EXPECT_FALSE(BombPlanet(data, kSector, 0, kShipBombing).bombed);
  EXPECT_FALSE(BombPlanet(data, kSector, -4, kShipBombing).bombed);
  EXPECT_FALSE(BombPlanet(data, kSector + 1, 10, kShipBombing).bombed);  // no planet there
  EXPECT_EQ(ProductionsOf(data.GetPlanet(kPlanet)), (Productions{3, 3, 3}));
}

TEST(PlanetDefence, EachUnitFiresOnceWithEvenChance) {
  SeedRandom(9);
  int hits = 0;
  for (int i = 0; i < 1000; ++i) {
    const int h = PlanetDefenceHits({4, 4, 4});
    ASSERT_GE(h, 0);
    ASSERT_LE(h, 12);
    hits += h;
  }
  // Twelve shots at even chance average 6 hits.
  EXPECT_NEAR(hits / 1000.0, 6.0, 0.3);
  EXPECT_EQ(PlanetDefenceHits({0, -5, 0}), 0);
}

}  // namespace
}  // namespace starlane
