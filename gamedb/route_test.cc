/*
 * Runs FindPath on small hand-built tables and checks the steps, the unreachable cases, bad warp
 * values and the number of progress calls; then checks the failure line and the table loader
 * against a blank game in a temporary directory. Table and Chain build graphs whose unset slots
 * are 0, so a case lists just the warps it needs.
 */
#include "gamedb/route.h"

#include <gtest/gtest.h>

#include "gamedb/testing.h"
#include "gamedb/text_file.h"

namespace starlane {
namespace {

// A table of `sectors` sectors with the warps given as {sector, {slots}}.
WarpTable Table(int sectors, std::initializer_list<std::pair<int, std::array<std::int16_t, 6>>> warps) {
  // One entry more than there are sectors, because index 0 is unused; FindPath takes the size less
  // one as the highest sector.
  WarpTable table(static_cast<std::size_t>(sectors + 1));
  for (const auto& [s, slots] : warps) table[static_cast<std::size_t>(s)] = slots;
  return table;
}

// A one-way chain 1 -> 2 -> ... -> sectors.
WarpTable Chain(int sectors) {
  WarpTable table(static_cast<std::size_t>(sectors + 1));
  for (int s = 1; s < sectors; ++s) table[static_cast<std::size_t>(s)][0] = static_cast<std::int16_t>(s + 1);
  return table;
}

// In the first case sector 1 lists 3 before 2, so 3 is queued first and claims 4 before 2 is
// taken: the slot order decides, not the sector number.
TEST(FindPath, TheFewestWarpsWinAndTiesGoToTheFirstFound) {
  struct {
    const char* name;
    WarpTable warps;
    int from, to;
    std::vector<int> steps;
  } cases[] = {
      {"the lower slot wins", Table(9, {{1, {3, 2}}, {2, {4}}, {3, {4}}}), 1, 4, {3, 4}},
      {"an empty slot in between", Table(9, {{1, {0, 0, 2, 0, 3}}, {2, {0, 4}}, {3, {4}}}), 1, 4, {2, 4}},
      // 2 is queued before 3, so 2's last slot beats 3's first.
      {"the earlier queued sector wins", Table(9, {{1, {2, 3}}, {2, {0, 0, 0, 0, 0, 5}}, {3, {5}}}), 1, 5, {2, 5}},
      {"fewer warps beat a lower slot", Table(9, {{1, {2, 4}}, {2, {3}}, {3, {5}}, {4, {5}}}), 1, 5, {4, 5}},
      {"a one-way warp is not taken backwards", Table(9, {{1, {2}}, {2, {3}}, {3, {1}}}), 2, 1, {3, 1}},
      {"to the start itself", Table(9, {{1, {2}}}), 1, 1, {}},
  };
  for (const auto& c : cases) {
    const Course course = FindPath(c.warps, c.from, c.to);
    EXPECT_TRUE(course.found) << c.name;
    EXPECT_EQ(course.steps, c.steps) << c.name;
    EXPECT_EQ(course.Hops(), static_cast<int>(c.steps.size())) << c.name;
  }
}

// The numbers outside the table, 0, 10 and -9 against sectors 1 to 9, must be turned away before
// they index anything.
TEST(FindPath, NoCourseWhereNoWarpChainLeads) {
  struct {
    const char* name;
    WarpTable warps;
    int from, to;
  } cases[] = {
      {"one-way only", Table(9, {{1, {2}}}), 2, 1},
      {"cut off", Table(9, {{1, {2}}, {2, {1}}, {3, {4}}}), 1, 4},
      {"no warps at all", Table(9, {}), 5, 6},
      {"start outside the table", Table(9, {{1, {2}}}), 0, 2},
      {"destination outside the table", Table(9, {{1, {2}}}), 1, 10},
      {"negative start", Table(9, {{1, {2}}}), -9, 1},
  };
  for (const auto& c : cases) {
    const Course course = FindPath(c.warps, c.from, c.to);
    EXPECT_FALSE(course.found) << c.name;
    EXPECT_TRUE(course.steps.empty()) << c.name;
  }
}

// Warps the editor stored outside 1 .. sectors lead nowhere and index nothing.
TEST(FindPath, WarpsOutsideTheTableAreNoWarps) {
  // Slots -1, 6, 32767 and -32768 fall outside 1 to 5. Of the two left, 5 stands before 2, so it
  // reaches 3 first. Sector 3 has a lone warp to 1000, so the search from it ends after one
  // sector.
  const WarpTable warps = Table(5, {{1, {-1, 6, 32767, -32768, 5, 2}}, {2, {3}}, {3, {1000}}, {5, {0, 3}}});
  const Course course = FindPath(warps, 1, 3);
  ASSERT_TRUE(course.found);
  EXPECT_EQ(course.steps, (std::vector<int>{5, 3}));
  EXPECT_FALSE(FindPath(warps, 3, 2).found);
}

TEST(FindPath, OneProgressCallForEveryFifteenSectorsTaken) {
  // On a chain the search takes to - 1 sectors off its queue.
  struct {
    // A call comes after 14, 29, 44 and 59 sectors taken. For 15 the search takes 14, giving one
    // call; for 45 it takes 44, giving three.
    int to, calls;
  } cases[] = {{2, 0}, {14, 0}, {15, 1}, {44, 2}, {45, 3}, {46, 3}, {60, 4}};
  const WarpTable warps = Chain(100);
  for (const auto& c : cases) {
    int calls = 0;
    const Course course = FindPath(warps, 1, c.to, [&] { ++calls; });
    EXPECT_EQ(calls, c.calls) << "to " << c.to;
    EXPECT_EQ(course.Hops(), c.to - 1) << "to " << c.to;
  }
  int calls = 0;
  EXPECT_FALSE(FindPath(warps, 50, 1, [&] { ++calls; }).found);
  EXPECT_EQ(calls, 3) << "51 sectors taken from 50 to the end of the chain";
}

TEST(FindPath, TheFailureLineIsLoggedAsTheNews) {
  // NumberText puts a blank before the number, so the text after "from sector" needs none, and "to
  // sector ", which has its own, shows two.
  EXPECT_EQ(PathNotFoundLine(3, 250), "*** Error - Sector path not found - from sector 3 to sector  250");
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), 2);
  EXPECT_EQ(LogPathNotFound(dir.Options(), data, 7, 8), PathNotFoundLine(7, 8));
  data.UpdateGeneral([](GeneralRecord& g) { g.SysopMessagesOff = 1; });
  LogPathNotFound(dir.Options(), data, 9, 10);
  EXPECT_EQ(ReadTextLines(dir.File("SLMESG.DAT")), std::vector<std::string>{PathNotFoundLine(7, 8)})
      << "nothing is logged while news lines are off";
}

TEST(LoadWarpTable, HoldsEverySectorsSlots) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), 2);
  data.UpdateSector(1, [](SectorRecord& s) {
    s.Warp1 = 2;
    s.Warp6 = 1000;
  });
  data.UpdateSector(1000, [](SectorRecord& s) { s.Warp3 = -4; });
  // The 1000 sectors and the unused index 0 make 1001 entries. Warp6 lands at index 5, and the -4
  // is kept as stored, since the range check belongs to FindPath.
  const WarpTable warps = LoadWarpTable(data);
  ASSERT_EQ(warps.size(), 1001u);
  EXPECT_EQ(warps[1], (std::array<std::int16_t, 6>{2, 0, 0, 0, 0, 1000}));
  EXPECT_EQ(warps[1000], (std::array<std::int16_t, 6>{0, 0, -4, 0, 0, 0}));
  EXPECT_EQ(FindPath(warps, 1, 1000).steps, std::vector<int>{1000});
}

}  // namespace
}  // namespace starlane
