/*
 * Shapes numbers, dates and names into text and reads numbers and data lines back, with functions
 * that keep nothing between calls. The larger formatters are built from the smaller ones, such as
 * RightAlignedNumber from NumberText and RightAligned. Of the two number readers, ParseWholeNumber
 * refuses a text with anything extra in it, while LeadingNumber takes what it can and falls back
 * to 0. The range helpers at the end bring wide values down to record field sizes.
 */
#include "gamedb/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace starlane {

std::string NumberText(long long value) {
  std::string digits = std::to_string(value);
  return value < 0 ? digits : " " + digits;
}

// The sign blank counts towards the width: 5 in 4 columns is " 5" with two more blanks in front.
std::string RightAlignedNumber(long long value, std::size_t width) { return RightAligned(NumberText(value), width); }

std::string NameCase(std::string_view name) {
  std::string out(name);
  bool afterLetter = false;
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    bool letter = std::isalpha(u) != 0;
    if (letter) c = static_cast<char>(afterLetter ? std::tolower(u) : std::toupper(u));
    // Any character that is not a letter starts a new word, digits and apostrophes included:
    // "o'neil r2d2" becomes "O'Neil R2D2".
    afterLetter = letter;
  }
  return out;
}

std::string DateText(const ClockReading& now) {
  char buf[32];
  // The remainders bound the length of each field, so the text fits buf; a year 12026 would print
  // as 2026.
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", now.month % 100, now.day % 100, now.year % 10000);
  return buf;
}

std::string TimeText(const ClockReading& now) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", now.hour % 100, now.minute % 100, now.second % 100);
  return buf;
}

std::string TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string TrimLeft(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return std::string(text.substr(start));
}

std::string XmlEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // Without the cast, bytes from 128 up could be negative where char is signed, and UTF-8
        // letters would be dropped as control characters.
        if (static_cast<unsigned char>(c) >= 32 || c == '\t') out += c;
    }
  }
  return out;
}

std::optional<long long> ParseWholeNumber(std::string_view text) {
  std::size_t start = 0, end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  std::size_t i = start;
  bool negative = false;
  if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Catches an empty text, one of blanks alone and a lone sign.
  if (i == end) return std::nullopt;
  long long value = 0;
  for (; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    // Tested before the multiplication, so value stays near 10^13 at most and cannot overflow. The
    // result may still exceed 32 bits, so it needs a range check before it goes into a field.
    if (value > 1000000000000LL) return std::nullopt;  // far beyond any field
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string RightAligned(std::string_view text, std::size_t width) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string DateTimeText(const ClockReading& now) { return DateText(now) + " " + TimeText(now); }

std::string PadText(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::vector<std::string> SplitInputItems(std::string_view line) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  std::vector<std::string> items;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (true) {
    while (i < n && isBlank(line[i])) ++i;
    std::string item;
    if (i < n && line[i] == '"') {
      std::size_t close = line.find('"', i + 1);
      // A quote that is never closed takes the rest of the line, commas included.
      if (close == std::string_view::npos) close = n;
      item = std::string(line.substr(i + 1, close - i - 1));
      // Whatever stands between the closing quote and the next comma is dropped: "a"b,c gives a
      // and c.
      i = close < n ? close + 1 : n;
      while (i < n && line[i] != ',') ++i;
    } else {
      std::size_t end = std::min(line.find(',', i), n);
      std::size_t last = end;
      while (last > i && isBlank(line[last - 1])) --last;
      item = std::string(line.substr(i, last - i));
      i = end;
    }
    items.push_back(std::move(item));
    if (i >= n) break;
    // A comma at the very end leads to one more pass, which adds an empty item: "a," gives two
    // items.
    ++i;  // the comma
  }
  return items;
}

double LeadingNumber(std::string_view text) {
  std::string s = TrimLeft(text);
  // A number: optional sign, digits, optional fraction; no exponent or hex forms.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digitsStart = i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  }
  // No digit was found, with or without a point, as in "-" or "."; "-.5" passes and gives -0.5.
  if (i == digitsStart || (i == digitsStart + 1 && s[digitsStart] == '.')) return 0;
  // Only the scanned part is passed on, since strtod would itself accept exponents and hex: "1e5"
  // gives 1 and "0x10" gives 0.
  double value = std::strtod(s.substr(0, i).c_str(), nullptr);
  // Beyond the single-precision range the answer counts as 0.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return 0;
  return value;
}

bool FitsInt16(long long value) { return value >= -32768 && value <= 32767; }
bool FitsInt32(long long value) {
  return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

std::int16_t ClampInt16(long long value) {
  if (value < -32768) return -32768;
  if (value > 32767) return 32767;
  return static_cast<std::int16_t>(value);
}

std::int32_t ClampInt32(long long value) {
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

std::int32_t WholeOrZero(double value) {
  if (!std::isfinite(value)) return 0;
  // Cut towards zero before the range test, so 2147483647.9 still fits. The test must precede the
  // cast, which is undefined for a value out of range.
  double whole = std::trunc(value);
  if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(whole);
}

std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  // Read as unsigned char so that bytes from 128 up give the same checksum whether or not char is
  // signed.
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace starlane
