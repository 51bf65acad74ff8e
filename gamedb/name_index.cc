#include "gamedb/name_index.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>

#include "gamedb/data_record.h"
#include "gamedb/errors.h"
#include "gamedb/players.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

constexpr int kLength = 128;  // every record of the file
constexpr int kBucketsPerRecord = kLength / 4;
constexpr int kChecksumAt = kLength - 4;
constexpr std::string_view kMagic = "SLNAMES2";  // 1: the keys of an earlier table
constexpr std::size_t kTextWidth = 88;           // of a whole name kept as text
constexpr std::size_t kHashWidth = 16;
constexpr std::int32_t kEmptyBucket = 0;
constexpr std::int32_t kDroppedBucket = -1;
constexpr std::int32_t kRebuilding = -1;  // the header's pending mark during a rebuild

using Bytes = std::vector<std::uint8_t>;

void Wrote() {
  if (auto& hook = AfterNameIndexWrite()) hook();
}

std::uint32_t ChecksumOf(const Bytes& b) {
  return static_cast<std::uint32_t>(
      Fnv1a(std::string_view(reinterpret_cast<const char*>(b.data()), static_cast<std::size_t>(kChecksumAt))));
}

void Seal(Bytes& b) { EncodeInt32(&b[kChecksumAt], static_cast<std::int32_t>(ChecksumOf(b))); }
bool Sealed(const Bytes& b) {
  return b.size() == static_cast<std::size_t>(kLength) &&
         static_cast<std::uint32_t>(DecodeInt32(&b[kChecksumAt])) == ChecksumOf(b);
}

