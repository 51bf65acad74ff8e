/*
 * Keeps pairs of real name and alias in a file without a header, where the file's length gives the
 * number of entries. Lookups read the whole file and compare names exactly, apart from trailing
 * blanks, and the earliest match wins. Additions go at the end, while removals rewrite the file
 * from a backup copy, so record numbers are not stable.
 */
#include "gamedb/names.h"

#include <cerrno>
#include <cstdio>

#include "gamedb/data_record.h"
#include "gamedb/errors.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

struct NameEntry {
  std::string realName;
  std::string alias;
};

std::vector<std::uint8_t> EncodeName(const NameEntry& e) {
  std::vector<std::uint8_t> b(kNameRecordLength);
  EncodeText(&b[0], 40, e.realName);
  EncodeText(&b[40], 40, e.alias);
  return b;
}

// The padding is trimmed here, and callers trim the name they look for, so both sides compare
// alike.
NameEntry DecodeName(const std::vector<std::uint8_t>& b) {
  return NameEntry{TrimRight(DecodeText(&b[0], 40)), TrimRight(DecodeText(&b[40], 40))};
}

std::vector<NameEntry> ReadAll(const FileOptions& options) {
  std::vector<NameEntry> entries;
  // A file that does not exist counts as an empty list, so lookups find nothing instead of
  // failing.
  if (!RecordFile::Exists(options, kNameFile)) return entries;
  RecordFile f = RecordFile::Open(options, kNameFile, kNameRecordLength);
  for (std::int64_t n = 1; n <= f.RecordCount(); ++n) entries.push_back(DecodeName(f.Get(n)));
  return entries;
}

// Renames SLNAME.DAT to SLNAME.BAK and copies back every record `keep` accepts.
template <class Keep>
void RebuildNameFile(const FileOptions& options, Keep keep) {
  if (!RecordFile::Exists(options, kNameFile)) return;
  std::string bak = options.PathOf(kNameBackupFile);
  // The result is ignored because there may be no old backup. It has to go first, as rename does
  // not replace an existing file on some platforms.
  std::remove(bak.c_str());
  if (std::rename(options.PathOf(kNameFile).c_str(), bak.c_str()) != 0) {
    ThrowFileError(errno, "RebuildNameFile", kNameFile);
  }
  RecordFile backup = RecordFile::Open(options, kNameBackupFile, kNameRecordLength);
  RecordFile fresh = RecordFile::Open(options, kNameFile, kNameRecordLength, RecordFile::Mode::kTruncate);
  // Advances only for kept records, so no gaps remain: dropping record 3 of 5 moves 4 to 3 and 5
  // to 4. The backup stays until the next rebuild.
  std::int64_t out = 1;
  for (std::int64_t n = 1; n <= backup.RecordCount(); ++n) {
    std::vector<std::uint8_t> bytes = backup.Get(n);
    if (keep(DecodeName(bytes))) fresh.Put(out++, bytes);
  }
}

}  // namespace

void CreateNameFile(const FileOptions& options) {
  RecordFile f = RecordFile::Open(options, kNameFile, kNameRecordLength, RecordFile::Mode::kTruncate);
  // An ordinary entry to the lookups, so this alias counts as in use.
  f.Put(1, EncodeName({"Dummy", "Dummy"}));
}

std::optional<std::string> LookUpAlias(const FileOptions& options, const std::string& realName) {
  std::string wanted = TrimRight(realName);
  for (const NameEntry& e : ReadAll(options)) {
    if (e.realName == wanted) return e.alias;
  }
  return std::nullopt;
}

std::optional<std::string> RealNameOf(const FileOptions& options, const std::string& alias) {
  std::string wanted = TrimRight(alias);
  for (const NameEntry& e : ReadAll(options)) {
    if (e.alias == wanted) return e.realName;
  }
  return std::nullopt;
}

bool AliasInUse(const FileOptions& options, const std::string& alias) { return RealNameOf(options, alias).has_value(); }

void AddName(const FileOptions& options, const std::string& realName, const std::string& alias) {
  RecordFile f = RecordFile::Open(options, kNameFile, kNameRecordLength, RecordFile::Mode::kCreate);
  // The count is the file's length: record 1's lock serialises additions, so
  // two nodes never write their names into the same record.
  RecordLock first(f, 1);
  // Counted while the lock is held. In a newly created file the count is 0 and the name goes into
  // record 1. Existing entries are not searched for the same name or alias.
  first.Put(f.RecordCount() + 1, EncodeName({realName, alias}));
}

// Drops each entry with this real name, not just the first.
void RemoveNamesByRealName(const FileOptions& options, const std::string& realName) {
  std::string wanted = TrimRight(realName);
  RebuildNameFile(options, [&](const NameEntry& e) { return e.realName != wanted; });
}

void RemoveNameByAlias(const FileOptions& options, const std::string& alias) {
  std::string wanted = TrimRight(alias);
  RebuildNameFile(options, [&](const NameEntry& e) { return e.alias != wanted; });
}

}  // namespace starlane
