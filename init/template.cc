#include "init/template.h"

#include <cstdio>

#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane {
namespace {

// Where a warp connector and its neighbour's number sit in a scan window:
// connector at (line, column), neighbour number starting at (line, column).
struct WarpPlace {
  int connectorLine;
  int connectorColumn;
  char connector;
  int numberLine;
  int numberColumn;
};
constexpr std::array<WarpPlace, 6> kWarpPlaces = {{
    {4, 13, '-', 4, 17},   // east
    {3, 12, '/', 1, 13},   // north-east
    {3, 9, '\\', 1, 5},    // north-west
    {4, 8, '-', 4, 1},     // west
    {5, 9, '/', 7, 5},     // south-west
    {5, 12, '\\', 7, 13},  // south-east
}};

// Columns count from 1. A column past the end reads as a space, which matches no connector or
// marker.
char CharAt(const std::string& line, int column) {
  std::size_t i = static_cast<std::size_t>(column - 1);
  return i < line.size() ? line[i] : ' ';
}

// The remainder keeps the text at three characters: 45 gives "045" and 1000 gives "000", which
// SectorAt reads back as 1000.
std::string ThreeDigits(int sector) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03d", sector % 1000);
  return buf;
}

}  // namespace

bool CheckTemplateLines(const std::vector<std::string>& lines, std::string* error) {
  if (lines.size() < static_cast<std::size_t>(kTemplateLineCount)) {
    *error = std::string(kTemplateFile) + " has " + std::to_string(lines.size()) + " lines; a galaxy template has " +
             std::to_string(kTemplateLineCount) + ".";
    return false;
  }
  for (int i = 0; i < kTemplateLineCount; ++i) {
    if (lines[static_cast<std::size_t>(i)].size() <= 5) {
      *error = std::string(kTemplateFile) + " line " + std::to_string(i + 1) +
               " is too short: every template line needs more than 5 characters.";
      return false;
    }
  }
  return true;
}

bool LoadTemplate(const std::string& path, GalaxyTemplate* out, std::string* error) {
  auto lines = ReadTextLines(path);
  if (!lines) {
    *error = "The galaxy template " + std::string(kTemplateFile) + " was not found.";
    return false;
  }
  if (!CheckTemplateLines(*lines, error)) return false;
  lines->resize(kTemplateLineCount);
  out->lines = std::move(*lines);
  return true;
}

// ReadMapText skips the header by line count, so adding or removing a line here would shift the
// rows it reads.
std::vector<std::string> MapHeader(const ClockReading& now) {
  return {
      "",
      "          Starlane Version 2 SysOp Galaxy Map",
      "          Map Created On " + DateText(now) + " at " + TimeText(now),
      "",
      "          Starlane SysOp Map Key:",
      "",
      "                 $ - Class 0 port      ^ - Cabal Hang-out",
      "                 ! - Class 1 port      & - Cabal 2ndary Force",
      "                 @ - Class 2 port      * - Cabal HQ",
      "                 # - Class 3 port",
      "",
      "          Sectors 1-7 are the Union. Sector 000 is Sector 1000",
      "",
  };
}

std::vector<std::string> FillTemplate(const GalaxyTemplate& galaxy, const SectorGrid& grid) {
  std::vector<std::string> out;
  out.reserve(kTemplateLineCount);
  for (int row = 1; row <= kGridRows; ++row) {
    std::string line = galaxy.lines[static_cast<std::size_t>(3 * row - 3)];
    // Each column consumes the next placeholder unless it is a Union cell;
    // placeholders beyond column 20 stay as drawn.
    std::size_t from = 0;
    for (int column = 1; column <= kGridColumns; ++column) {
      std::size_t at = line.find("...", from);
      if (at == std::string::npos) break;
      int sector = grid.At(column, row);
      // Values 0 to 7 leave `from` in place, so the next sector above 7 takes the placeholder
      // found here. Union cells are drawn as digits and have none to use up.
      if (sector > 7) {
        line.replace(at, 3, ThreeDigits(sector));
        from = at + 3;
      }
    }
    out.push_back(line);
    if (row < kGridRows) {
      out.push_back(galaxy.lines[static_cast<std::size_t>(3 * row - 2)]);
      out.push_back(galaxy.lines[static_cast<std::size_t>(3 * row - 1)]);
    }
  }
  return out;
}

ScanWindow WindowAt(const MapText& text, int row, int m) {
  ScanWindow window;
  // Odd rows are drawn half a cell further right than even ones. With the margin removed, the
  // first number of row 1 starts at column 5 and gets 4 spaces, that of row 2 at column 1 and gets
  // 8, so both land on column 9.
  const std::string prefix(row % 2 == 1 ? 4 : 8, ' ');
  const std::size_t first = static_cast<std::size_t>(3 * row - 3);  // text line t = 3k - 2, 0-based
  for (std::size_t j = 0; j < window.size(); ++j) {
    const std::size_t t = first + j;
    std::string padded = prefix + (t < text.lines.size() ? text.lines[t] : std::string()) + std::string(16, ' ');
    std::size_t start = static_cast<std::size_t>(m - 1);
    std::string part = start < padded.size() ? padded.substr(start, 20) : std::string();
    part.resize(20, ' ');
    window[j] = part;
  }
  return window;
}

int ReadWindow(const ScanWindow& window, GalaxyScan& scan) {
  const int sector = SectorAt(window[3], 9);
  if (sector == 0) return 0;
  ++scan.sectorsFound;
  auto& warps = scan.warps[static_cast<std::size_t>(sector)];
  for (std::size_t d = 0; d < kWarpPlaces.size(); ++d) {
    const WarpPlace& place = kWarpPlaces[d];
    if (CharAt(window[static_cast<std::size_t>(place.connectorLine - 1)], place.connectorColumn) != place.connector) {
      continue;
    }
    // A connector that leads to no readable number stores 0, the same as no warp.
    warps[d] =
        static_cast<std::int16_t>(SectorAt(window[static_cast<std::size_t>(place.numberLine - 1)], place.numberColumn));
  }
  switch (CharAt(window[3], 12)) {
    case '$': scan.portSectors[0].push_back(sector); break;
    case '!': scan.portSectors[1].push_back(sector); break;
    case '@': scan.portSectors[2].push_back(sector); break;
    case '#': scan.portSectors[3].push_back(sector); break;
    case '^':
      if (scan.hangOuts.size() < static_cast<std::size_t>(kHangOutCount)) scan.hangOuts.push_back(sector);
      break;
    // A later marker of this kind replaces the earlier one, whereas hang-outs beyond the limit are
    // dropped.
    case '&': scan.secondary = sector; break;
    case '*': scan.headquarters = sector; break;
    default: break;
  }
  return sector;
}

GalaxyScan ScanMap(const MapText& text, const std::function<void(const ScanWindow&, int)>& shown) {
  GalaxyScan scan;
  for (int row = 1; row <= kGridRows; ++row) {
    for (int m = 1; m <= text.greatestLength; m += 8) {
      ScanWindow window = WindowAt(text, row, m);
      ReadWindow(window, scan);
      // Runs for windows without a cell too, and after the read, so the count already includes
      // this window.
      if (shown) shown(window, scan.sectorsFound);
    }
  }
  return scan;
}

}  // namespace starlane
