// SLNAME.DAT: BBS user names mapped to game aliases (80-byte records).
// Removing entries replaces the file whole (gamedb/small_file.h), the old
// one kept as SLNAME.BAK. A missing or empty SLNAME.DAT is made again (with
// its "Dummy" record) when a name is looked up or added.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gamedb/record_file.h"

namespace starlane {

inline constexpr const char* kNameFile = "SLNAME.DAT";
inline constexpr const char* kNameBackupFile = "SLNAME.BAK";
constexpr int kNameRecordLength = 80;

// True when `alias` (name case applied) holds "Sysop", "Cabal" or "None",
// which the game keeps for itself.
bool HoldsReservedWord(const std::string& alias);
// True for a name no caller may take: one that holds a reserved word once
// the name case rule is applied, or the name the game shows for the pirates.
bool IsReservedName(const std::string& name);
// True when a record's RealName or Alias equals `name`, letter case and
// blanks at the ends ignored.
bool NameFileHolds(const FileOptions& options, const std::string& name);

// Writes SLNAME.DAT afresh with record 1 = "Dummy", "Dummy".
void CreateNameFile(const FileOptions& options);
// The alias of the first record whose RealName equals `realName` (case-sensitive,
// trailing blanks ignored); nothing when none matches or the file is missing.
std::optional<std::string> LookUpAlias(const FileOptions& options, const std::string& realName);
// The RealName of the first record whose Alias equals `alias` (trailing
// blanks ignored); nothing when none does.
std::optional<std::string> RealNameOf(const FileOptions& options, const std::string& alias);
// True when some record's Alias equals `alias` (trailing blanks ignored).
bool AliasInUse(const FileOptions& options, const std::string& alias);
// Adds (realName, alias) as record count + 1.
void AddName(const FileOptions& options, const std::string& realName, const std::string& alias);
// Drops every record whose RealName equals `realName`.
void RemoveNamesByRealName(const FileOptions& options, const std::string& realName);
// Drops the record whose Alias equals `alias`.
void RemoveNameByAlias(const FileOptions& options, const std::string& alias);
// Drops every record whose Alias is one of `aliases`, in one rewrite.
void RemoveNamesByAlias(const FileOptions& options, const std::vector<std::string>& aliases);

}  // namespace starlane
