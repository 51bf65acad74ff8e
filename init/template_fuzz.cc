// Fuzzes the galaxy drawing: the template check and fill, and the scan of a
// map read back (the sysop may have edited NEWMAP.SL2 by hand).
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "init/template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }

  // The map as read back, with and without the header the initializer writes.
  starlane::ScanMap(starlane::ReadMapText(lines));
  for (const std::string& line : lines) {
    for (int column = -1; column <= static_cast<int>(line.size()) + 1; column += 3) starlane::SectorAt(line, column);
  }

  std::string error;
  if (!starlane::CheckTemplateLines(lines, &error)) return 0;
  starlane::GalaxyTemplate galaxy{lines};
  starlane::SectorGrid grid;
  int sector = 8;
  for (int row = 1; row <= starlane::kGridRows; ++row) {
    for (int column = 1; column <= starlane::kGridColumns; ++column) grid.Set(column, row, sector++ % 1001);
  }
  std::vector<std::string> map = starlane::MapHeader(starlane::ClockReading{});
  for (std::string& line : starlane::FillTemplate(galaxy, grid)) map.push_back(std::move(line));
  starlane::ScanMap(starlane::ReadMapText(map));
  return 0;
}
