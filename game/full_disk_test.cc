// SL2 on a disk that is full (a small tmpfs over the game directory; root
// only, skipped elsewhere): a write that fails is reported as failed, never
// as done, and leaves the file as it was.
#include <gtest/gtest.h>

#include <fstream>

#include "gamedb/change_journal.h"
#include "gamedb/names.h"
#include "testing/play_testing.h"

namespace starlane::testing {
namespace {

// The alias's record would cross into a page the disk no longer has: the
// part that fitted is taken back, and the caller is not told it was recorded.
TEST(FullDisk, AnAliasThatCannotBeRecordedIsNotReportedAsRecorded) {
  GameDirectory game(WithAliases());
  SmallDisk disk(game, 1536);
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
  for (int i = 0; i < 50; ++i) AddName(game.Files(), "Real " + std::to_string(i), "Alias " + std::to_string(i));
  const std::string names = game.ReadFile("SLNAME.DAT");
  ASSERT_EQ(names.size(), 51u * kNameRecordLength) << "the next record starts 16 bytes before a page ends";
  std::ofstream(game.Path() + "/ERRORS.DOR") << "an older line\r\n";
  ChangeJournal::Open(game.Files());  // made with its room, as at any earlier visit
  disk.Fill();

  Visit v(game);
  ASSERT_TRUE(v.Answer("John, Do you wish to use an Alias? ([Y]/N) ", "Y")) << v.Shown();
  ASSERT_TRUE(v.Answer("Enter the FULL name of your Alias? ", "Red Baron")) << v.Shown();
  ASSERT_TRUE(v.Answer("Is this correct (Y/[N])? ", "Y")) << v.Shown();
  EXPECT_EQ(v.Exit(), 1) << v.Shown();
  EXPECT_EQ(v.Shown().find("Your Alias has been recorded."), std::string::npos) << v.Shown();
  EXPECT_EQ(v.Shown().find("Welcome "), std::string::npos) << v.Shown();
  const std::string after = game.ReadFile("SLNAME.DAT");
  EXPECT_EQ(after.size(), names.size()) << "a part of the record was left";
  EXPECT_TRUE(after == names) << "SLNAME.DAT changed";
  EXPECT_NE(game.LastLineOf("ERRORS.DOR").find("SLNAME.DAT: No space left on device"), std::string::npos)
      << game.ReadFile("ERRORS.DOR");
}

}  // namespace
}  // namespace starlane::testing
