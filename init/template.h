// The galaxy drawing: TEMPLATE.SL2, the sysop map NEWMAP.SL2 written from it,
// and the window scan that reads the map back into warps and markers.
//
// The template has the map's layout (gamedb/galaxy_map.h) without the
// header: a cell that receives a random sector is drawn "..."; the Union
// cells carry their own numbers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gamedb/clock.h"
#include "gamedb/galaxy_map.h"

namespace starlane {

constexpr int kTemplateLineCount = 148;
constexpr int kHangOutCount = 6;

inline constexpr const char* kTemplateFile = "TEMPLATE.SL2";

// Warp directions in the order of the sector record's warp slots.
enum Direction { kEast = 1, kNorthEast, kNorthWest, kWest, kSouthWest, kSouthEast };

struct UnionCell {
  int column;
  int row;
  int sector;
};
// The seven fixed cells of sectors 1-7.
inline constexpr std::array<UnionCell, 7> kUnionCells = {{
    {10, 25, 1},
    {11, 25, 2},
    {12, 24, 3},
    {11, 24, 4},
    {9, 25, 5},
    {11, 26, 6},
    {12, 26, 7},
}};

// Sector numbers on the 20 x 50 cell grid; 0 = empty.
struct SectorGrid {
  std::array<std::array<std::int16_t, kGridColumns + 1>, kGridRows + 1> cells{};

  int At(int column, int row) const { return cells[row][column]; }
  void Set(int column, int row, int sector) { cells[row][column] = static_cast<std::int16_t>(sector); }
};

// The template's lines as read. Load fails, with `error` naming the file, when
// it is missing, has fewer than 148 lines, or has a line of 5 characters or
// fewer among its first 148 (such a line would be dropped when the map is read
// back, shifting every row below it).
struct GalaxyTemplate {
  std::vector<std::string> lines;
};
bool LoadTemplate(const std::string& path, GalaxyTemplate* out, std::string* error);
bool CheckTemplateLines(const std::vector<std::string>& lines, std::string* error);

// The 13 header lines of NEWMAP.SL2.
std::vector<std::string> MapHeader(const ClockReading& now);

// The 148 template lines with the grid's sectors above 7 written into the
// placeholders of each number line, as 3 digits ("000" for 1000).
std::vector<std::string> FillTemplate(const GalaxyTemplate& galaxy, const SectorGrid& grid);

// What the scan derives: warps in direction order, port-class lists and the
// Cabal's cells, all in scan order.
struct GalaxyScan {
  std::array<std::array<std::int16_t, 6>, kSectorCount + 1> warps{};
  std::array<std::vector<int>, 4> portSectors;  // class 0 .. 3
  std::vector<int> hangOuts;                    // at most 6
  int secondary = 0;
  int headquarters = 0;
  int sectorsFound = 0;
};

// The 7 x 20 window for grid row `row` at column position `m` (1, 9, 17, ...).
using ScanWindow = std::array<std::string, 7>;
ScanWindow WindowAt(const MapText& text, int row, int m);

// Reads the window's sector, warps and marker into `scan`; returns the sector
// or 0 when the window is not on a cell.
int ReadWindow(const ScanWindow& window, GalaxyScan& scan);

// Scans every window, row by row; `shown` (optional) sees each window with the
// running count of sectors found.
GalaxyScan ScanMap(const MapText& text, const std::function<void(const ScanWindow&, int)>& shown = {});

}  // namespace starlane
