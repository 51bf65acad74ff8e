/*
 * Keeps pairs of real name and alias as fixed-length records in one small file. Lookups read the
 * whole file into memory and scan it from the first record, additions append one record under a
 * lock, and removals rewrite the file through a filter. Lookups by one field and removals compare
 * exactly apart from trailing blanks, while the checks for reserved or already held names also
 * ignore letter case and leading blanks.
 */
#include "gamedb/names.h"

#include <set>

#include "gamedb/data_record.h"
#include "gamedb/errors.h"
#include "gamedb/small_file.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

struct NameEntry {
  std::string realName;
  std::string alias;
};

// The real name fills bytes 0 to 39 and the alias bytes 40 to 79, so kNameRecordLength must be at
// least 80. DecodeName relies on the same layout.
std::vector<std::uint8_t> EncodeName(const NameEntry& e) {
  std::vector<std::uint8_t> b(kNameRecordLength);
  EncodeText(&b[0], 40, e.realName);
  EncodeText(&b[40], 40, e.alias);
  return b;
}

NameEntry DecodeName(const std::vector<std::uint8_t>& b) {
  return NameEntry{TrimRight(DecodeText(&b[0], 40)), TrimRight(DecodeText(&b[40], 40))};
}

// A new file starts with one Dummy record, so the first AddName writes record 2. The scans do not
// skip it.
std::string EmptyNameFile() {
  const std::vector<std::uint8_t> b = EncodeName({"Dummy", "Dummy"});
  return std::string(b.begin(), b.end());
}

constexpr SmallFileForm kNameForm{kNameFile, kNameRecordLength, EmptyNameFile};

std::vector<NameEntry> ReadAll(const FileOptions& options) {
  std::vector<NameEntry> entries;
  const SmallRecordFile f = SmallRecordFile::Open(options, kNameForm);
  const std::int64_t count = f->RecordCount();
  const std::vector<std::uint8_t> all = f->GetRange(1, count);
  for (std::int64_t n = 0; n < count; ++n) {
    // Records are numbered from 1 but n counts from 0: record 1 starts at byte 0, record 2 at
    // kNameRecordLength.
    const auto from = all.begin() + static_cast<std::ptrdiff_t>(n * kNameRecordLength);
    entries.push_back(DecodeName(std::vector<std::uint8_t>(from, from + kNameRecordLength)));
  }
  return entries;
}

// Rewrites SLNAME.DAT with the records `keep` accepts, in order; the old
// file is kept as SLNAME.BAK. The new file is complete before it replaces
// the old one, so SLNAME.DAT is never missing or half written.
template <class Keep>
void RebuildNameFile(const FileOptions& options, Keep keep) {
  if (!RecordFile::Exists(options, kNameFile)) return;
  RewriteSmallFile(
      options, kNameForm,
      [&](const std::string& bytes) {
        std::string kept;
        // Kept records are copied byte for byte, not encoded again. Bytes after the last whole
        // record are not carried over.
        for (std::size_t at = 0; at + kNameRecordLength <= bytes.size(); at += kNameRecordLength) {
          const std::string record = bytes.substr(at, kNameRecordLength);
          if (keep(DecodeName(std::vector<std::uint8_t>(record.begin(), record.end())))) kept += record;
        }
        return kept;
      },
      kNameBackupFile);
}

}  // namespace

// Matches anywhere in the text and minds letter case: "Cabalist" is held, "cabal" is not.
// IsReservedName therefore applies NameCase first.
bool HoldsReservedWord(const std::string& alias) {
  for (const char* word : {"Sysop", "Cabal", "None"}) {
    if (alias.find(word) != std::string::npos) return true;
  }
  return false;
}

namespace {

std::string Folded(std::string_view name) { return ToUpper(TrimRight(TrimLeft(name))); }

}  // namespace

bool IsReservedName(const std::string& name) {
  const std::string folded = Folded(name);
  // The pirate names are compared whole: " the pirates " matches, but "Pirates Two" does not match
  // them.
  return HoldsReservedWord(NameCase(TrimRight(TrimLeft(name)))) || folded == "PIRATES" || folded == "THE PIRATES";
}

bool NameFileHolds(const FileOptions& options, const std::string& name) {
  const std::string wanted = Folded(name);
  for (const NameEntry& e : ReadAll(options)) {
    if (Folded(e.realName) == wanted || Folded(e.alias) == wanted) return true;
  }
  return false;
}

void CreateNameFile(const FileOptions& options) {
  options.TraceOpening(kNameFile);
  ReplaceFile(options.PathOf(kNameFile), EmptyNameFile(), kNameFile);
}

// Stored names come back without trailing blanks, so the wanted name is trimmed the same way. The
// first matching record wins; nullopt means no record, which differs from an empty alias.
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
  SmallRecordFile f = SmallRecordFile::Open(options, kNameForm);
  // The count is the file's length: record 1's lock serialises additions, so
  // two nodes never write their names into the same record.
  RecordLock first(f.File(), 1);
  f.CheckWhole();
  // The count is read only once the lock is held; with 5 records the new one becomes record 6.
  first.Put(f->RecordCount() + 1, EncodeName({realName, alias}));
}

void RemoveNamesByRealName(const FileOptions& options, const std::string& realName) {
  std::string wanted = TrimRight(realName);
  RebuildNameFile(options, [&](const NameEntry& e) { return e.realName != wanted; });
}

// Collecting the aliases in a set lets one rewrite remove them all, along with every duplicate
// record. An empty list returns before any rewrite.
void RemoveNamesByAlias(const FileOptions& options, const std::vector<std::string>& aliases) {
  std::set<std::string> wanted;
  for (const std::string& alias : aliases) wanted.insert(TrimRight(alias));
  if (wanted.empty()) return;
  RebuildNameFile(options, [&](const NameEntry& e) { return !wanted.contains(e.alias); });
}

void RemoveNameByAlias(const FileOptions& options, const std::string& alias) { RemoveNamesByAlias(options, {alias}); }

}  // namespace starlane
