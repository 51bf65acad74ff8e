/*
 * Builds a struct flock for a byte range, hands it to fcntl and turns the outcome into an errno
 * value, with 0 for success. TryTake opens a descriptor of its own for one byte's lock, and the
 * ByteLock it returns owns that descriptor, so moving the object moves the lock. A descriptor of
 * -1 marks an object that owns nothing.
 */
#include "gamedb/byte_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace starlane {
namespace {

struct flock Range(short type, off_t start, off_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  fl.l_pid = 0;  // required for open-file-description locks
  return fl;
}

int Control(int fd, int command, struct flock& fl) {
  int result = 0;
  while ((result = ::fcntl(fd, command, &fl)) != 0 && errno == EINTR) {
  }
  return result == 0 ? 0 : errno;
}

}  // namespace

int SetByteLock(int fd, short type, off_t start, off_t length, bool wait) {
  struct flock fl = Range(type, start, length);
  return Control(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, fl);
}

HeldRange FindHeldByteLock(int fd, off_t start, off_t length) {
  // Asking as a writer finds read locks as well as write locks. The kernel overwrites fl with a
  // lock that conflicts, or sets its type to F_UNLCK when there is none.
  struct flock fl = Range(F_WRLCK, start, length);
  HeldRange found;
  found.error = Control(fd, F_OFD_GETLK, fl);
  if (found.error != 0 || fl.l_type == F_UNLCK) return found;
  found.held = true;
  found.start = fl.l_start;
  found.length = fl.l_len;
  return found;
}

ByteLockAttempt ByteLock::TryTake(const std::string& path, off_t offset) {
  ByteLockAttempt attempt;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    attempt.openError = errno;
    return attempt;
  }
  attempt.lockError = SetByteLock(fd, F_WRLCK, offset, 1, false);
  if (attempt.lockError == 0) {
    attempt.lock = ByteLock(fd);
  } else {
    ::close(fd);
  }
  return attempt;
}

bool ByteLockAttempt::Busy() const { return lockError == EAGAIN || lockError == EACCES; }

ByteLock::ByteLock(ByteLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ByteLock& ByteLock::operator=(ByteLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

// Closing the only descriptor of the open file description drops its lock.
ByteLock::~ByteLock() {
  if (fd_ >= 0) ::close(fd_);
}

void ByteLock::KeepAcrossExec() {
  // The flags are read first so that FD_CLOEXEC alone is cleared.
  if (fd_ >= 0) ::fcntl(fd_, F_SETFD, ::fcntl(fd_, F_GETFD) & ~FD_CLOEXEC);
}

}  // namespace starlane