std::string Fold(std::string_view name) {
  std::string folded = TrimRight(TrimLeft(name));
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

std::array<std::uint8_t, kHashWidth> HashOf(std::string_view text) {
  std::array<std::uint8_t, kHashWidth> h{};
  crypto_generichash(h.data(), h.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
  return h;
}

// Where the hash table files a name: the first bytes of the hash of its
// folded form, which an entry keeps (so a rebuild finds the key of a whole
// name it holds only the beginning of).
std::uint64_t KeyOfHash(const std::array<std::uint8_t, kHashWidth>& h) {
  std::uint64_t key = 0;
  for (int i = 0; i < 8; ++i) key = (key << 8) | h[static_cast<std::size_t>(i)];
  return key;
}
std::uint64_t KeyOf(std::string_view name) { return KeyOfHash(HashOf(Fold(name))); }

struct Header {
  int lastPlayerRecord = 0;
  int buckets = 0;
  int pending = 0;
};

Bytes EncodeHeader(const Header& h) {
  Bytes b(kLength, 0);
  std::memcpy(b.data(), kMagic.data(), kMagic.size());
  EncodeInt32(&b[8], h.lastPlayerRecord);
  EncodeInt32(&b[12], h.buckets);
  EncodeInt32(&b[16], h.pending);
  Seal(b);
  return b;
}

std::optional<Header> DecodeHeader(const Bytes& b) {
  if (!Sealed(b) || std::memcmp(b.data(), kMagic.data(), kMagic.size()) != 0) return std::nullopt;
  return Header{DecodeInt32(&b[8]), DecodeInt32(&b[12]), DecodeInt32(&b[16])};
}

// Entry states.
constexpr std::uint8_t kFree = 0;
constexpr std::uint8_t kWhole = 1;      // the whole name is known
constexpr std::uint8_t kFieldOnly = 2;  // only what the record's field holds is known

struct Entry {
  std::uint8_t state = kFree;
  std::string text;  // the whole name (its first kTextWidth characters)
  std::size_t wholeLength = 0;
  std::array<std::uint8_t, kHashWidth> exact{};
  std::array<std::uint8_t, kHashWidth> folded{};

  static Entry Named(const std::string& name, std::uint8_t state) {
    Entry e;
    e.state = state;
    e.text = name.substr(0, kTextWidth);
    e.wholeLength = name.size();
    e.exact = HashOf(name);
    e.folded = HashOf(Fold(name));
    return e;
  }
  bool Matches(const std::string& name) const {
    if (state == kWhole) return wholeLength == name.size() && exact == HashOf(name) && name.starts_with(text);
    if (state == kFieldOnly) return text == NameFieldPart(name);
    return false;
  }
  bool MatchesFolded(const std::string& name) const {
    if (state == kWhole) return folded == HashOf(Fold(name));
    if (state == kFieldOnly) return Fold(text) == Fold(NameFieldPart(name));
    return false;
  }
  // True when the record is in use under the name this entry gives it.
  bool AgreesWith(const PlayerRecord& r) const {
    return state != kFree && r.InUse() && TrimRight(r.Name) == NameFieldPart(text);
  }
  // Where the hash table files the entry.
  std::uint64_t Key() const { return KeyOfHash(folded); }
};

Bytes EncodeEntry(const Entry& e) {
  Bytes b(kLength, 0);
  if (e.state != kFree) {
    b[0] = e.state;
    b[1] = static_cast<std::uint8_t>(e.text.size());
    EncodeInt16(&b[2], static_cast<std::int16_t>(std::min<std::size_t>(e.wholeLength, 32767)));
    std::memcpy(&b[4], e.text.data(), e.text.size());
    std::memcpy(&b[4 + kTextWidth], e.exact.data(), kHashWidth);
    std::memcpy(&b[4 + kTextWidth + kHashWidth], e.folded.data(), kHashWidth);
  }
  Seal(b);
  return b;
}

// Nothing for a damaged entry.
std::optional<Entry> DecodeEntry(const Bytes& b) {
  if (!Sealed(b)) return std::nullopt;
  Entry e;
  e.state = b[0];
  if (e.state == kFree) return e;
  if ((e.state != kWhole && e.state != kFieldOnly) || b[1] > kTextWidth) return std::nullopt;
  e.text.assign(reinterpret_cast<const char*>(&b[4]), b[1]);
  e.wholeLength = static_cast<std::size_t>(DecodeInt16(&b[2]));
  std::memcpy(e.exact.data(), &b[4 + kTextWidth], kHashWidth);
  std::memcpy(e.folded.data(), &b[4 + kTextWidth + kHashWidth], kHashWidth);
  return e;
}

// What a record alone says of its player's whole name: its Name, and
// whether that may be the cut of a longer one (a name that reaches the end
// of the field, or ends one blank before it).
Entry EntryFromRecord(const PlayerRecord& r) {
  if (!r.InUse()) return Entry{};
  const std::string name = TrimRight(r.Name);
  return Entry::Named(name,
                      name.size() + 1 >= static_cast<std::size_t>(PlayerRecord::kNameFieldWidth) ? kFieldOnly : kWhole);
}

// Calls visit(p, run, i) for every player slot p, record i of `run`, the
// records read a run at a time so that a walk of every slot holds a few
// hundred kilobytes; stops when visit returns false.
template <class Visit>
void ForEachSlot(const GameData& data, Visit visit) {
  constexpr int kRun = 2048;
  const int last = data.Map().lastPlayerRecord;
  for (int first = 2; first <= last; first += kRun) {
    const RecordRun run = data.GetRecords(first, std::min(kRun, last - first + 1));
    for (std::size_t i = 0; i < run.size(); ++i) {
      if (!visit(first + static_cast<int>(i), run, i)) return;
    }
  }
}

bool SlotInUse(const RecordRun& run, std::size_t i) { return run.Int(i, PlayerRecord::kNameLengthSlot) > 0; }
std::string SlotName(const RecordRun& run, std::size_t i) {
  return TrimRight(run.Text(i, PlayerRecord::kNameOffset, PlayerRecord::kNameFieldWidth));
}

int BucketCountFor(int slots) {
  int n = 64;
  while (n < 2 * slots) n *= 2;
  return n;
}

// The open index file with its layout; every method expects the lock its
// caller holds (the header's read lock for reading, its write lock for
// writing).
class IndexFile {
 public:
  IndexFile(const FileOptions& files)
      : file_(RecordFile::Open(files, kNameIndexFile, kLength, RecordFile::Mode::kCreate)) {}

  RecordFile& File() { return file_; }

  std::optional<Header> ReadHeader() const {
    if (file_.RecordCount() < 1) return std::nullopt;
    return DecodeHeader(file_.ReadUnlocked(1));
  }
  // True when the file fits a game of `last` slots and holds no mark.
  bool Usable(const std::optional<Header>& h, int last) const {
    return h && h->lastPlayerRecord == last && h->buckets == BucketCountFor(last - 1) && h->pending == 0 &&
           file_.RecordCount() >= last + h->buckets / kBucketsPerRecord;
  }
  void WriteHeader(const Header& h) {
    file_.WriteUnlocked(1, EncodeHeader(h));
    Wrote();
  }

  std::optional<Entry> ReadEntry(int p) const {
    if (p >= file_.RecordCount() + 1) return std::nullopt;
    return DecodeEntry(file_.ReadUnlocked(p));
  }
  void WriteEntry(int p, const Entry& e) {
    file_.WriteUnlocked(p, EncodeEntry(e));
    Wrote();
  }

  // The slots filed under `key`, probed from its bucket until an
  // empty one; each bucket record is read once.
  std::vector<int> Probe(const Header& h, std::uint64_t key) const {
    std::vector<int> slots;
    ForEachProbe(h, key, [&](int, std::int32_t value) {
      if (value == kEmptyBucket) return true;
      if (value > 1) slots.push_back(value);
      return false;
    });
    return slots;
  }

  // Files slot p under `key` (once).
  void Add(const Header& h, std::uint64_t key, int p) {
    int freeAt = -1;
    bool present = false;
    ForEachProbe(h, key, [&](int at, std::int32_t value) {
      if (value == p) present = true;
      if (value == kDroppedBucket && freeAt < 0) freeAt = at;
      if (value == kEmptyBucket) {
        if (freeAt < 0) freeAt = at;
        return true;
      }
      return present;
    });
    if (present) return;
    if (freeAt < 0) throw GameError(kErrDiskFull, "NameIndex", std::string(kNameIndexFile) + " has no free bucket");
    PutBucket(h, freeAt, p);
  }

  // Drops slot p from `key`'s buckets.
  void Remove(const Header& h, std::uint64_t key, int p) {
    ForEachProbe(h, key, [&](int at, std::int32_t value) {
      if (value == kEmptyBucket) return true;
      if (value == p) PutBucket(h, at, kDroppedBucket);
      return false;
    });
  }

 private:
  std::int64_t BucketRecord(const Header& h, int bucket) const {
    return h.lastPlayerRecord + 1 + bucket / kBucketsPerRecord;
  }

  // Calls visit(bucket, value) along the probe sequence of `name` until it
  // returns true or every bucket was seen.
  template <class Visit>
  void ForEachProbe(const Header& h, std::uint64_t key, Visit visit) const {
    const auto mask = static_cast<std::uint64_t>(h.buckets - 1);
    int at = static_cast<int>(key & mask);
    std::int64_t loaded = -1;
    Bytes block;
    for (int seen = 0; seen < h.buckets; ++seen, at = static_cast<int>((static_cast<std::uint64_t>(at) + 1) & mask)) {
      const std::int64_t record = BucketRecord(h, at);
      if (record != loaded) {
        block = file_.ReadUnlocked(record);
        loaded = record;
      }
      if (visit(at, DecodeInt32(&block[static_cast<std::size_t>(at % kBucketsPerRecord) * 4]))) return;
    }
  }

  void PutBucket(const Header& h, int bucket, std::int32_t value) {
    const std::int64_t record = BucketRecord(h, bucket);
    Bytes block = file_.ReadUnlocked(record);
    EncodeInt32(&block[static_cast<std::size_t>(bucket % kBucketsPerRecord) * 4], value);
    file_.WriteUnlocked(record, block);
    Wrote();
  }

  RecordFile file_;
};

// The header's write lock (nothing without the network flag).
class WriteLocked {
 public:
  explicit WriteLocked(IndexFile& index) : lock_(index.File(), 1) {}

 private:
  RecordLock lock_;
};

// The header's read lock for a search.
class ReadLocked {
 public:
  explicit ReadLocked(IndexFile& index) : file_(index.File()) { file_.LockRecords(1, 1, false); }
  ~ReadLocked() { file_.UnlockRecords(1, 1); }
  ReadLocked(const ReadLocked&) = delete;
  ReadLocked& operator=(const ReadLocked&) = delete;

 private:
  RecordFile& file_;
};

// Builds the index in place, under the header's write lock. The header is
// marked first, so a rebuild cut short is done again by the next user; each
// entry written agrees with its record (a whole name kept from the old
// entry where it still does).
void Rebuild(IndexFile& index, const GameData& data) {
  const int last = data.Map().lastPlayerRecord;
  const Header h{last, BucketCountFor(last - 1), 0};
  RecordFile& f = index.File();
  const std::int64_t total = last + h.buckets / kBucketsPerRecord;
  const std::int64_t oldRecords = f.RecordCount();
  index.WriteHeader(Header{last, h.buckets, kRebuilding});
  f.Reserve(total);

  const PlayerSlots slots(data);
  std::vector<Bytes> buckets(static_cast<std::size_t>(h.buckets / kBucketsPerRecord), Bytes(kLength, 0));
  const auto mask = static_cast<std::uint64_t>(h.buckets - 1);
  for (int p = 2; p <= last; ++p) {
    const PlayerRecord record = slots.Get(p);
    std::optional<Entry> old;
    Bytes oldBytes;
    if (p <= oldRecords) {
      oldBytes = f.ReadUnlocked(p);
      old = DecodeEntry(oldBytes);
    }
    const Entry entry = old && old->AgreesWith(record) ? *old : EntryFromRecord(record);
    const Bytes bytes = EncodeEntry(entry);
    if (bytes != oldBytes) index.WriteEntry(p, entry);
    if (entry.state == kFree) continue;
    for (auto at = entry.Key() & mask;; at = (at + 1) & mask) {
      Bytes& block = buckets[at / kBucketsPerRecord];
      std::uint8_t* cell = &block[(at % kBucketsPerRecord) * 4];
      if (DecodeInt32(cell) != kEmptyBucket) continue;
      EncodeInt32(cell, p);
      break;
    }
  }
  for (std::size_t r = 0; r < buckets.size(); ++r) {
    f.WriteUnlocked(last + 1 + static_cast<std::int64_t>(r), buckets[r]);
    Wrote();
  }
  index.WriteHeader(h);
}

// Puts slot p right from its record after a change cut short.
void RepairSlot(IndexFile& index, const Header& h, const GameData& data, int p) {
  if (!data.Map().IsPlayer(p)) return;
  const PlayerRecord record = data.GetPlayer(p);
  const std::optional<Entry> old = index.ReadEntry(p);
  if (old && old->AgreesWith(record)) {
    index.Add(h, old->Key(), p);
    return;
  }
  if (old && old->state != kFree) index.Remove(h, old->Key(), p);
  const Entry entry = EntryFromRecord(record);
  index.WriteEntry(p, entry);
  if (entry.state != kFree) index.Add(h, entry.Key(), p);
}

// Makes the index usable: repairs the slot of a change cut short, rebuilds
// a missing, damaged or misfitting file. Holds the write lock meanwhile.
void MakeUsable(IndexFile& index, const GameData& data) {
  WriteLocked lock(index);
  const int last = data.Map().lastPlayerRecord;
  const std::optional<Header> h = index.ReadHeader();
  if (index.Usable(h, last)) return;
  if (h && h->pending > 1 && index.Usable(Header{h->lastPlayerRecord, h->buckets, 0}, last)) {
    Header fixed = *h;
    fixed.pending = 0;
    RepairSlot(index, fixed, data, h->pending);
    index.WriteHeader(fixed);
    return;
  }
  Rebuild(index, data);
}

// The header of a usable index, read under the read lock held by the caller;
// nothing when it needs MakeUsable first.
std::optional<Header> UsableHeader(IndexFile& index, const GameData& data) {
  const std::optional<Header> h = index.ReadHeader();
  if (!index.Usable(h, data.Map().lastPlayerRecord)) return std::nullopt;
  return h;
}

// The index opened for a change: made usable, its header's write lock held
// until the object goes.
struct ChangingIndex {
  ChangingIndex(const FileOptions& files, const GameData& data) : index(files) {
    MakeUsable(index, data);
    lock.emplace(index);
    header = index.ReadHeader();
    if (!index.Usable(header, data.Map().lastPlayerRecord)) {
      Rebuild(index, data);
      header = index.ReadHeader();
    }
  }
  IndexFile index;
  std::optional<WriteLocked> lock;
  std::optional<Header> header;
};

struct Found {
  int record = 0;
  Entry entry;
};

// The slots whose entries `match` accepts and agree with their records,
// looked up under `names`' keys, in record order.
template <class Match>
std::vector<Found> Search(IndexFile& index, const Header& h, const GameData& data,
                          const std::vector<std::string>& names, Match match) {
  std::vector<Found> found;
  std::vector<int> seen;
  for (const std::string& key : names) {
    for (const int p : index.Probe(h, KeyOf(key))) {
      if (!data.Map().IsPlayer(p) || std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
      seen.push_back(p);
      const std::optional<Entry> e = index.ReadEntry(p);
      if (!e || !match(*e)) continue;
      if (e->AgreesWith(data.GetPlayer(p))) found.push_back(Found{p, *e});
    }
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.record < b.record; });
  return found;
}

// The keys a search for `name` probes: its own and, for a name longer than
// the field, the field's part (an entry that knows only that much).
std::vector<std::string> KeysOf(const std::string& name) {
  std::vector<std::string> keys{name};
  const std::string field = NameFieldPart(name);
  if (field != name) keys.push_back(field);
  return keys;
}

template <class Match>
std::vector<Found> SearchUsable(const FileOptions& files, const GameData& data, const std::vector<std::string>& keys,
                                Match match) {
  IndexFile index(files);
  for (int attempt = 0;; ++attempt) {
    {
      ReadLocked lock(index);
      if (const auto h = UsableHeader(index, data)) return Search(index, *h, data, keys, match);
    }
    if (attempt > 0)
      throw GameError(kErrDamagedFile, "NameIndex", std::string(kNameIndexFile) + " cannot be made usable");
    MakeUsable(index, data);
  }
}

// True when a record in use carries `name`'s field part (or, folded, one
// like it) while its entry does not agree with it, or agrees and is the
// name looked for (its bucket lost): the index missed a player, who a search
// of every record finds.
template <class FieldMatch, class Match>
bool IndexMissedOne(const FileOptions& files, const GameData& data, FieldMatch fieldMatch, Match match) {
  std::vector<int> candidates;
  ForEachSlot(data, [&](int p, const RecordRun& run, std::size_t i) {
    if (SlotInUse(run, i) && fieldMatch(SlotName(run, i))) candidates.push_back(p);
    return true;
  });
  if (candidates.empty()) return false;
  IndexFile index(files);
  ReadLocked lock(index);
  for (const int p : candidates) {
    const std::optional<Entry> e = index.ReadEntry(p);
    if (!e || !e->AgreesWith(data.GetPlayer(p)) || match(*e)) return true;
  }
  return false;
}

// Every entry read with one range read (index = record number).
std::vector<std::optional<Entry>> ReadEntries(IndexFile& index, int last) {
  std::vector<std::optional<Entry>> entries(static_cast<std::size_t>(last) + 1);
  const Bytes run = index.File().ReadRangeUnlocked(2, last - 1);
  for (int p = 2; p <= last; ++p) {
    const auto from = run.begin() + static_cast<std::ptrdiff_t>(p - 2) * kLength;
    entries[static_cast<std::size_t>(p)] = DecodeEntry(Bytes(from, from + kLength));
  }
  return entries;
}

std::int32_t NewShipStamp() {
  std::int32_t stamp = 0;
  while (stamp == 0) stamp = static_cast<std::int32_t>(randombytes_random() & 0x7FFFFFFFu);
  return stamp;
}

void NameRecord(PlayerRecord& r, const std::string& name) {
  r.Name = NameFieldPart(name);
  r.NameLength = static_cast<std::int16_t>(r.Name.size());
}

}  // namespace

std::function<void()>& AfterNameIndexWrite() {
  static std::function<void()> hook;
  return hook;
}

std::string NameFieldPart(const std::string& name) {
  return TrimRight(name.substr(0, static_cast<std::size_t>(PlayerRecord::kNameFieldWidth)));
}

int FindPlayerNamed(const FileOptions& files, const GameData& data, const std::string& name) {
  if (name.empty()) return 0;
  const auto exact = [&](const Entry& e) { return e.Matches(name); };
  std::vector<Found> found = SearchUsable(files, data, KeysOf(name), exact);
  if (found.empty() &&
      IndexMissedOne(
          files, data, [&](const std::string& field) { return field == NameFieldPart(name); }, exact)) {
    RebuildNameIndex(files, data);
    found = SearchUsable(files, data, KeysOf(name), exact);
  }
  if (found.empty()) return 0;
  // A whole name that matches comes before one known only by its beginning.
  const auto wholeMatch =
      std::find_if(found.rbegin(), found.rend(), [](const Found& f) { return f.entry.state == kWhole; });
  const Found& last = wholeMatch != found.rend() ? *wholeMatch : found.back();
  if (last.entry.state == kFieldOnly && last.entry.text != name) {
    // The first caller to give a whole name that begins with a field-only
    // name takes it: from now on the slot answers to that whole name alone.
    IndexFile index(files);
    WriteLocked lock(index);
    const std::optional<Header> h = index.ReadHeader();
    const std::optional<Entry> e = index.ReadEntry(last.record);
    if (index.Usable(h, data.Map().lastPlayerRecord) && e && e->state == kFieldOnly &&
        e->AgreesWith(data.GetPlayer(last.record))) {
      const Entry whole = Entry::Named(name, kWhole);
      index.WriteEntry(last.record, whole);
      if (whole.Key() != e->Key()) {
        index.Add(*h, whole.Key(), last.record);
        index.Remove(*h, e->Key(), last.record);
      }
    }
  }
  return last.record;
}

std::vector<int> PlayersNamedLike(const FileOptions& files, const GameData& data, const std::string& name) {
  const std::string trimmed = TrimRight(TrimLeft(name));
  if (trimmed.empty()) return {};
  const auto folded = [&](const Entry& e) { return e.MatchesFolded(trimmed); };
  std::vector<Found> found = SearchUsable(files, data, KeysOf(trimmed), folded);
  if (found.empty() &&
      IndexMissedOne(
          files, data, [&](const std::string& field) { return Fold(field) == Fold(NameFieldPart(trimmed)); }, folded)) {
    RebuildNameIndex(files, data);
    found = SearchUsable(files, data, KeysOf(trimmed), folded);
  }
  std::vector<int> records;
  for (const Found& f : found) records.push_back(f.record);
  return records;
}

std::string WholePlayerName(const FileOptions& files, const GameData& data, int p) {
  const PlayerRecord record = data.GetPlayer(p);
  if (!record.InUse()) return "";
  if (RecordFile::Exists(files, kNameIndexFile)) {
    IndexFile index(files);
    ReadLocked lock(index);
    if (UsableHeader(index, data)) {
      const std::optional<Entry> e = index.ReadEntry(p);
      if (e && e->state == kWhole && e->AgreesWith(record)) return e->text;
    }
  }
  return TrimRight(record.Name);
}

std::vector<std::string> WholePlayerNames(const FileOptions& files, const GameData& data) {
  const int last = data.Map().lastPlayerRecord;
  std::vector<std::string> names(static_cast<std::size_t>(last) + 1);
  const PlayerSlots slots(data);
  std::vector<std::optional<Entry>> entries;
  if (RecordFile::Exists(files, kNameIndexFile)) {
    IndexFile index(files);
    ReadLocked lock(index);
    if (UsableHeader(index, data)) entries = ReadEntries(index, last);
  }
  for (int p = 2; p <= last; ++p) {
    if (!slots.InUse(p)) continue;
    const auto i = static_cast<std::size_t>(p);
    const PlayerRecord record = slots.Get(p);
    if (i < entries.size() && entries[i] && entries[i]->state == kWhole && entries[i]->AgreesWith(record)) {
      names[i] = entries[i]->text;
    } else {
      names[i] = TrimRight(record.Name);
    }
  }
  return names;
}

int ClaimPlayerSlot(const FileOptions& files, GameData& data, const std::string& name,
                    const std::function<bool(int)>& reserve, const std::function<void(PlayerRecord&)>& fill) {
  ChangingIndex changing(files, data);
  IndexFile& index = changing.index;
  const std::optional<Header> h = changing.header;
  const auto exact = [&](const Entry& e) { return e.Matches(name); };
  if (!Search(index, *h, data, KeysOf(name), exact).empty()) return -1;

  const Entry entry = Entry::Named(name, kWhole);
  int claimedSlot = 0;
  ForEachSlot(data, [&](int p, const RecordRun& run, std::size_t i) {
    if (SlotInUse(run, i) || !reserve(p)) return true;
    Header marked = *h;
    marked.pending = p;
    index.WriteHeader(marked);
    const std::optional<Entry> old = index.ReadEntry(p);
    if (old && old->state != kFree) index.Remove(*h, old->Key(), p);
    index.WriteEntry(p, entry);
    index.Add(*h, entry.Key(), p);
    bool claimed = false;
    data.UpdatePlayer(p, [&](PlayerRecord& r) {
      if (r.InUse()) return;
      fill(r);
      NameRecord(r, name);
      r.ShipStamp = NewShipStamp();
      claimed = true;
    });
    Wrote();
    if (!claimed) RepairSlot(index, *h, data, p);
    index.WriteHeader(*h);
    if (claimed) claimedSlot = p;
    return !claimed;
  });
  return claimedSlot;
}

PlayerRecord ChangePlayerNamed(const FileOptions& files, GameData& data, int p, const std::string& name,
                               const std::function<bool(PlayerRecord&)>& change) {
  ChangingIndex changing(files, data);
  IndexFile& index = changing.index;
  const std::optional<Header> h = changing.header;
  Header marked = *h;
  marked.pending = p;
  index.WriteHeader(marked);
  const std::optional<Entry> old = index.ReadEntry(p);
  // The new name goes in first: a search meanwhile finds it and checks it
  // against the record, which still says otherwise.
  const Entry named = Entry::Named(name, kWhole);
  const bool keepsEntry = old && old->state == kWhole && old->Matches(name);
  if (!name.empty() && !keepsEntry) {
    index.WriteEntry(p, named);
    index.Add(*h, named.Key(), p);
  }
  bool isNamed = false;
  const PlayerRecord after = data.UpdatePlayer(p, [&](PlayerRecord& r) {
    const bool wasInUse = r.InUse();
    isNamed = change(r) && !name.empty();
    if (!isNamed) return;
    NameRecord(r, name);
    if (!wasInUse) r.ShipStamp = NewShipStamp();
  });
  Wrote();
  if (isNamed) {
    if (!keepsEntry && old && old->state != kFree && old->Key() != named.Key()) index.Remove(*h, old->Key(), p);
  } else {
    if (!name.empty() && !keepsEntry) index.Remove(*h, named.Key(), p);
    if (!name.empty() && !keepsEntry && old) index.WriteEntry(p, *old);
    RepairSlot(index, *h, data, p);
  }
  index.WriteHeader(*h);
  return after;
}

std::vector<std::optional<PlayerRecord>> FreePlayerSlots(const FileOptions& files, GameData& data,
                                                         std::span<const int> players,
                                                         const std::function<bool(int, const PlayerRecord&)>& accept) {
  std::vector<std::optional<PlayerRecord>> freed(players.size());
  if (players.empty()) return freed;
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (!data.Map().IsPlayer(players[i]) || (i > 0 && players[i] <= players[i - 1])) {
      throw GameError(kErrBadFileName, "PutRecord " + data.File().Name(),
                      "player slots to free out of order or outside the slots");
    }
  }
  ChangingIndex changing(files, data);
  IndexFile& index = changing.index;
  const Header h = *changing.header;
  // The slot being changed is marked, or for several the whole index: a
  // change cut short is put right from the records by whoever comes next.
  Header marked = h;
  marked.pending = players.size() == 1 ? players.front() : kRebuilding;
  index.WriteHeader(marked);
  // The slots' entries, read and written back with one call each.
  const int first = players.front();
  Bytes entries = index.File().ReadRangeUnlocked(first, players.back() - first + 1);
  std::size_t next = 0;
  data.UpdatePlayerRun(players.front(), players.back() - players.front() + 1, [&](int n, DataRecord& raw) {
    if (next >= players.size() || n != players[next]) return;
    const std::size_t i = next++;
    PlayerRecord r = PlayerRecord::Decode(raw);
    if (!accept(n, r)) return;
    freed[i] = r;
    r.NameLength = 0;
    raw = r.Encode();
  });
  Wrote();
  const Bytes freeEntry = EncodeEntry(Entry{});
  int firstFreed = 0, lastFreed = 0;
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (!freed[i]) continue;
    const auto at = entries.begin() + static_cast<std::ptrdiff_t>(players[i] - first) * kLength;
    const std::optional<Entry> old = DecodeEntry(Bytes(at, at + kLength));
    if (old && old->state != kFree) index.Remove(h, old->Key(), players[i]);
    std::copy(freeEntry.begin(), freeEntry.end(), at);
    if (firstFreed == 0) firstFreed = players[i];
    lastFreed = players[i];
  }
  if (firstFreed != 0) {
    const auto from = static_cast<std::size_t>(firstFreed - first) * kLength;
    index.File().WriteRunUnlocked(
        firstFreed, std::span(entries).subspan(from, static_cast<std::size_t>(lastFreed - firstFreed + 1) * kLength));
    Wrote();
  }
  index.WriteHeader(h);
  return freed;
}

