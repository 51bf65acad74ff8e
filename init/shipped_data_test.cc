// The data files installed with the game, read exactly as SLRI reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "gamedb/text_file.h"
#include "init/placement.h"
#include "init/port_list.h"
#include "init/sector_graph.h"
#include "init/template.h"

namespace starlane {
namespace {

const std::string kData = STARLANE_DATA_DIR;

GalaxyTemplate ShippedTemplate() {
  GalaxyTemplate t;
  std::string error;
  // ASSERT_TRUE can't be used in a function that returns a value, so a failed load is reported
  // here and the caller still goes on with t.
  EXPECT_TRUE(LoadTemplate(kData + "/TEMPLATE.SL2", &t, &error)) << error;
  return t;
}

// The template filled with `grid`, written as a map and scanned back.
GalaxyScan Scan(const GalaxyTemplate& t, const SectorGrid& grid) {
  std::vector<std::string> map = MapHeader(ClockReading{});
  for (const std::string& line : FillTemplate(t, grid)) map.push_back(line);
  return ScanMap(ReadMapText(map));
}

// A second numbering: cells in reading order, the Union fixed.
SectorGrid RowMajorGrid() {
  SectorGrid grid;
  // The Union's cells are filled first so that the test for 0 below passes over them. They hold
  // sectors 1 to 7, so the other cells are numbered from 8.
  for (const UnionCell& u : kUnionCells) grid.Set(u.column, u.row, u.sector);
  int next = 8;
  for (int row = 1; row <= kGridRows; ++row) {
    for (int column = 1; column <= kGridColumns; ++column) {
      if (grid.At(column, row) == 0) grid.Set(column, row, next++);
    }
  }
  return grid;
}

TEST(ShippedTemplate, HasItsLinesAndPlaceholders) {
  auto lines = ReadTextLines(kData + "/TEMPLATE.SL2");
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), static_cast<std::size_t>(kTemplateLineCount));
  for (int row = 1; row <= kGridRows; ++row) {
    // A grid row takes three template lines and its sector numbers stand on the first of them: row
    // 1 is at index 0, row 25 at index 72.
    const std::string& line = (*lines)[static_cast<std::size_t>(3 * row - 3)];
    int placeholders = 0;
    for (std::size_t at = line.find("..."); at != std::string::npos; at = line.find("...", at + 3)) ++placeholders;
    // The seven fixed Union numbers take the place of placeholders, three in row 25 and two each
    // in rows 24 and 26, which leaves 17 and 18 of the 20.
    int expected = row == 25 ? 17 : (row == 24 || row == 26) ? 18 : 20;
    EXPECT_EQ(placeholders, expected) << "row " << row;
  }
  for (const UnionCell& u : kUnionCells) {
    const std::string& line = (*lines)[static_cast<std::size_t>(3 * u.row - 3)];
    EXPECT_EQ(line.substr(static_cast<std::size_t>(CellPosition(u.column, u.row)), 3), "00" + std::to_string(u.sector));
  }
}

TEST(ShippedTemplate, GalaxyIsSoundForAnyNumbering) {
  GalaxyTemplate t = ShippedTemplate();
  // The two grids number the cells differently while the warps stay as the template draws them, so
  // the checks below must hold for both.
  const SectorGrid grids[] = {PlaceSectors().grid, RowMajorGrid()};
  for (const SectorGrid& grid : grids) {
    GalaxyScan scan = Scan(t, grid);
    EXPECT_EQ(scan.sectorsFound, kSectorCount);
    // Class 0 may have more marks than the three ports listed for it. The other classes must match
    // the port list exactly: 3 + 68 + 124 + 125 = 320.
    EXPECT_GE(scan.portSectors[0].size(), 3u);
    EXPECT_EQ(scan.portSectors[1].size(), 68u);
    EXPECT_EQ(scan.portSectors[2].size(), 124u);
    EXPECT_EQ(scan.portSectors[3].size(), 125u);
    EXPECT_EQ(scan.hangOuts.size(), 6u);
    // Both numbers serve as indexes below, where 0 would be the unused slot of the graph, so a
    // missing mark has to stop the test here.
    ASSERT_NE(scan.headquarters, 0);
    ASSERT_NE(scan.secondary, 0);

    WarpGraph graph = GraphFromScan(scan);
    EXPECT_TRUE(StronglyConnected(graph));
    const int oneWay = OneWayWarps(graph);
    EXPECT_GE(oneWay, 24);
    EXPECT_LE(oneWay, 60);

    // The space docks lie a few warps from the Union.
    std::vector<int> fromUnion = WarpDistances(graph, 1);
    for (int dock : scan.portSectors[0]) {
      EXPECT_GE(fromUnion[static_cast<std::size_t>(dock)], 1);
      EXPECT_LE(fromUnion[static_cast<std::size_t>(dock)], 4);
    }
    // The headquarters is remote, every way to it passes a hang-out, and the
    // secondary force stands between the hang-outs and the rest.
    const auto hq = static_cast<std::size_t>(scan.headquarters);
    EXPECT_GE(fromUnion[hq], 20);
    for (int s : graph.out[hq]) {
      EXPECT_NE(std::find(scan.hangOuts.begin(), scan.hangOuts.end(), s), scan.hangOuts.end()) << s;
    }
    std::vector<int> blocked = scan.hangOuts;
    EXPECT_EQ(WarpDistances(graph, 1, blocked)[hq], -1);
    // Closing this single sector cuts off the headquarters and, in the next check, each hang-out.
    // With the check above, the way in must pass the secondary force first and then a hang-out.
    EXPECT_EQ(WarpDistances(graph, 1, {scan.secondary})[hq], -1);
    for (int h : scan.hangOuts) EXPECT_EQ(WarpDistances(graph, 1, {scan.secondary})[static_cast<std::size_t>(h)], -1);
    // Markers never share a cell with the Union.
    for (const auto& list : scan.portSectors) {
      for (int s : list) EXPECT_GT(s, 7);
    }
  }
}

