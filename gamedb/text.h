// Texts shared by every program: numbers with their sign blank, the name
// case rule, dates and times, padding and trimming.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamedb/clock.h"

namespace starlane {

// A signed decimal preceded by a blank when not negative: 5 -> " 5", -5 -> "-5".
std::string NumberText(long long value);
// NumberText right-aligned in `width` columns (never cut).
std::string RightAlignedNumber(long long value, std::size_t width);

// A letter that follows a letter becomes lower case, every other letter upper case.
std::string NameCase(std::string_view name);

std::string DateText(const ClockReading& now);      // mm-dd-yyyy
std::string TimeText(const ClockReading& now);      // hh:mm:ss
std::string DateTimeText(const ClockReading& now);  // mm-dd-yyyy hh:mm:ss

std::string TrimRight(std::string_view text);  // drops trailing blanks
// Text for an XML or HTML document: & < > " ' as entities, control
// characters but the tab left out.
std::string XmlEscaped(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string ToUpper(std::string_view text);

// Cuts `text` to `width` or pads it with blanks to `width`.
std::string PadText(std::string_view text, std::size_t width);
// `text` with blanks in front up to `width`; a longer text stays whole.
std::string RightAligned(std::string_view text, std::size_t width);

// The items of one line of a comma-separated data file: split at commas
// outside quotes; a quoted item loses its quotes, an unquoted one the blanks
// around it. An empty line is one empty item.
std::vector<std::string> SplitInputItems(std::string_view line);

// The FNV-1a checksum of the journals' entries and of the records they note.
std::uint64_t Fnv1a(std::string_view text);

// The value of the leading number of `text` (leading blanks skipped), as the
// numeric value of an answer: 0 when it starts with no number.
double LeadingNumber(std::string_view text);

// A whole number that is all of `text` but blanks and tabs around it, with an
// optional sign; nothing for anything else or beyond any record field.
std::optional<long long> ParseWholeNumber(std::string_view text);

// Range checks and conversions for values bound for record fields, so that
// nothing ever wraps.
bool FitsInt16(long long value);
bool FitsInt32(long long value);
// Clamps a value into the 16-bit range.
std::int16_t ClampInt16(long long value);
std::int32_t ClampInt32(long long value);
// A whole number from a double, 0 when it is not finite or does not fit in 32 bits.
std::int32_t WholeOrZero(double value);

}  // namespace starlane
