// SLMESG.DAT: the galactic newspaper and the sysop's log.
#pragma once

#include <string>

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

// Empties SLMESG.DAT (maintenance, the editor).
void ClearNews(const FileOptions& options);

}  // namespace starlane
