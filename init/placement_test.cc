/*
 * Runs PlaceSectors for real and checks the finished grid, since the reseeding from the clock
 * means no exact layout can be expected. CellsOf turns a grid round, from sector per cell to cell
 * per sector, so that the tests can ask where a sector went. The sequential stage is tested by
 * undoing it and replaying it through FirstEmptyCell, which also has a test of its own on
 * hand-filled grids.
 */
#include "init/placement.h"

#include <gtest/gtest.h>

namespace starlane {
namespace {

struct Cell {
  int column = 0;
  int row = 0;
};

// Indexed by sector number, so slot 0 is unused. A sector not in the grid keeps {0, 0}, which is
// no real cell as columns and rows start at 1; a sector found twice keeps its last cell.
std::vector<Cell> CellsOf(const SectorGrid& grid) {
  std::vector<Cell> where(kSectorCount + 1);
  for (int column = 1; column <= kGridColumns; ++column) {
    for (int row = 1; row <= kGridRows; ++row) {
      int s = grid.At(column, row);
      if (s >= 1 && s <= kSectorCount) where[static_cast<std::size_t>(s)] = Cell{column, row};
    }
  }
  return where;
}

TEST(PlaceSectors, EverySectorOnceUnionFixedHighSectorsRight) {
  // Each run draws a different galaxy, so the checks must hold for any outcome.
  for (int run = 0; run < 3; ++run) {
    PlacementResult result = PlaceSectors();
    std::vector<int> count(kSectorCount + 1, 0);
    for (int column = 1; column <= kGridColumns; ++column) {
      for (int row = 1; row <= kGridRows; ++row) ++count[static_cast<std::size_t>(result.grid.At(column, row))];
    }
    EXPECT_EQ(count[0], 0) << "empty cells";
    // Must pass before CellsOf is used, which would hide a duplicate.
    for (int s = 1; s <= kSectorCount; ++s) ASSERT_EQ(count[static_cast<std::size_t>(s)], 1) << "sector " << s;
    std::vector<Cell> where = CellsOf(result.grid);
    for (const UnionCell& u : kUnionCells) {
      EXPECT_EQ(where[static_cast<std::size_t>(u.sector)].column, u.column);
      EXPECT_EQ(where[static_cast<std::size_t>(u.sector)].row, u.row);
    }
    // Random placement always ends by sector 995, and sectors from 852 drawn
    // at random sit in columns 15-20.
    ASSERT_GE(result.firstSequentialSector, kFirstRightHandSector);
    ASSERT_LE(result.firstSequentialSector, kLastRandomSector + 1);
    // Stops short of the first sequential sector: from there on sectors fill leftover cells in any
    // column.
    for (int s = kFirstRightHandSector; s < result.firstSequentialSector; ++s) {
      EXPECT_GE(where[static_cast<std::size_t>(s)].column, 15) << "sector " << s;
    }
  }
}

TEST(PlaceSectors, SequentialSectorsTakeFirstEmptyCellsColumnMajor) {
  PlacementResult result = PlaceSectors();
  // Take the sequential sectors off again, last first, and check each one sat
  // in the first empty cell of what was left.
  SectorGrid grid = result.grid;
  std::vector<Cell> where = CellsOf(grid);
  for (int s = kSectorCount; s >= result.firstSequentialSector; --s)
    grid.Set(where[static_cast<std::size_t>(s)].column, where[static_cast<std::size_t>(s)].row, 0);
  // Replayed in ascending order, because each sector's cell depends on those filled before it.
  for (int s = result.firstSequentialSector; s <= kSectorCount; ++s) {
    int column = 0, row = 0;
    ASSERT_TRUE(FirstEmptyCell(grid, &column, &row));
    EXPECT_EQ(column, where[static_cast<std::size_t>(s)].column) << "sector " << s;
    EXPECT_EQ(row, where[static_cast<std::size_t>(s)].row) << "sector " << s;
    grid.Set(column, row, s);
  }
}

TEST(FirstEmptyCell, ScansColumnByColumn) {
  SectorGrid grid;
  // Column 1 is full and column 2 holds only row 1, so the scan must answer column 2, row 2.
  for (int row = 1; row <= kGridRows; ++row) grid.Set(1, row, 8);
  grid.Set(2, 1, 9);
  int column = 0, row = 0;
  ASSERT_TRUE(FirstEmptyCell(grid, &column, &row));
  EXPECT_EQ(column, 2);
  EXPECT_EQ(row, 2);
  for (int c = 1; c <= kGridColumns; ++c) {
    for (int r = 1; r <= kGridRows; ++r) grid.Set(c, r, 10);
  }
  EXPECT_FALSE(FirstEmptyCell(grid, &column, &row));
}

}  // namespace
}  // namespace starlane
