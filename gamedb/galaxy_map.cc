/*
 * Reads the drawn map back into sector positions. ReadMapText strips header and margin and frames
 * the text with blank lines; MapCells then visits the grid cells by computed position and asks
 * SectorAt for the number there. A change to the frame or the margin shifts the indexes that
 * MapCells relies on.
 */
#include "gamedb/galaxy_map.h"

namespace starlane {

MapText ReadMapText(const std::vector<std::string>& mapFileLines) {
  MapText text;
  const std::string blank(kMapPadWidth, ' ');
  text.greatestLength = kMapPadWidth;
  for (int i = 0; i < 3; ++i) text.lines.push_back(blank);
  for (std::size_t i = kMapHeaderLineCount; i < mapFileLines.size(); ++i) {
    const std::string& line = mapFileLines[i];
    if (line.size() <= 5) continue;
    // Stops at 157 lines so that the three closing blanks bring the total to 160 at most.
    if (text.lines.size() >= static_cast<std::size_t>(kMaxMapTextLines - 3)) break;
    text.lines.push_back(line.substr(1));
    if (static_cast<int>(line.size()) > text.greatestLength) text.greatestLength = static_cast<int>(line.size());
  }
  for (int i = 0; i < 3; ++i) text.lines.push_back(blank);
  return text;
}

int SectorAt(const std::string& text, int column) {
  // A column before the text or past its end holds no number.
  if (column < 1 || static_cast<std::size_t>(column) > text.size()) return 0;
  std::string digits = text.substr(static_cast<std::size_t>(column - 1), 3);
  // Has to come before the general parse, which would read 0 and reject it.
  if (digits == "000") return kSectorCount;
  std::size_t i = 0;
  while (i < digits.size() && digits[i] == ' ') ++i;
  int value = 0;
  bool any = false;
  for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) {
    value = value * 10 + (digits[i] - '0');
    any = true;
  }
  return any && value >= 1 && value <= kSectorCount ? value : 0;
}

std::array<MapCell, kSectorCount + 1> MapCells(const MapText& text) {
  std::array<MapCell, kSectorCount + 1> cells{};
  for (int row = 1; row <= kGridRows; ++row) {
    // The number line of row r is line 3r - 2 of the map, after the 3 blank lines.
    const int line = 3 * row - 2;
    const std::size_t index = static_cast<std::size_t>(line + 2);
    if (index >= text.lines.size()) break;
    for (int column = 1; column <= kGridColumns; ++column) {
      const int position = CellPosition(column, row);
      const int sector = SectorAt(text.lines[index], position);
      // A column of 0 marks a sector not yet placed, so a second cell with the same number is
      // passed over.
      if (sector == 0 || cells[static_cast<std::size_t>(sector)].column != 0) continue;
      cells[static_cast<std::size_t>(sector)] = MapCell{column, row, line, position};
    }
  }
  return cells;
}

}  // namespace starlane
