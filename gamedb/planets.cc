/*
 * Resolves bombing runs against a planet, its return fire, and a factory's nightly wages and
 * output. Bombing works on a plain array of three productions: the rounds change a copy, and the
 * outcome is written to the planet and its sector in one joint update. The factory functions only
 * change the record they are given, so storing it is the caller's task. Draws depend on the shared
 * generator's state, and bombing mixes the clock into it.
 */
#include "gamedb/planets.h"

#include <algorithm>

#include "gamedb/random.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

bool AnyProduction(const Productions& p) {
  return std::any_of(p.begin(), p.end(), [](int units) { return units >= 1; });
}

void SetProductions(PlanetRecord& planet, const Productions& p) {
  planet.ProdOre = ClampInt16(p[0]);
  planet.ProdOrganics = ClampInt16(p[1]);
  planet.ProdEquipment = ClampInt16(p[2]);
}

// One round: a strike at a production (true) or a bomber lost (false).
bool BombingRound(Productions& p, const BombingRules& rules) {
  ReseedFromClock();
  // Ends only on a hit or a draw above 3, so sides must exceed 3 if every production could be 0.
  for (;;) {
    const int draw = RandomNumber(rules.sides);
    if (draw > 3) return false;
    int& units = p[static_cast<std::size_t>(draw - 1)];
    if (units > 0) {
      --units;
      return true;
    }
    if (rules.reseedEveryDraw) ReseedFromClock();
  }
}

}  // namespace

Productions ProductionsOf(const PlanetRecord& planet) {
  return {planet.ProdOre, planet.ProdOrganics, planet.ProdEquipment};
}

BombingResult BombPlanet(GameData& data, int sector, int fighters, const BombingRules& rules,
                         const BombingNote& inLock) {
  BombingResult result;
  if (fighters < 1 || !data.Map().IsSector(sector)) return result;
  // Read before the joint update because the planet's number is needed to name the record to lock;
  // the number is checked again inside.
  const int planet = data.GetSector(sector).Planet;
  if (!data.Map().IsPlanet(planet)) return result;
  data.UpdateTogether(
      [&](SectorRecord& here, PlanetRecord& target) {
        if (here.Planet != planet) return;  // destroyed meanwhile
        const SectorRecord hereBefore = here;
        const PlanetRecord targetBefore = target;
        result.bombed = true;
        result.planet = planet;
        result.name = target.TrimmedName();
        result.formerOwner = target.Owner;
        result.before = result.after = ProductionsOf(target);
        // Strikes are free and only misses count against fighters, so the loop can run many more
        // rounds than there are fighters.
        while (result.fightersLost < fighters && AnyProduction(result.after)) {
          if (!BombingRound(result.after, rules)) ++result.fightersLost;
        }
        SetProductions(target, result.after);
        result.destroyed = !AnyProduction(result.after);
        if (result.destroyed) {
          target.Owner = 0;
          here.Planet = 0;
        }
        if (inLock) inLock(result, hereBefore, here, targetBefore, target);
      },
      SectorRef(sector), PlanetRef(planet));
  return result;
}

int PlanetDefenceHits(const Productions& production) {
  int hits = 0;
  for (int units : production) {
    for (int shot = 0; shot < units; ++shot) {
      if (RandomFraction() > 0.5) ++hits;
    }
  }
  return hits;
}

std::int32_t FactoryPayroll(const PlanetRecord& planet) {
  // Two 16-bit factors: the product always fits in 32 bits.
  return std::max<std::int32_t>(planet.Workers, 0) * std::max<std::int32_t>(planet.Salaries, 0);
}

int RunFactoryNight(PlanetRecord& planet) {
  if (planet.FactoryActive != 1) return 0;
  const std::int32_t payroll = FactoryPayroll(planet);
  if (planet.FactoryCash < payroll) {
    planet.FactoryCash = 0;
    return 0;
  }
  planet.FactoryCash -= payroll;
  std::int16_t* stocks[] = {&planet.FactoryOre, &planet.FactoryOrganics, &planet.FactoryEquipment};
  const bool equipped = planet.Workers > 0 && planet.Salaries > 0 &&
                        std::all_of(std::begin(stocks), std::end(stocks), [](const std::int16_t* s) { return *s > 0; });
  // Wages are already paid here, so a factory short of stock or with 500 waiting still loses the
  // cash. The limit is tested only before production: 499 waiting plus 300 made gives 799.
  if (!equipped || planet.FactoryFighters >= kFactoryMaxWaiting) return 0;
  int x = std::min<int>(planet.Workers, 100) + std::min<int>(planet.Salaries, 100);
  for (std::int16_t* stock : stocks) {
    const int taken = std::min<int>(*stock, 25);
    *stock = static_cast<std::int16_t>(*stock - taken);
    x += taken;
  }
  const int waiting = planet.FactoryFighters;
  // Integer division truncates: x = 200 gives 218200 / 1000 = 218. The largest x, 100 + 100 + 75 =
  // 275, gives 300.
  planet.FactoryFighters = ClampInt16(waiting + x * 1091 / 1000);  // INT(x * 1.091), exactly
  return planet.FactoryFighters - waiting;
}

}  // namespace starlane
