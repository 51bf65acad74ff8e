// Open-file-description locks on byte ranges, for the locks that mark who
// is where (the players' session locks, the front door's nodes) and whole
// small files. The kernel drops such a lock when the last descriptor of its
// open file description is closed, so it dies with its process.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace starlane {

// Sets (`type` F_RDLCK or F_WRLCK) or clears (F_UNLCK) a lock on `length`
// bytes at `start` (length 0: to the end of the file and beyond), waiting
// for it when `wait`, retried after a signal. 0, or the errno: EAGAIN or
// EACCES when another holds it and `wait` is false.
int SetByteLock(int fd, short type, off_t start, off_t length, bool wait);

// A lock that another open file description holds in the range (any one,
// not necessarily the lowest):
// its start and length (length 0: to the end), `held` false when there is
// none; `error` is the errno of a test that failed.
struct HeldRange {
  bool held = false;
  off_t start = 0;
  off_t length = 0;
  int error = 0;
};
HeldRange FindHeldByteLock(int fd, off_t start, off_t length);

struct ByteLockAttempt;

// A write lock on one byte of a lock file, held on a descriptor of its own:
// a second lock on the same open file description would merge with the
// first and not exclude it. Dropped when the object goes (or, with
// KeepAcrossExec, when the last process holding the descriptor ends).
class ByteLock {
 public:
  // Opens `path` (creating it) and takes the byte at `offset` without waiting.
  static ByteLockAttempt TryTake(const std::string& path, off_t offset);

  ByteLock(ByteLock&& other) noexcept;
  ByteLock& operator=(ByteLock&& other) noexcept;
  ByteLock(const ByteLock&) = delete;
  ByteLock& operator=(const ByteLock&) = delete;
  ~ByteLock();

  // Lets the descriptor, and with it the lock, survive an exec.
  void KeepAcrossExec();
  // The descriptor that holds the lock.
  int Descriptor() const { return fd_; }

 private:
  explicit ByteLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The lock when taken; else the errno of the opening, or of the locking
// (Busy: another holds the byte).
struct ByteLockAttempt {
  std::optional<ByteLock> lock;
  int openError = 0;
  int lockError = 0;
  bool Busy() const;
};

}  // namespace starlane
