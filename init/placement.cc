/*
 * Fills the sector grid in one pass over the sector numbers, after the Union cells have been
 * reserved. A cell holding 0 is free, and both the random draws and FirstEmptyCell rely on that.
 * Once the random flag drops it is never raised again, so all later sectors go through
 * FirstEmptyCell.
 */
#include "init/placement.h"

#include "gamedb/random.h"

namespace starlane {

bool FirstEmptyCell(const SectorGrid& grid, int* column, int* row) {
  for (int c = 1; c <= kGridColumns; ++c) {
    for (int r = 1; r <= kGridRows; ++r) {
      if (grid.At(c, r) == 0) {
        *column = c;
        *row = r;
        return true;
      }
    }
  }
  return false;
}

PlacementResult PlaceSectors(const std::function<void(int)>& placing) {
  PlacementResult result;
  SectorGrid& grid = result.grid;
  for (const UnionCell& u : kUnionCells) grid.Set(u.column, u.row, u.sector);
  bool random = true;
  for (int sector = 8; sector <= kSectorCount; ++sector) {
    if (placing) placing(sector);
    bool placed = false;
    if (random && sector <= kLastRandomSector) {
      const int lowColumn = sector >= kFirstRightHandSector ? 15 : 1;
      for (int attempt = 0; attempt < kAttemptsPerSector && !placed; ++attempt) {
        ReseedFromClock();
        const int column = RandomBetween(lowColumn, kGridColumns);
        const int row = RandomBetween(1, kGridRows);
        if (grid.At(column, row) == 0) {
          grid.Set(column, row, sector);
          placed = true;
        }
      }
    }
    if (placed) continue;
    // Sector 995 gets here without a single draw, so firstSequentialSector is 995 when no earlier
    // sector used up its attempts.
    if (random) {
      random = false;
      result.firstSequentialSector = sector;
    }
    int column = 0, row = 0;
    if (FirstEmptyCell(grid, &column, &row)) grid.Set(column, row, sector);
  }
  return result;
}

}  // namespace starlane
