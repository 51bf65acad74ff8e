/*
 * Checks the galaxy drawing in both directions: filling the template, and scanning map text back
 * into sectors, warps and markers. PlainTemplate builds a full template without connectors, and
 * HandMap gives two short linked rows for the scan. Maps made by hand begin with
 * kMapHeaderLineCount lines because ReadMapText skips that many before the scan sees anything. The
 * last test joins both halves by placing sectors, filling the template and scanning the result.
 */
#include "init/template.h"

#include <gtest/gtest.h>

#include <regex>

#include "init/placement.h"

namespace starlane {
namespace {

// A template whose every cell is a placeholder (the Union cells numbered) and
// which draws no connectors.
GalaxyTemplate PlainTemplate() {
  GalaxyTemplate t;
  for (int row = 1; row <= kGridRows; ++row) {
    std::string line(kMapPadWidth + 1, ' ');
    for (int column = 1; column <= kGridColumns; ++column) {
      std::string text = "...";
      for (const UnionCell& u : kUnionCells) {
        // Drawn as "001" to "007", so FillTemplate finds no placeholder in these cells.
        if (u.row == row && u.column == column) text = "00" + std::to_string(u.sector);
      }
      line.replace(static_cast<std::size_t>(CellPosition(column, row)), 3, text);
    }
    t.lines.push_back(line);
    if (row < kGridRows) {
      // Eight spaces, because a line of 5 characters or fewer fails the template check and is
      // dropped on reading.
      t.lines.push_back("        ");
      t.lines.push_back("        ");
    }
  }
  return t;
}

// Matches do not overlap, so each drawn cell yields one number, and stoi reads decimal despite
// leading zeros: "008" gives 8.
std::vector<int> NumbersIn(const std::string& line) {
  std::vector<int> numbers;
  std::regex three("[0-9]{3}");
  for (auto it = std::sregex_iterator(line.begin(), line.end(), three); it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stoi(it->str()));
  }
  return numbers;
}

TEST(FillTemplate, WritesThreeDigitsWithZeroForSectorThousand) {
  SectorGrid grid;
  grid.Set(1, 1, 8);
  grid.Set(2, 1, 45);
  grid.Set(3, 1, 1000);
  std::vector<std::string> lines = FillTemplate(PlainTemplate(), grid);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kTemplateLineCount));
  EXPECT_EQ(lines[0].substr(0, 24), "     008     045     000");
  EXPECT_NE(lines[0].find("..."), std::string::npos);  // empty cells keep their placeholder
}

TEST(FillTemplate, UnionCellsConsumeAColumnButNoPlaceholder) {
  GalaxyTemplate t = PlainTemplate();
  SectorGrid grid;
  for (const UnionCell& u : kUnionCells) grid.Set(u.column, u.row, u.sector);
  std::vector<int> expected;
  for (int column = 1; column <= kGridColumns; ++column) {
    // Skips columns 9, 10 and 11, which hold Union sectors 5, 1 and 2. That leaves 101 to 108 and
    // 112 to 120, 17 numbers in all.
    if (grid.At(column, 25) != 0) continue;
    grid.Set(column, 25, 100 + column);
    expected.push_back(100 + column);
  }
  ASSERT_EQ(expected.size(), 17u);
  // Row 25's line with its Union numbers removed holds columns 1-8 and 12-20 in order.
  std::string filled = FillTemplate(t, grid)[72];
  std::vector<int> numbers;
  for (int n : NumbersIn(filled)) {
    if (n > 7) numbers.push_back(n);
  }
  EXPECT_EQ(numbers, expected);
  EXPECT_EQ(filled.find("..."), std::string::npos);
}

// Rows 1 and 2 of a map drawn by hand (margin first):
//   008 links east, south-west and south-east; 009 links both ways and marks
//   class 1; 010 draws no west link ("--->" ends in ">") and marks class 3;
//   011 links north-east and east; 1000 ("000") links west and north-west and
//   is the headquarters.
std::vector<std::string> HandMap() {
  std::vector<std::string> lines(kMapHeaderLineCount, "header");
  lines.push_back("     008 ----009!--->010#");
  // Each connector line serves one row: row 1 looks for its southern connectors in this upper
  // line, row 2 for its northern ones in the lower line. A diagonal link is two-way only when both
  // lines draw it.
  lines.push_back("     /  \\");
  lines.push_back("    /    \\");
  lines.push_back(" 011 ----000*");
  return lines;
}

