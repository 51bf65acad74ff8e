// The warp graph of a scanned galaxy and the measures used to judge it.
#pragma once

#include <vector>

#include "init/template.h"

namespace starlane {

// out[s] = the sectors one warp away from s (s = 1 .. 1000; index 0 unused).
struct WarpGraph {
  std::vector<std::vector<int>> out;
};

WarpGraph GraphFromScan(const GalaxyScan& scan);

// Fewest warps from `from` to every sector; -1 where unreachable. Sectors in
// `blocked` are never entered.
std::vector<int> WarpDistances(const WarpGraph& graph, int from, const std::vector<int>& blocked = {});

// Every sector reaches every other.
bool StronglyConnected(const WarpGraph& graph);

// Warps whose reverse warp does not exist.
int OneWayWarps(const WarpGraph& graph);

}  // namespace starlane
