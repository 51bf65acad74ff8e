// The maintenance run's random numbers: every draw first mixes the clock
// into the generator (without restarting it).
#pragma once

#include "gamedb/random.h"

namespace starlane {

// A whole number 1 .. n.
inline int MaintenanceRandom(int n) {
  ReseedFromClock();
  return RandomNumber(n);
}

// A uniform value in [0, 1).
inline double MaintenanceFraction() {
  ReseedFromClock();
  return RandomFraction();
}

}  // namespace starlane
