// Open-file-description locks on byte ranges, for the locks that mark who
// is where (the players' session locks, the front door's nodes) and whole
// small files. The kernel drops such a lock when the last descriptor of its
// open file description is closed, so it dies with its process.
#pragma once

#include <sys/types.h>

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

}  // namespace starlane
