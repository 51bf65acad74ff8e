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

int OpenLockFile(const std::string& gameDirectory) {
  const std::string path = gameDirectory + "/" + kNodeLockFile;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  return fd;
}

[[noreturn]] void LockFailed(int fd, int err) {
  ::close(fd);
  throw std::runtime_error(std::string("cannot lock ") + kNodeLockFile + ": " + std::strerror(err));
}

}  // namespace

std::optional<NodeLock> NodeLock::TakeFree(const std::string& gameDirectory, int nodes) {
  for (int node = 1; node <= nodes; ++node) {
    // One open file description per node: a second lock on the same
    // description would merge with the first and not exclude it.
    const int fd = OpenLockFile(gameDirectory);
    const int err = SetByteLock(fd, F_WRLCK, node, 1, false);
    if (err == 0) return NodeLock(fd, node);
    if (err != EAGAIN && err != EACCES) LockFailed(fd, err);
    ::close(fd);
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

NodeLock::NodeLock(NodeLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)), node_(other.node_) {}

NodeLock& NodeLock::operator=(NodeLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    node_ = other.node_;
  }
  return *this;
}

NodeLock::~NodeLock() {
  if (fd_ >= 0) ::close(fd_);
}

void NodeLock::KeepAcrossExec() {
  if (fd_ >= 0) ::fcntl(fd_, F_SETFD, ::fcntl(fd_, F_GETFD) & ~FD_CLOEXEC);
}

}  // namespace starlane