TEST(ShippedTemplate, HasCorridorsAndClusters) {
  GalaxyScan scan = Scan(ShippedTemplate(), RowMajorGrid());
  WarpGraph graph = GraphFromScan(scan);
  // A corridor: a chain of sectors with exactly two neighbours each.
  std::vector<int> degree(kSectorCount + 1, 0);
  // Counts warps going out, so a one-way warp adds to the sector it leaves but not to the one it
  // enters.
  for (int s = 1; s <= kSectorCount; ++s)
    degree[static_cast<std::size_t>(s)] = static_cast<int>(graph.out[static_cast<std::size_t>(s)].size());
  int longest = 0;
  std::vector<bool> seen(kSectorCount + 1, false);
  for (int s = 1; s <= kSectorCount; ++s) {
    // Each search starts from and spreads through sectors of degree 2 alone, so it gathers one
    // chain and stops at junctions and dead ends, which are not counted in its size.
    if (seen[static_cast<std::size_t>(s)] || degree[static_cast<std::size_t>(s)] != 2) continue;
    std::vector<int> stack{s};
    int size = 0;
    seen[static_cast<std::size_t>(s)] = true;
    while (!stack.empty()) {
      int a = stack.back();
      stack.pop_back();
      ++size;
      for (int b : graph.out[static_cast<std::size_t>(a)]) {
        if (!seen[static_cast<std::size_t>(b)] && degree[static_cast<std::size_t>(b)] == 2) {
          // Marked when pushed, not when popped, so that a sector reached from two sides is
          // counted once.
          seen[static_cast<std::size_t>(b)] = true;
          stack.push_back(b);
        }
      }
    }
    longest = std::max(longest, size);
  }
  EXPECT_GE(longest, 10);
  int dense = 0;
  for (int s = 1; s <= kSectorCount; ++s) dense += degree[static_cast<std::size_t>(s)] >= 5 ? 1 : 0;
  EXPECT_GE(dense, 50);
}

TEST(ShippedPortList, HoldsASoundEconomy) {
  std::vector<PortEntry> ports;
  std::string error;
  ASSERT_TRUE(ReadPortList(kData + "/PORTINIT.SL2", &ports, &error)) << error;
  // The loop below reads one entry for each port number, so a short list must end the test before
  // it.
  ASSERT_EQ(ports.size(), static_cast<std::size_t>(kPortCount));
  std::set<std::string> names;
  // For each class, the sign patterns of its ports: 1 for a commodity sold, -1 for one bought, 0
  // for one not traded.
  std::set<std::vector<int>> patterns[4];
  for (int n = 1; n <= kPortCount; ++n) {
    const PortEntry& p = ports[static_cast<std::size_t>(n - 1)];
    // Entries stand in class order, and the limits are running totals: 3, then 3 + 68 = 71, then
    // 71 + 124 = 195, and the rest up to 320.
    const int cls = n <= 3 ? 0 : n <= 71 ? 1 : n <= 195 ? 2 : 3;
    EXPECT_FALSE(p.name.empty()) << n;
    EXPECT_TRUE(names.insert(p.name).second) << "port " << n << " repeats " << p.name;
    std::vector<int> signs;
    bool buys = false, sells = false;
    for (std::size_t t = 0; t < 3; ++t) {
      int k = p.maxChange[t];
      signs.push_back(k > 0 ? 1 : k < 0 ? -1 : 0);
      buys = buys || k < 0;
      sells = sells || k > 0;
      if (k != 0) {
        EXPECT_GT(p.production[t], 0) << "port " << n << " commodity " << t;
      }
      // A selling port's price stays positive with ten days of stock.
      EXPECT_LT(k, 100) << "port " << n;
    }
    if (cls > 0) {
      EXPECT_TRUE(buys && sells) << "port " << n;
    }
    patterns[cls].insert(signs);
  }
  // Compares each pair of classes 1 to 3 once. A pattern found in two of them would mean that what
  // a port buys and sells no longer tells its class.
  for (int a = 1; a <= 3; ++a) {
    for (int b = a + 1; b <= 3; ++b) {
      for (const auto& pattern : patterns[a]) EXPECT_EQ(patterns[b].count(pattern), 0u) << a << " and " << b;
    }
  }
}

}  // namespace
}  // namespace starlane
