// Planets: the bombing that can destroy one (by a ship's fighters or by a
// Cabal group), the planet's return fire, and a fighter factory's payroll
// and night of work. Draws come from the one generator (gamedb/random.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "gamedb/game_data.h"

namespace starlane {

// Ore, organics and equipment production of a planet, in units per day.
using Productions = std::array<int, 3>;

Productions ProductionsOf(const PlanetRecord& planet);

// How a side bombs: each round draws 1 .. sides; 1, 2 and 3 strike the ore,
// organics or equipment production (a strike at a production already 0 is
// drawn again at once and costs nothing), anything higher costs one fighter.
// The clock is mixed into the generator before each round, and with
// `reseedEveryDraw` before each draw again.
struct BombingRules {
  int sides = 9;
  bool reseedEveryDraw = false;
};
// A ship's fighters: six chances in nine of losing a fighter each round.
inline constexpr BombingRules kShipBombing{9, false};
// A Cabal group: seven in ten.
inline constexpr BombingRules kCabalBombing{10, true};

struct BombingResult {
  bool bombed = false;  // the sector held a planet and bombs fell
  int planet = 0;
  std::string name;     // trailing blanks removed
  int formerOwner = 0;  // the planet's Owner before the bombing
  Productions before{};
  Productions after{};
  int fightersLost = 0;
  bool destroyed = false;  // no production left: the planet is gone
};

// Bombs the planet of `sector` with `fighters` fighters (below 1: nothing
// happens) until they are all lost or no production is left. One locked
// update of the sector and the planet writes the new productions and, when
// none is left, destroys the planet in the same step, whatever becomes of
// the bombers: its Owner becomes 0 (the record is free again, its name
// kept) and the sector's Planet 0. `inLock`, when given, is called with the
// result and both records before and after while their locks are held, and
// may change the sector further (the daily run takes a Cabal group's losses
// from it there, and notes the step in its journal).
using BombingNote = std::function<void(const BombingResult&, const SectorRecord& sectorBefore, SectorRecord& sector,
                                       const PlanetRecord& planetBefore, const PlanetRecord& planet)>;
BombingResult BombPlanet(GameData& data, int sector, int fighters, const BombingRules& rules,
                         const BombingNote& inLock = {});

// The planet's defence force: one shot for each unit of `production`, each
// hitting with even chance. Returns the hits.
int PlanetDefenceHits(const Productions& production);

// --- fighter factories ---
constexpr int kFactoryMaxWorkers = 200;
constexpr int kFactoryMaxWaiting = 500;  // no fighters are made while this many wait

// A day's wages: Workers x Salaries (a negative count pays nothing). The
// factory's report shows it as the cash used per day.
std::int32_t FactoryPayroll(const PlanetRecord& planet);

// One night of a working factory (FactoryActive 1; others are left alone):
// the payroll is paid from FactoryCash, and a factory that cannot pay loses
// its cash and makes nothing. Then, when it has workers, wages and all three
// raw materials and fewer than 500 fighters wait, it makes INT(x * 1.091)
// fighters, where x = min(Workers, 100) + min(Salaries, 100) + the units
// (up to 25) it takes from each raw material. Returns the fighters made.
int RunFactoryNight(PlanetRecord& planet);

}  // namespace starlane
