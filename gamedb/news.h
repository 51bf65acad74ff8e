// SLMESG.DAT: the galactic newspaper and the sysop's log. Appends share the
// file's hold (gamedb/small_file.h); emptying it or deleting lines from it
// replaces it whole under the sole hold, so no line appended meanwhile is
// lost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedb/clock.h"
#include "gamedb/game_data.h"

namespace starlane {

inline constexpr const char* kNewsFile = "SLMESG.DAT";

// "hh:mm:ss mm-dd-yyyy": the time and date that begin news lines.
std::string NewsStamp(const ClockReading& now = ReadClock());

// Appends one line unless the general record's SysopMessagesOff is set.
// Returns whether the line was written.
bool AppendNews(const FileOptions& options, GameData& data, const std::string& line);

// Appends one line whatever the general record says (the initializer, the editor).
void AppendNewsUnconditionally(const FileOptions& options, const std::string& line);

// The length of SLMESG.DAT in bytes (0 when it is missing).
long long NewsSize(const FileOptions& options);
// Whether a line whose Fnv1a checksum is `sum` stands in SLMESG.DAT at or
// after byte `from` (from the start when the file is shorter now).
bool NewsHasLine(const FileOptions& options, long long from, std::uint64_t sum);

// Empties SLMESG.DAT (maintenance).
void ClearNews(const FileOptions& options);

// Deletes the lines `shown` (the sysop's listing) when the file still begins
// with them, keeping every line added since; false (nothing deleted) when
// the file has changed otherwise meanwhile.
bool DeleteNewsLines(const FileOptions& options, const std::vector<std::string>& shown);

}  // namespace starlane
