// Writing every byte of a buffer to a descriptor: the one loop that goes on
// after a write cut short and retries one a signal broke off.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace starlane {

// How much of the buffer went out, and the errno that stopped the rest (0
// when all of it did).
struct WriteOutcome {
  std::size_t written = 0;
  int error = 0;
};

// Writes `bytes` to `fd` at `offset` (pwrite), or at the file's position
// when `offset` is negative.
WriteOutcome WriteAllBytes(int fd, std::string_view bytes, off_t offset = -1);

}  // namespace starlane
