// The sysop's galaxy map NEWMAP.SL2 as text: the 20 x 50 cell grid, where
// each cell's number stands in the map's lines, and the map read back.
//
// After its 13 header lines the map holds 148 lines: line 3r-2 is the number
// line of grid row r, the two lines after it are connector lines. The first
// character of every line is a margin. Counting from the character after the
// margin, the cells of odd rows start at positions 5, 13, 21, ... and those
// of even rows at 1, 9, 17, ...; a cell is three digits ("000" is sector
// 1000) and a marker.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace starlane {

constexpr int kGridColumns = 20;
constexpr int kGridRows = 50;
constexpr int kSectorCount = 1000;
constexpr int kMapHeaderLineCount = 13;
constexpr int kMapPadWidth = 160;
constexpr int kMaxMapTextLines = 160;

inline constexpr const char* kMapFile = "NEWMAP.SL2";

// Position (from the character after the margin) of the cell in `column`
// of grid row `row`.
constexpr int CellPosition(int column, int row) { return (row % 2 == 1 ? 5 : 1) + 8 * (column - 1); }

// The map text read back from NEWMAP.SL2: after the header, every line longer
// than 5 characters without its first character, framed by 3 blank lines of
// 160 characters above and below.
struct MapText {
  std::vector<std::string> lines;
  int greatestLength = 0;  // of the lines as read, before the margin was dropped
};
MapText ReadMapText(const std::vector<std::string>& mapFileLines);

// The number at three characters of text as a sector: "000" is 1000, anything
// that is not a number from 1 to 1000 is 0.
int SectorAt(const std::string& text, int column);

// Where a sector stands on the map: its grid cell, and the line of the map
// text (counted from 1 at the first line after the header) and the character
// position (from the character after the margin) where its number begins.
struct MapCell {
  int column = 0;  // 0 = the sector is not on the map
  int row = 0;
  int line = 0;
  int position = 0;
};
// Every sector's cell, index = sector (0 unused). A sector written in two
// cells keeps the first in row order.
std::array<MapCell, kSectorCount + 1> MapCells(const MapText& text);

}  // namespace starlane
