/*
 * Pushes a buffer out by repeated write or pwrite calls, each starting where the last stopped,
 * until nothing is left or a call fails.
 */
#include "gamedb/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace starlane {

WriteOutcome WriteAllBytes(int fd, std::string_view bytes, off_t offset) {
  WriteOutcome outcome;
  while (outcome.written < bytes.size()) {
    const char* from = bytes.data() + outcome.written;
    const std::size_t left = bytes.size() - outcome.written;
    const ssize_t put =
        offset < 0 ? ::write(fd, from, left) : ::pwrite(fd, from, left, offset + static_cast<off_t>(outcome.written));
    if (put < 0) {
      if (errno == EINTR) continue;
      // The count already written is kept, so a caller can undo a partial write.
      outcome.error = errno;
      break;
    }
    outcome.written += static_cast<std::size_t>(put);
  }
  return outcome;
}

}  // namespace starlane
