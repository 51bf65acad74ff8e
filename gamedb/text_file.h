// Text files of the game directory: CR LF line ends on writing, CR LF or
// bare LF on reading, and the case-insensitive look-up of drop files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gamedb/record_file.h"

namespace starlane {

// The lines of the file, without their line ends; nothing when it is missing.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path);

// Appends one line (CR LF added) with one write. Throws GameError on
// failure; a part of the line that a full disk left is taken back.
void AppendTextLine(const std::string& path, const std::string& line);

// Replaces the file with `lines`, each ended by CR LF. Throws GameError.
void WriteTextLines(const std::string& path, const std::vector<std::string>& lines);

// The same through a new file in the same directory renamed over the old
// one, so that a reader sees the old lines or the new, never a part
// (ReplaceFile of gamedb/small_file.h).
void ReplaceTextLines(const std::string& path, const std::vector<std::string>& lines);
// The same for any bytes, written as they are.
void ReplaceFileBytes(const std::string& path, const std::string& bytes);

// The file `name` in `directory` by exact name, else case-insensitively;
// nothing when absent, when only directories carry the name, or when a name
// holds a NUL.
std::optional<std::string> FindFileIgnoringCase(const std::string& directory, const std::string& name);

}  // namespace starlane
