/*
 * Tests the settings file by parsing literal texts and by a round trip through a temporary
 * directory. The parsing cases fix how items map to fields by position; the round trip also checks
 * the written lines themselves.
 */
#include <gtest/gtest.h>

#include "gamedb/config.h"
#include "gamedb/testing.h"
#include "gamedb/text_file.h"

namespace starlane {
namespace {

TEST(ConfigTest, ShortFileKeepsTheDefaultsOfMissingItems) {
  GameConfig c = ParseConfig("TOPTEN.TXT\r\n10\r\n");
  EXPECT_EQ(c.topTenFile, "TOPTEN.TXT");
  EXPECT_EQ(c.idleTime, "10");
  EXPECT_EQ(c.aliases, 0);
  EXPECT_EQ(c.maxMinutes, 30);
  EXPECT_EQ(c.bbsInfoFile, "MESSAGES");
  EXPECT_EQ(c.network, 0);
}

// The first line holds two items, so nine lines supply all ten. The quotes keep the comma inside
// the file name.
TEST(ConfigTest, ItemsByCommaQuotesAndLines) {
  GameConfig c = ParseConfig("\"A,B.DAT\", 7\n 1\n 45\n 0\nDOOR32.SYS\n 8\n 0\n-1\n-1\n");
  EXPECT_EQ(c.topTenFile, "A,B.DAT");
  EXPECT_EQ(c.idleTime, "7");
  EXPECT_EQ(c.aliases, 1);
  EXPECT_EQ(c.maxMinutes, 45);
  EXPECT_EQ(c.bbsInfoFile, "DOOR32.SYS");
  EXPECT_EQ(c.bbsType, 8);
  EXPECT_TRUE(c.MaintenanceIsExternal());
  EXPECT_TRUE(c.IsNetwork());
}

// Eight items come before the tested one, which puts it in the ninth place, externalMaintenance.
TEST(ConfigTest, OnlyMinusOneMakesMaintenanceExternal) {
  struct {
    const char* item;
    bool external;
  } cases[] = {{"-1", true}, {" 0", false}, {" 1", false}};
  for (const auto& c : cases) {
    GameConfig config = ParseConfig(std::string("a\n5\n0\n30\n0\nM\n0\n0\n") + c.item + "\n0\n");
    EXPECT_EQ(config.MaintenanceIsExternal(), c.external) << c.item;
  }
}

// The comma makes X the second item, so the 5 meant for idleTime lands in aliases.
TEST(ConfigTest, UnquotedTextWithACommaShiftsTheItems) {
  GameConfig c = ParseConfig("RANK,X\n5\n");
  EXPECT_EQ(c.topTenFile, "RANK");
  EXPECT_EQ(c.idleTime, "X");
  EXPECT_EQ(c.aliases, 5);
}

// The missing file is read first, while the directory is still empty.
TEST(ConfigTest, WriteThenReadAndMissingFile) {
  testing::TempDir dir;
  GameConfig missing;
  EXPECT_EQ(ReadConfig(dir.Options(), missing), ConfigStatus::kMissing);
  EXPECT_EQ(missing.topTenFile, "SL2RANK.DAT");

  GameConfig c;
  c.topTenFile = "C:\\BBS\\TOP.TXT";
  c.aliases = 1;
  c.externalMaintenance = -1;
  c.network = -1;
  WriteConfig(dir.Options(), c);
  auto lines = ReadTextLines(dir.File("SL2.DAT"));
  // The fatal checks come before the indexing below, which would be undefined on a missing or
  // short result.
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 10u);
  // Index 2 is the third item, aliases, with the blank for its sign.
  EXPECT_EQ((*lines)[2], " 1");
  EXPECT_EQ((*lines)[8], "-1");
  GameConfig back;
  EXPECT_EQ(ReadConfig(dir.Options(), back), ConfigStatus::kRead);
  EXPECT_EQ(back.topTenFile, c.topTenFile);
  EXPECT_TRUE(back.UsesAliases());
  EXPECT_TRUE(back.IsNetwork());
  EXPECT_TRUE(back.MaintenanceIsExternal());
}

}  // namespace
}  // namespace starlane