TEST(ScanMap, ReadsEachCellsOwnConnectorsAndMarkers) {
  GalaxyScan scan = ScanMap(ReadMapText(HandMap()));
  EXPECT_EQ(scan.sectorsFound, 5);
  // The link between 009 and 010 is one-way: 009 finds '-' at window column 13, but 010 finds '>'
  // at column 8 and records no west warp.
  struct Case {
    int sector;
    std::array<std::int16_t, 6> warps;  // east, NE, NW, west, SW, SE
  } cases[] = {
      {8, {9, 0, 0, 0, 11, 1000}}, {9, {10, 0, 0, 8, 0, 0}},    {10, {0, 0, 0, 0, 0, 0}},
      {11, {1000, 8, 0, 0, 0, 0}}, {1000, {0, 0, 8, 11, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scan.warps[static_cast<std::size_t>(c.sector)], c.warps) << "sector " << c.sector;
  EXPECT_EQ(scan.portSectors[1], std::vector<int>{9});
  EXPECT_EQ(scan.portSectors[3], std::vector<int>{10});
  EXPECT_TRUE(scan.portSectors[0].empty());
  EXPECT_EQ(scan.headquarters, 1000);
  EXPECT_EQ(scan.secondary, 0);
}

// The 'x' after 015 is no marker, so that cell counts as a sector but joins no list: 6 cells in
// row 1 and 4 in row 2 make 10.
TEST(ScanMap, MarkersFillTheirListsInScanOrder) {
  std::vector<std::string> lines(kMapHeaderLineCount, "");
  lines.push_back("     010$    011^    012&    013@    014^    015x");
  lines.push_back("        ");
  lines.push_back("        ");
  lines.push_back(" 016$    017^    018#    019!");
  GalaxyScan scan = ScanMap(ReadMapText(lines));
  EXPECT_EQ(scan.portSectors[0], (std::vector<int>{10, 16}));
  EXPECT_EQ(scan.portSectors[1], std::vector<int>{19});
  EXPECT_EQ(scan.portSectors[2], std::vector<int>{13});
  EXPECT_EQ(scan.portSectors[3], std::vector<int>{18});
  EXPECT_EQ(scan.hangOuts, (std::vector<int>{11, 14, 17}));
  EXPECT_EQ(scan.secondary, 12);
  EXPECT_EQ(scan.sectorsFound, 10);
}

// Three blank lines above and three below give the edge rows a full window, so 2 kept lines become
// 8. The first character of a line is margin and is cut off, yet greatestLength still counts it:
// 170 characters stored, 171 reported.
TEST(ReadMapText, SkipsTheHeaderDropsShortLinesAndPads) {
  std::vector<std::string> lines(kMapHeaderLineCount, "a header line that is long");
  lines.push_back(" 12345");  // 6 characters: kept
  lines.push_back(" 1234");   // 5: dropped
  lines.push_back("x" + std::string(170, 'y'));
  MapText text = ReadMapText(lines);
  ASSERT_EQ(text.lines.size(), 8u);
  EXPECT_EQ(text.lines[0], std::string(kMapPadWidth, ' '));
  EXPECT_EQ(text.lines[3], "12345");
  EXPECT_EQ(text.lines[4], std::string(170, 'y'));
  EXPECT_EQ(text.lines[7], std::string(kMapPadWidth, ' '));
  EXPECT_EQ(text.greatestLength, 171);
}

TEST(ScanMap, ShortConnectorLineShiftsEveryRowBelow) {
  // A connector line of 5 characters or fewer is dropped on reading, so the
  // row below is read as a connector line and its sector is lost.
  std::vector<std::string> lines = HandMap();
  lines[kMapHeaderLineCount + 2] = "    ";
  // The scan expects row 2's numbers at text index 6, but they have moved up to index 5. Only 008,
  // 009 and 010 from row 1 remain.
  EXPECT_EQ(ScanMap(ReadMapText(lines)).sectorsFound, 3);
}

// "000" means 1000, while blanks and dots give 0. Digits before another character or the end of
// the text still count, so "12-" gives 12, and a column off either end gives 0.
TEST(SectorAt, ReadsThreeCharacters) {
  struct Case {
    const char* text;
    int column;
    int sector;
  } cases[] = {{"123", 1, 123}, {"000", 1, 1000}, {"  7", 1, 7},    {"...", 1, 0},   {"   ", 1, 0},
               {"12-", 1, 12},  {"-12", 1, 0},    {"x123", 2, 123}, {"1234", 3, 34}, {"123", 3, 3},
               {"123", 4, 0},   {"123", 9, 0},    {"123", 0, 0},    {"123", -5, 0},  {"", 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(SectorAt(c.text, c.column), c.sector) << c.text << " at " << c.column;
}

TEST(CheckTemplateLines, RefusesShortFilesAndShortLines) {
  std::string error;
  std::vector<std::string> lines = PlainTemplate().lines;
  EXPECT_TRUE(CheckTemplateLines(lines, &error));
  std::vector<std::string> fewer(lines.begin(), lines.end() - 1);
  EXPECT_FALSE(CheckTemplateLines(fewer, &error));
  EXPECT_NE(error.find("147 lines"), std::string::npos) << error;
  lines[40] = "     ";
  EXPECT_FALSE(CheckTemplateLines(lines, &error));
  EXPECT_NE(error.find("line 41"), std::string::npos) << error;
}

TEST(ScanMap, PlainTemplateRoundTripFindsEverySectorOnce) {
  PlacementResult placement = PlaceSectors();
  std::vector<std::string> map = MapHeader(ClockReading{});
  for (const std::string& line : FillTemplate(PlainTemplate(), placement.grid)) map.push_back(line);
  // Counting per sector catches one number lost while another appears twice, which the total alone
  // would miss.
  std::vector<int> seen(kSectorCount + 1, 0);
  GalaxyScan scan = ScanMap(ReadMapText(map), [&](const ScanWindow& w, int) {
    int s = SectorAt(w[3], 9);
    if (s > 0) ++seen[static_cast<std::size_t>(s)];
  });
  EXPECT_EQ(scan.sectorsFound, kSectorCount);
  for (int s = 1; s <= kSectorCount; ++s) EXPECT_EQ(seen[static_cast<std::size_t>(s)], 1) << "sector " << s;
}

}  // namespace
}  // namespace starlane
