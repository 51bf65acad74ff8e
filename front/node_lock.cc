/*
 * Takes and counts nodes by trying the bytes of the lock file from node 1 upwards. Taking stops at
 * the first byte won and returns an object that owns its lock, while counting keeps no lock, so
 * its answer can be out of date at once.
 */
#include "front/node_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "gamedb/byte_lock.h"

namespace starlane {
namespace {

std::string LockPath(const std::string& gameDirectory) { return gameDirectory + "/" + kNodeLockFile; }

[[noreturn]] void Fail(const char* what, const std::string& name, int err) {
  throw std::runtime_error(std::string("cannot ") + what + " " + name + ": " + std::strerror(err));
}

int OpenLockFile(const std::string& gameDirectory) {
  const int fd = ::open(LockPath(gameDirectory).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) Fail("open", LockPath(gameDirectory), errno);
  return fd;
}

// The descriptor is a plain int that no destructor closes, so it is closed before the throw. The
// error code comes in as an argument, so close cannot change it.
[[noreturn]] void LockFailed(int fd, int err) {
  ::close(fd);
  Fail("lock", kNodeLockFile, err);
}

}  // namespace

std::optional<NodeLock> NodeLock::TakeFree(const std::string& gameDirectory, int nodes) {
  for (int node = 1; node <= nodes; ++node) {
    ByteLockAttempt attempt = ByteLock::TryTake(LockPath(gameDirectory), node);
    if (attempt.lock) return NodeLock(std::move(*attempt.lock), node);
    if (attempt.openError != 0) Fail("open", LockPath(gameDirectory), attempt.openError);
    // Only a busy byte sends the search on to the next node; other errors throw, so that they are
    // not taken for a full house.
    if (!attempt.Busy()) Fail("lock", kNodeLockFile, attempt.lockError);
  }
  return std::nullopt;
}

int NodeLock::CountFree(const std::string& gameDirectory, int nodes) {
  const int fd = OpenLockFile(gameDirectory);
  int free = 0;
  for (int node = 1; node <= nodes; ++node) {
    const HeldRange held = FindHeldByteLock(fd, node, 1);
    if (held.error != 0) LockFailed(fd, held.error);
    if (!held.held) ++free;
  }
  ::close(fd);
  return free;
}

}  // namespace starlane
