// The real SLMAINT on a game directory that fills up or turns read-only: a
// small tmpfs mounted over the game directory (root only; skipped
// elsewhere). A write that fails names its file and the system's error on
// the screen and in ERRORS.DOR, leaves the file as it was, and the day is
// not counted done; with room again the next run completes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gamedb/messages.h"
#include "gamedb/text.h"
#include "testing/play_testing.h"

namespace starlane {
namespace {

namespace fs = std::filesystem;
using harness::StripAnsi;
using testing::GameDirectory;
using testing::SmallDisk;
using testing::StartProgram;

std::string Bytes(const GameDirectory& game, const std::string& name) { return game.ReadFile(name); }

std::vector<std::string> NewFilesLeft(const GameDirectory& game) {
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(game.Path())) {
    if (e.path().filename().string().find(".NEW-") != std::string::npos) left.push_back(e.path().filename());
  }
  return left;
}

TEST(FullDisk, AFailedWriteNamesTheFileLeavesItAndTheDayIsDoneOnceThereIsRoom) {
  GameDirectory game;
  SmallDisk disk(game, 1536);
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
  // A day on a disk with room, so that the journals have their room.
  ASSERT_EQ(StartProgram(game, "SLMAINT", 1, {"/M"})->WaitExit(), 0);
  // A read report before an unread one: the compaction must rewrite the file.
  RecordFighterLoss(game.Files(), 2, 3, 5);
  RecordFighterLoss(game.Files(), 4, 3, 6);
  ASSERT_EQ(TakePlayerMessages(game.Files(), 2).size(), 1u);
  std::ofstream(game.Path() + "/ERRORS.DOR") << "an older line\r\n";  // its page has room for the next
  const std::string messages = Bytes(game, kPlayerMessageFile);
  const std::string radio = Bytes(game, kRadioMessageFile);

  disk.Fill();
  auto full = StartProgram(game, "SLMAINT", 2, {"/M"});
  EXPECT_EQ(full->WaitExit(), 1);
  const std::string screen = StripAnsi(full->Line().Output());
  const std::string named = "SLPMSG.DAT: No space left on device";
  EXPECT_NE(screen.find(named), std::string::npos) << screen;
  EXPECT_NE(game.LastLineOf("ERRORS.DOR").find("Error>  61 Line>  1002  " + named), std::string::npos)
      << game.ReadFile("ERRORS.DOR");
  EXPECT_EQ(Bytes(game, kPlayerMessageFile), messages);
  EXPECT_EQ(Bytes(game, kRadioMessageFile), radio);
  EXPECT_TRUE(NewFilesLeft(game).empty()) << NewFilesLeft(game).front();
  EXPECT_EQ(game.Data().GetGeneral().LastMaintenanceDay, game.Today(1)) << "a failed day counted done";

  disk.Free();
  ASSERT_EQ(StartProgram(game, "SLMAINT", 2, {"/M"})->WaitExit(), 0);
  EXPECT_EQ(game.Data().GetGeneral().LastMaintenanceDay, game.Today(2));
  const RecordFile f = RecordFile::Open(game.Files(), kPlayerMessageFile, kPlayerMessageLength);
  const PlayerMessage head = DecodePlayerMessage(f.Get(1));
  EXPECT_EQ(head.To, 2) << "compacted: the one unread report";
  EXPECT_EQ(DecodePlayerMessage(f.Get(2)).To, 4);
}

TEST(FullDisk, AReadOnlyDirectoryStopsTheRunWithTheFileNamedOnTheScreen) {
  GameDirectory game;
  SmallDisk disk(game, 1536);
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
  const std::string data = Bytes(game, "SLDATA.DAT");
  ASSERT_TRUE(disk.MakeReadOnly());
  auto run = StartProgram(game, "SLMAINT", 1, {"/M"});
  EXPECT_EQ(run->WaitExit(), 1);
  const std::string screen = StripAnsi(run->Line().Output());
  EXPECT_NE(screen.find(": Read-only file system"), std::string::npos) << screen;
  EXPECT_NE(screen.find("(ERRORS.DOR cannot be written: "), std::string::npos) << screen;
  EXPECT_EQ(Bytes(game, "SLDATA.DAT"), data);
}

}  // namespace
}  // namespace starlane
