// SLMAINT /LOCKTEST on the real program: two copies at once in one game
// directory, a copy alone, and a first copy whose replaced file never comes.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gamedb/byte_lock.h"
#include "testing/play_testing.h"

namespace starlane {
namespace {

using harness::StripAnsi;
using testing::GameDirectory;
using testing::StartProgram;

// The names in the game directory that start with "SLLOCK."; rfind from position 0 matches only a
// prefix.
std::vector<std::string> TestFiles(const GameDirectory& game) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(game.Path())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("SLLOCK.", 0) == 0) found.push_back(name);
  }
  return found;
}

TEST(LockTest, TwoCopiesAtOnceBothPass) {
  GameDirectory game;
  auto first = StartProgram(game, "SLMAINT", 0, {"/LOCKTEST=30"});
  // This line is shown only after byte 0 is taken, so the roles are settled before the other
  // program starts. Without the wait, either could become the second copy.
  ASSERT_TRUE(first->Line().WaitFor("this is the first copy")) << StripAnsi(first->Line().Output());
  auto second = StartProgram(game, "SLMAINT", 0, {"/LOCKTEST=30"});
  EXPECT_EQ(second->WaitExit(), 0) << StripAnsi(second->Line().Output());
  EXPECT_EQ(first->WaitExit(), 0) << StripAnsi(first->Line().Output());
  for (auto* run : {first.get(), second.get()}) {
    const std::string screen = StripAnsi(run->Line().Output());
    EXPECT_NE(screen.find("Lock test passed: locks and files replaced by a rename work between this copy ("),
              std::string::npos)
        << screen;
  }
  EXPECT_NE(StripAnsi(second->Line().Output()).find("this is the second copy"), std::string::npos);
  // Looked at only after both exits, since the first copy removes the files as its last step
  // before the verdict.
  const std::vector<std::string> left = TestFiles(game);
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST(LockTest, ACopyAloneSaysSoAfterItsWait) {
  GameDirectory game;
  // Kept to show that /LOCKTEST leaves the daily run alone.
  const int dayBefore = game.Data().GetGeneral().LastMaintenanceDay;
  auto run = StartProgram(game, "SLMAINT", 1, {"/LOCKTEST=1"});
  // Byte 0 is free, so the program becomes the first copy, waits one second and ends with the
  // status for no partner.
  EXPECT_EQ(run->WaitExit(), 2);
  const std::string screen = StripAnsi(run->Line().Output());
  EXPECT_NE(screen.find("Lock test: no second copy came within 1 seconds."), std::string::npos) << screen;
  EXPECT_NE(screen.find("Start SLMAINT /LOCKTEST on the other machine at the same time."), std::string::npos);
  EXPECT_EQ(game.Data().GetGeneral().LastMaintenanceDay, dayBefore) << "the test ran a day";
}

// A first copy (this test) that holds its locks and says it has replaced
// the probe file, which still holds its old contents: the second copy finds
// it out and says what failed.
TEST(LockTest, AReplacementThatIsNotSeenFails) {
  GameDirectory game;
  // The locks last only while this descriptor is open, so it is closed after the program has
  // exited.
  const int fd = ::open((game.Path() + "/SLLOCK.TST").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(SetByteLock(fd, F_WRLCK, 0, 1, false), 0);
  // Step 2 at once satisfies the second copy's waits for step 1 and for step 2, as WaitFor accepts
  // a later step. The temporary stream closes at the end of the statement, so the text is in the
  // file before byte 3 is taken.
  std::ofstream(game.Path() + "/SLLOCK.A") << "4711 2 a test\n";
  // The token is right and only "old" differs from "replaced", so it is the contents that fail the
  // check.
  std::ofstream(game.Path() + "/SLLOCK.DAT") << "4711 0 old\n";
  // Taken last: the second copy reads SLLOCK.A only once it finds byte 3 held.
  ASSERT_EQ(SetByteLock(fd, F_WRLCK, 3, 1, false), 0);
  auto run = StartProgram(game, "SLMAINT", 0, {"/LOCKTEST=10"});
  EXPECT_EQ(run->WaitExit(), 1);
  const std::string screen = StripAnsi(run->Line().Output());
  EXPECT_NE(screen.find("Lock test FAILED: a file replaced by a rename on the other machine was not read with its "
                        "new contents."),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Do not play the game from several machines on this directory."), std::string::npos);
  // The second copy took the token 4711 from SLLOCK.A and reports its failure under it.
  EXPECT_NE(game.ReadFile("SLLOCK.B").find("4711 fail "), std::string::npos) << "the first copy is told";
  ::close(fd);
}

}  // namespace
}  // namespace starlane
