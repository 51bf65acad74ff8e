// The Cabal's day: its groups, their moves, battles, bombings and attacks.
//
// The groups' locations and sizes, the reserve, the home-weak flag and the
// target live in memory for the run and in the journal after every move, so
// a killed run goes on from the last move it made. The locations reach the
// sector records at the end of the day.
#pragma once

#include <vector>

#include "gamedb/route.h"
#include "maint/maintenance.h"

namespace starlane {

// At most this many groups: the group table of the sector records.
inline constexpr int kMaxCabalGroups = 50;
// The Union: sectors 1 .. 7, where no group ends its day.
inline constexpr int kLastUnionSector = 7;
// A group that still stands in the Union after this many tries to leave it
// (a headquarters or secondary sector placed there) is given up for the day.
inline constexpr int kUnionTries = 10;
inline constexpr long long kTopPlayerThreshold = 125'000;

struct Cabal {
  Maintenance& m;
  int groups = 0;    // G
  int strength = 1;  // s, 1 .. 10
  int hq = 0;
  int secondary = 0;
  int hangOuts[6] = {};
  int wanderers = 0;
  std::vector<int> location;  // index 1 .. G
  std::vector<int> size;
  long long reserve = 0;  // R
  bool homeWeak = false;
  int targetSector = 0;
  int targetPlayer = 0;

  explicit Cabal(Maintenance& maintenance) : m(maintenance) {}
  int SectorCount() const { return m.data.Map().SectorCount(); }
};

// Reads the settings from the general record (clamped: strength 1 .. 10,
// at most kMaxCabalGroups groups, none beyond the sectors) and the groups
// from the sector records (step 1 of the day).
void LoadCabal(Cabal& c);

// The day's parts, for the tests; RunCabal runs them in order.
void MoveGroup(Cabal& c, int k, int from, int to);
void AttackPlanet(Cabal& c, int k);
void AttackPlayer(Cabal& c, int player, int strength, int k);
void EquipWanderer(Cabal& c, int k);
void EquipAttacker(Cabal& c, int k);
void SaveGroupLocations(Cabal& c);

}  // namespace starlane
