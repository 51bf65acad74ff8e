#include "gamedb/session_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "gamedb/errors.h"

namespace starlane {
namespace {

struct flock PlayerByte(short type, int record) {
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = record;
  fl.l_len = 1;
  fl.l_pid = 0;  // required for open-file-description locks
  return fl;
}

int Control(int fd, int command, struct flock& fl) {
  int result = 0;
  while ((result = ::fcntl(fd, command, &fl)) != 0 && errno == EINTR) {
  }
  return result;
}

}  // namespace

std::optional<PlayerSessionLock> PlayerSessionLock::TryLock(const FileOptions& options, int record) {
  options.TraceOpening(kSessionLockFile);
  const int fd = ::open(options.PathOf(kSessionLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) ThrowFileError(errno, "Open", kSessionLockFile);
  struct flock fl = PlayerByte(F_WRLCK, record);
  if (Control(fd, F_OFD_SETLK, fl) != 0) {
    const int err = errno;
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
  struct flock fl = PlayerByte(F_WRLCK, record);
  const int result = Control(fd, F_OFD_GETLK, fl);
  const int err = errno;
  ::close(fd);
  if (result != 0) ThrowFileError(err, "TestSession", kSessionLockFile);
  return fl.l_type != F_UNLCK;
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
    struct flock fl = PlayerByte(F_WRLCK, from);
    fl.l_len = to - from + 1;
    if (Control(fd, F_OFD_GETLK, fl) != 0) {
      const int err = errno;
      ::close(fd);
      ThrowFileError(err, "TestSession", kSessionLockFile);
    }
    if (fl.l_type == F_UNLCK) continue;
    const int first = static_cast<int>(std::max<off_t>(fl.l_start, from));
    const int last = fl.l_len == 0 ? to : static_cast<int>(std::min<off_t>(fl.l_start + fl.l_len - 1, to));
    for (int r = first; r <= last; ++r) playing.push_back(r);
    ranges.emplace_back(from, first - 1);
    ranges.emplace_back(last + 1, to);
  }
  ::close(fd);
  std::sort(playing.begin(), playing.end());
  return playing;
}

}  // namespace starlane
