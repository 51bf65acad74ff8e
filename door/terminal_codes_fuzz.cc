// Fuzzes the byte filters between the caller's line and the programs: the
// function-key decoder, the telnet filter and CP437 to UTF-8.
//
// The input is a series of chunks; the first byte of each gives its length
// (low 5 bits) and whether the console's wait for the rest of an escape
// sequence runs out after it (bit 5).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "door/cp437.h"
#include "door/key_decoder.h"
#include "door/platform.h"
#include "door/telnet.h"

namespace {

// Takes every key out of the decoder; a decoder that never runs dry is a fault.
void Drain(starlane::KeyDecoder& decoder, std::size_t limit) {
  for (std::size_t n = 0; decoder.Next() != starlane::kNoKey; ++n) {
    if (n > limit) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  starlane::KeyDecoder decoder;
  starlane::TelnetFilter chunked;
  std::string chunkedOut;
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t control = data[i++];
    const std::size_t length = std::min<std::size_t>(control & 0x1F, size - i);
    const std::string_view chunk = all.substr(i, length);
    i += length;
    decoder.Feed(chunk);
    Drain(decoder, size + 1);
    if (control & 0x20) {
      decoder.EscapeTimeout();
      Drain(decoder, size + 1);
    }
    chunkedOut += chunked.Filter(chunk);
  }
  decoder.EscapeTimeout();
  Drain(decoder, size + 1);
  if (decoder.PendingEscape()) std::abort();

  // The chunks carry the bytes after each control byte; filtering them as one
  // text must give the same data bytes, and never more than came in.
  std::string joined;
  for (std::size_t j = 0; j < size;) {
    const std::size_t length = std::min<std::size_t>(data[j] & 0x1F, size - j - 1);
    joined.append(all.substr(j + 1, length));
    j += 1 + length;
  }
  starlane::TelnetFilter whole;
  const std::string wholeOut = whole.Filter(joined);
  if (wholeOut != chunkedOut || wholeOut.size() > joined.size()) std::abort();

  const std::string utf8 = starlane::Cp437ToUtf8(all);
  if (utf8.size() < all.size()) std::abort();
  return 0;
}