bool CheckNameIndex(const FileOptions& files, const GameData& data) {
  IndexFile index(files);
  WriteLocked lock(index);
  const int last = data.Map().lastPlayerRecord;
  const std::optional<Header> h = index.ReadHeader();
  bool sound = index.Usable(h, last);
  if (sound) {
    const PlayerSlots slots(data);
    const std::vector<std::optional<Entry>> entries = ReadEntries(index, last);
    int named = 0;
    for (int p = 2; p <= last && sound; ++p) {
      const auto& e = entries[static_cast<std::size_t>(p)];
      const PlayerRecord record = slots.Get(p);
      if (!e) {
        sound = false;
      } else if (record.InUse()) {
        ++named;
        sound = e->AgreesWith(record) && std::ranges::count(index.Probe(*h, e->Key()), p) > 0;
      } else {
        sound = e->state == kFree;
      }
    }
    // Dropped buckets lengthen every search: a table with many is made anew.
    if (sound) {
      const Bytes run = index.File().ReadRangeUnlocked(last + 1, h->buckets / kBucketsPerRecord);
      int used = 0;
      for (std::size_t at = 0; at + 4 <= run.size(); at += 4) used += DecodeInt32(&run[at]) != kEmptyBucket;
      sound = used <= named + h->buckets / 4;
    }
  }
  if (sound) return false;
  Rebuild(index, data);
  return true;
}

void RebuildNameIndex(const FileOptions& files, const GameData& data) {
  IndexFile index(files);
  WriteLocked lock(index);
  Rebuild(index, data);
}

}  // namespace starlane
