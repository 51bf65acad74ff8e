/*
 * Converts numbers and text to and from their stored bytes by shifts, so the result does not
 * depend on the machine's byte order. DataRecord and RecordRun reach their fields through these
 * functions.
 */
#include "gamedb/data_record.h"

#include <algorithm>

namespace starlane {

std::int16_t DecodeInt16(const std::uint8_t* p) {
  // Going through the unsigned type keeps the bit pattern: bytes FE FF give 65534 and then -2.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

void EncodeInt16(std::uint8_t* p, std::int16_t v) {
  auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<std::uint8_t>(u & 0xFF);
  p[1] = static_cast<std::uint8_t>(u >> 8);
}

std::int32_t DecodeInt32(const std::uint8_t* p) {
  // Each byte is widened first, as a high byte of 128 or more shifted by 24 would not fit a signed
  // int.
  std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                    (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<std::int32_t>(u);
}

void EncodeInt32(std::uint8_t* p, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
}

std::string DecodeText(const std::uint8_t* p, int width) {
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(width));
}

void EncodeText(std::uint8_t* p, int width, std::string_view text) {
  for (int i = 0; i < width; ++i) {
    p[i] =
        static_cast<std::size_t>(i) < text.size() ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]) : ' ';
  }
}

DataRecord RecordRun::operator[](std::size_t i) const {
  DataRecord r;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(i * kDataRecordLength), kDataRecordLength, r.bytes.begin());
  return r;
}

DataRecord DataRecord::Blank() {
  DataRecord r;
  // The byte array starts zeroed, so just the 41 text bytes need their blanks.
  r.SetText(0, 41, "");
  return r;
}

}  // namespace starlane
