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
  const int fd = ::open(options.PathOf(kSessionLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) ThrowFileError(errno, "Open", kSessionLockFile);
  if (const int err = SetByteLock(fd, F_WRLCK, record, 1, false); err != 0) {
    ::close(fd);
    if (err == EAGAIN || err == EACCES) return std::nullopt;
    ThrowFileError(err, "LockSession", kSessionLockFile);
  }
  return PlayerSessionLock(fd, record);
}

PlayerSessionLock::PlayerSessionLock(PlayerSessionLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), record_(other.record_) {}

PlayerSessionLock& PlayerSessionLock::operator=(PlayerSessionLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    record_ = other.record_;
  }
  return *this;
}

// Closing the only descriptor of the open file description drops its lock.
PlayerSessionLock::~PlayerSessionLock() {
  if (fd_ >= 0) ::close(fd_);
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
  while (!ranges.empty()) {
    const auto [from, to] = ranges.back();
    ranges.pop_back();
    if (from > to) continue;
    const HeldRange held = FindHeldByteLock(fd, from, to - from + 1);
    if (held.error != 0) {
      ::close(fd);
      ThrowFileError(held.error, "TestSession", kSessionLockFile);
    }
    if (!held.held) continue;
    const int first = static_cast<int>(std::max<off_t>(held.start, from));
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
