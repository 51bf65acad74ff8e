// The session lock of a player: one holder at a time, gone with its process.
#include "gamedb/session_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "gamedb/testing.h"

namespace starlane {
namespace {

TEST(SessionLock, OneHolderPerPlayerUntilReleased) {
  testing::TempDir dir;
  const FileOptions files = dir.Options();
  EXPECT_FALSE(IsPlayerInSession(files, 2));  // before the file exists

  auto first = PlayerSessionLock::TryLock(files, 2);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->Record(), 2);
  EXPECT_FALSE(PlayerSessionLock::TryLock(files, 2).has_value());
  EXPECT_TRUE(IsPlayerInSession(files, 2));
  // Neighbouring players are not held by it.
  for (int other : {3, 255, 256}) {
    EXPECT_FALSE(IsPlayerInSession(files, other)) << other;
    EXPECT_TRUE(PlayerSessionLock::TryLock(files, other).has_value()) << other;
  }

  first.reset();
  EXPECT_FALSE(IsPlayerInSession(files, 2));
  auto moved = PlayerSessionLock::TryLock(files, 2);
  ASSERT_TRUE(moved.has_value());
  PlayerSessionLock kept = std::move(*moved);
  moved.reset();  // the moved-from lock releases nothing
  EXPECT_TRUE(IsPlayerInSession(files, 2));
}

// Every held player is found, whatever order the sessions began in: the
// system reports any one lock of a range, not the lowest.
TEST(SessionLock, PlayersInSessionFindsEveryHolder) {
  const std::vector<std::vector<int>> orders = {{3, 2}, {9, 5, 2, 7}, {2, 10}, {10, 4, 6, 3}};
  for (const std::vector<int>& order : orders) {
    testing::TempDir dir;
    const FileOptions files = dir.Options();
    std::vector<PlayerSessionLock> held;
    for (int record : order) held.push_back(*PlayerSessionLock::TryLock(files, record));
    std::vector<int> expected = order;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(PlayersInSession(files, 10), expected) << ::testing::PrintToString(order);
  }
}

// Waits until the child closed its end of `pipeFds` (by exiting or by exec).
void WaitForClose(int pipeFds[2]) {
  ::close(pipeFds[1]);
  char byte = 0;
  while (::read(pipeFds[0], &byte, 1) > 0) {
  }
  ::close(pipeFds[0]);
}

TEST(SessionLock, AKilledHolderFreesThePlayer) {
  testing::TempDir dir;
  const FileOptions files = dir.Options();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = PlayerSessionLock::TryLock(files, 7);
    if (!lock) ::_exit(1);
    ::close(ready[1]);  // tells the parent the lock is held
    ::pause();
    ::_exit(0);
  }
  WaitForClose(ready);
  EXPECT_TRUE(IsPlayerInSession(files, 7));
  EXPECT_FALSE(PlayerSessionLock::TryLock(files, 7).has_value());

  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(IsPlayerInSession(files, 7));
  EXPECT_TRUE(PlayerSessionLock::TryLock(files, 7).has_value());
}

TEST(SessionLock, AProgramStartedByTheHolderDoesNotKeepIt) {
  testing::TempDir dir;
  const FileOptions files = dir.Options();
  auto lock = PlayerSessionLock::TryLock(files, 4);
  ASSERT_TRUE(lock.has_value());
  int execed[2];
  ASSERT_EQ(::pipe2(execed, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  WaitForClose(execed);  // the child's copy closed at its exec
  lock.reset();
  EXPECT_FALSE(IsPlayerInSession(files, 4)) << "the shell the holder started still holds the player";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace starlane
