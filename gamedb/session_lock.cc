/*
 * Turns player record numbers into byte locks on one file, to hold one player, to hold several
 * through one descriptor, or to ask who is held without taking anything. The takers create the
 * file when it is missing, while the askers open it read-only and take a missing file to mean
 * nobody is playing. A lock held elsewhere is an ordinary result; other failures go to
 * ThrowFileError.
 */
#include "gamedb/session_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "gamedb/byte_lock.h"
#include "gamedb/errors.h"

namespace starlane {

std::optional<PlayerSessionLock> PlayerSessionLock::TryLock(const FileOptions& options, int record) {
  options.TraceOpening(kSessionLockFile);
  ByteLockAttempt attempt = ByteLock::TryTake(options.PathOf(kSessionLockFile), record);
  if (attempt.openError != 0) ThrowFileError(attempt.openError, "Open", kSessionLockFile);
  if (attempt.lock) return PlayerSessionLock(std::move(*attempt.lock), record);
  if (attempt.Busy()) return std::nullopt;
  ThrowFileError(attempt.lockError, "LockSession", kSessionLockFile);
}

PlayerSessionLocks::PlayerSessionLocks(const FileOptions& options) {
  options.TraceOpening(kSessionLockFile);
  fd_ = ::open(options.PathOf(kSessionLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) ThrowFileError(errno, "Open", kSessionLockFile);
}

PlayerSessionLocks::~PlayerSessionLocks() {
  if (fd_ >= 0) ::close(fd_);  // releases every lock taken through it
}

// A refusal leaves the locks already added in place; the caller decides whether to go on.
bool PlayerSessionLocks::TryAdd(int record) {
  const int err = SetByteLock(fd_, F_WRLCK, record, 1, false);
  if (err == 0) return true;
  // POSIX lets fcntl report a conflicting lock with either of these codes.
  if (err == EAGAIN || err == EACCES) return false;
  ThrowFileError(err, "LockSession", kSessionLockFile);
}

bool IsPlayerInSession(const FileOptions& options, int record) {
  options.TraceOpening(kSessionLockFile);
  const int fd = ::open(options.PathOf(kSessionLockFile).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;  // no session has ever begun here
    ThrowFileError(errno, "Open", kSessionLockFile);
  }
  const HeldRange held = FindHeldByteLock(fd, record, 1);
  ::close(fd);
  if (held.error != 0) ThrowFileError(held.error, "TestSession", kSessionLockFile);
  return held.held;
}

std::vector<int> PlayersInSession(const FileOptions& options, int lastRecord) {
  std::vector<int> playing;
  options.TraceOpening(kSessionLockFile);
  const int fd = ::open(options.PathOf(kSessionLockFile).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return playing;
    ThrowFileError(errno, "Open", kSessionLockFile);
  }
  // A test of a range reports one lock in it, not necessarily the lowest:
  // the parts of the range on either side of it are tested in turn.
  std::vector<std::pair<int, int>> ranges = {{2, lastRecord}};
  // With records 2 to 10 and locks on 4 and 6, a report of 6 leaves 2 to 5 and 7 to 10 to test; 4
  // then turns up in the first part.
  while (!ranges.empty()) {
    const auto [from, to] = ranges.back();
    ranges.pop_back();
    // Drops the empty parts left at the edges, which would otherwise ask for a length of 0, to
    // fcntl a range without end.
    if (from > to) continue;
    const HeldRange held = FindHeldByteLock(fd, from, to - from + 1);
    if (held.error != 0) {
      ::close(fd);
      ThrowFileError(held.error, "TestSession", kSessionLockFile);
    }
    if (!held.held) continue;
    const int first = static_cast<int>(std::max<off_t>(held.start, from));
    // A length of 0 means the lock has no end, so it is cut at this range's end. One report may
    // also cover several neighbouring records.
    const int last = held.length == 0 ? to : static_cast<int>(std::min<off_t>(held.start + held.length - 1, to));
    for (int r = first; r <= last; ++r) playing.push_back(r);
    ranges.emplace_back(from, first - 1);
    ranges.emplace_back(last + 1, to);
  }
  ::close(fd);
  std::sort(playing.begin(), playing.end());
  return playing;
}

}  // namespace starlane
