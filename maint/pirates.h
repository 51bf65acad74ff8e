// The pirates' day (MovePirates in maintenance.h) and its parts.
#pragma once

#include "maint/maintenance.h"

namespace starlane {

// No pile of fighters the pirates form reaches this.
inline constexpr int kPirateCap = 25'000;

// A pile of pirate fighters under way.
struct Fleet {
  int size = 0;
  int home = 0;
  int target = 0;
  int at = 0;           // the last sector reached (the home at launch)
  bool direct = false;  // it settles without a voyage
};

// The fleet enters sector `s`: it plunders a planet there, fights, joins a
// player's defence or passes. True when its voyage ends there; a battle won
// leaves fleet.size the survivors, who sail on.
bool VisitSector(Maintenance& m, Fleet& fleet, int s);

// At the end of the voyage the fleet settles in its target when that is
// empty or a pirate pile with room below the cap; else back home, else in
// `lastFree`, an empty sector it passed. It never overwrites another
// owner's fighters.
void SettleFleet(Maintenance& m, const Fleet& fleet, int lastFree);

}  // namespace starlane
