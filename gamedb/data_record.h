// The 143-byte record of SLDATA.DAT.
//
// Layout: text 0..40, Int1..Int17 at 41 + 2(k-1), Long1 at 75, Long2 at 79,
// Int18..Int36 at 83 + 2(k-18), Long3 at 121, 18 unused bytes at 125.
// Integers are little-endian two's complement; text is space padded with no
// terminator. Every access is encoded byte by byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace starlane {

constexpr int kDataRecordLength = 143;

constexpr int IntSlotOffset(int k) { return k <= 17 ? 41 + 2 * (k - 1) : 83 + 2 * (k - 18); }
constexpr int LongSlotOffset(int k) { return k == 1 ? 75 : k == 2 ? 79 : 121; }

// Little-endian helpers shared by every record file.
std::int16_t DecodeInt16(const std::uint8_t* p);
void EncodeInt16(std::uint8_t* p, std::int16_t v);
std::int32_t DecodeInt32(const std::uint8_t* p);
void EncodeInt32(std::uint8_t* p, std::int32_t v);
std::string DecodeText(const std::uint8_t* p, int width);            // as stored, padding kept
void EncodeText(std::uint8_t* p, int width, std::string_view text);  // cut or space padded

struct DataRecord {
  std::array<std::uint8_t, kDataRecordLength> bytes{};

  std::string Text(int offset, int width) const { return DecodeText(bytes.data() + offset, width); }
  void SetText(int offset, int width, std::string_view t) { EncodeText(bytes.data() + offset, width, t); }
  std::int16_t Int(int k) const { return DecodeInt16(bytes.data() + IntSlotOffset(k)); }
  void SetInt(int k, std::int16_t v) { EncodeInt16(bytes.data() + IntSlotOffset(k), v); }
  std::int32_t Long(int k) const { return DecodeInt32(bytes.data() + LongSlotOffset(k)); }
  void SetLong(int k, std::int32_t v) { EncodeInt32(bytes.data() + LongSlotOffset(k), v); }

  // A record with blank text and every number 0.
  static DataRecord Blank();
};

// A run of records as one range read returned them: a table that needs a
// field or two of many records reads them in place, without a copy of each.
class RecordRun {
 public:
  RecordRun() = default;
  explicit RecordRun(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::size_t size() const { return bytes_.size() / kDataRecordLength; }
  // A copy of record i of the run (0 = the first read).
  DataRecord operator[](std::size_t i) const;
  // Number slot k of record i, as DataRecord::Int reads it.
  std::int16_t Int(std::size_t i, int k) const {
    return DecodeInt16(bytes_.data() + i * kDataRecordLength + IntSlotOffset(k));
  }
  // Text at `offset` of record i, as DataRecord::Text reads it.
  std::string Text(std::size_t i, int offset, int width) const {
    return DecodeText(bytes_.data() + i * kDataRecordLength + offset, width);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace starlane
