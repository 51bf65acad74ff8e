// Stage 1 of galaxy generation: which sector number sits in which cell.
//
// Sectors 1-7 take their Union cells. Sectors 8 .. 994 are placed at random
// (columns 15-20 only for sectors above 851): up to 1000 draws each, the
// generator reseeded from the clock before every draw. When a sector's 1000
// draws all hit occupied cells, random placement ends for good, and that
// sector and every later one (always 995-1000) takes the first empty cell in
// column-major order.
#pragma once

#include <functional>

#include "init/template.h"

namespace starlane {

constexpr int kAttemptsPerSector = 1000;
constexpr int kLastRandomSector = 994;
constexpr int kFirstRightHandSector = 852;  // sectors from here draw columns 15-20

struct PlacementResult {
  SectorGrid grid;
  int firstSequentialSector = 0;  // the sector at which sequential placement began
};

// `placing` (optional) is told each sector as it is placed.
PlacementResult PlaceSectors(const std::function<void(int)>& placing = {});

// The first empty cell scanning column 1 rows 1 .. 50, then column 2, ...;
// false when the grid is full.
bool FirstEmptyCell(const SectorGrid& grid, int* column, int* row);

}  // namespace starlane
