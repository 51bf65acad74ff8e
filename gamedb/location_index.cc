/*
 * Keeps a disk index from map sectors to the players in them, as linked chains of buckets in one
 * file. Lookups and changes of location both enter through LockSound, which checks the header
 * under a shared lock and rebuilds the file when the check fails. Chain and Add throw Damaged on
 * contents they cannot accept, and their callers answer with one forced rebuild and a second try.
 * A change runs in two halves, Add in the Changes constructor and Remove in End, and the caller
 * writes the player records between them.
 */
#include "gamedb/location_index.h"

#include <algorithm>
#include <cstring>

#include "gamedb/data_record.h"
#include "gamedb/errors.h"

namespace starlane {
namespace {

constexpr char kMagic[8] = {'S', 'L', 'L', 'O', 'C', 'I', 'X', '1'};
constexpr int kHeaderRecord = 1;
constexpr int kAppendLockRecord = 2;
constexpr std::size_t kLength = LocationIndex::kRecordLength;
// Players read at a time by a rebuild: its memory stays small at any count.
constexpr int kRebuildChunk = 2048;

// Header fields.
constexpr int kLastPlayerAt = 8;
constexpr int kSectorsAt = 12;
constexpr int kCompleteAt = 16;
constexpr int kDataIdAt = 20;

// Sectors count from 1, so sector 1 has its head in record 3 and sector 10 in record 12.
int HeadRecord(int sector) { return kAppendLockRecord + sector; }

using Bucket = std::vector<std::uint8_t>;

// These four helpers fix the bucket layout: a 4-byte link, then slot i at byte 4 + 4 * i. Slot 14
// starts at byte 60 and fills the record exactly.
int NextOf(const Bucket& b) { return DecodeInt32(b.data()); }
void SetNext(Bucket& b, int next) { EncodeInt32(b.data(), next); }
int SlotOf(const Bucket& b, int i) { return DecodeInt32(b.data() + 4 + 4 * i); }
void SetSlot(Bucket& b, int i, int player) { EncodeInt32(b.data() + 4 + 4 * i, player); }

std::uint64_t DecodeId(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void EncodeId(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

int LocationOf(const DataRecord& player, const RecordMap& map) {
  if (player.Int(PlayerRecord::kNameLengthSlot) <= 0) return 0;
  const int sector = player.Int(PlayerRecord::kSectorSlot);
  return map.IsSector(sector) ? sector : 0;
}

// The id is taken once, here. A header built for another game file then fails HeaderValid, which
// leads to a rebuild.
LocationIndex::LocationIndex(const FileOptions& options, const RecordFile& data, const RecordMap& map)
    : file_(RecordFile::Open(options, kLocationIndexFile, kRecordLength, RecordFile::Mode::kCreate)),
      map_(map),
      dataId_(data.FileId()) {}

bool LocationIndex::HeaderValid() const {
  const std::int64_t records = file_.RecordCount();
  // The size comes first, so that the header and every sector head are known to lie within the
  // file. A map of 1000 sectors needs at least 1002 records.
  if (records < HeadRecord(map_.SectorCount())) return false;
  const Bucket h = file_.ReadUnlocked(kHeaderRecord);
  return std::memcmp(h.data(), kMagic, sizeof kMagic) == 0 &&
         DecodeInt32(h.data() + kLastPlayerAt) == map_.lastPlayerRecord &&
         DecodeInt32(h.data() + kSectorsAt) == map_.SectorCount() && DecodeInt32(h.data() + kCompleteAt) == 1 &&
         DecodeId(h.data() + kDataIdAt) == dataId_;
}

void LocationIndex::LockSound(const RecordFile& data) {
  for (int attempt = 0;; ++attempt) {
    file_.LockRange(kHeaderRecord, false);
    bool valid = false;
    try {
      valid = HeaderValid();
    } catch (...) {
      Unlock();
      throw;
    }
    if (valid) return;
    // Rebuild needs this lock exclusively, so it is given up first. Another node can get in
    // between, hence the new check on each round; the third failed check, after two rebuilds,
    // gives up.
    Unlock();
    if (attempt >= 2) ThrowDamaged();
    Rebuild(data, false);
  }
}

void LocationIndex::ThrowDamaged() const {
  throw GameError(kErrDamagedFile, "GetRecord " + file_.Name(), file_.Name() + ": damaged beyond a rebuild");
}

// Swallows a failed release because it also runs in catch blocks and in a destructor, where a
// second exception would hide the first or end the program.
void LocationIndex::Unlock() {
  try {
    file_.UnlockRange(kHeaderRecord);
  } catch (...) {
  }
}

std::vector<int> LocationIndex::Chain(int sector) const {
  std::vector<int> players;
  const std::int64_t records = file_.RecordCount();
  int at = HeadRecord(sector);
  for (;;) {
    const Bucket b = file_.ReadUnlocked(at);
    for (int i = 0; i < kSlots; ++i) {
      const int p = SlotOf(b, i);
      // Remove clears slots in place, so a 0 can stand before used slots and does not end the
      // bucket.
      if (p == 0) continue;
      if (!map_.IsPlayer(p)) throw Damaged{};
      players.push_back(p);
    }
    const int next = NextOf(b);
    if (next == 0) break;
    // A chain only runs forward, to buckets appended after its head.
    if (next <= at || next <= HeadRecord(map_.SectorCount()) || next > records) throw Damaged{};
    at = next;
  }
  std::sort(players.begin(), players.end());
  players.erase(std::unique(players.begin(), players.end()), players.end());
  return players;
}

std::vector<int> LocationIndex::Candidates(const RecordFile& data, int sector) {
  if (!map_.IsSector(sector)) return {};
  for (int attempt = 0;; ++attempt) {
    LockSound(data);
    try {
      std::vector<int> players = Chain(sector);
      Unlock();
      return players;
    } catch (const Damaged&) {
      Unlock();
      if (attempt > 0) ThrowDamaged();
      // Forced, because the header was valid: an unforced rebuild would leave the damaged chain as
      // it is.
      Rebuild(data, true);
    } catch (...) {
      Unlock();
      throw;
    }
  }
}

// Walks the chain twice: to its end looking for the player, then from the head for a free slot.
// Taking the first free slot at once could list a player twice when a later bucket already holds
// it. Bad links throw in the first walk, before anything is written.
void LocationIndex::Add(int sector, int player) {
  RecordLock head(file_, HeadRecord(sector));
  const std::int64_t records = file_.RecordCount();
  const auto follow = [&](int at, const Bucket& b) {
    const int next = NextOf(b);
    if (next != 0 && (next <= at || next > records)) throw Damaged{};
    return next;
  };
  int at = HeadRecord(sector);
  Bucket b = head.Read();
  for (;;) {
    for (int i = 0; i < kSlots; ++i) {
      if (SlotOf(b, i) == player) return;
    }
    if (follow(at, b) == 0) break;
    at = NextOf(b);
    b = file_.ReadUnlocked(at);
  }
  // A free slot of the chain, else a new bucket at the end of the file,
  // filled before the chain's last bucket points to it.
  at = HeadRecord(sector);
  b = head.Read();
  for (;;) {
    for (int i = 0; i < kSlots; ++i) {
      if (SlotOf(b, i) != 0) continue;
      SetSlot(b, i, player);
      file_.WriteUnlocked(at, b);
      return;
    }
    if (NextOf(b) == 0) break;
    at = NextOf(b);
    b = file_.ReadUnlocked(at);
  }
  Bucket fresh(kLength, 0);
  SetSlot(fresh, 0, player);
  int added = 0;
  {
    // Chains of different sectors have different head locks, so two nodes may grow the file at
    // once. Counting and writing under this one lock gives them different records: with 1002
    // records, the first takes 1003 and the next 1004.
    RecordLock append(file_, kAppendLockRecord);
    added = static_cast<int>(file_.RecordCount()) + 1;
    file_.WriteUnlocked(added, fresh);
  }
  SetNext(b, added);
  file_.WriteUnlocked(at, b);
}

// Leaves emptied buckets linked, for Add to fill again. A link that does not run forward ends the
// walk without an error.
void LocationIndex::Remove(int sector, int player) {
  RecordLock head(file_, HeadRecord(sector));
  int at = HeadRecord(sector);
  Bucket b = head.Read();
  for (;;) {
    bool changed = false;
    for (int i = 0; i < kSlots; ++i) {
      if (SlotOf(b, i) != player) continue;
      SetSlot(b, i, 0);
      changed = true;
    }
    if (changed) file_.WriteUnlocked(at, b);
    const int next = NextOf(b);
    if (next == 0 || next <= at) return;
    at = next;
    b = file_.ReadUnlocked(at);
  }
}

// A retry starts again from the first change, because the rebuild reads player records that still
// name the old sectors and so discards earlier additions. The handlers release the lock
// themselves, since a destructor does not run when its constructor throws.
LocationIndex::Changes::Changes(LocationIndex& index, const RecordFile& data, std::vector<LocationChange> changes)
    : index_(index), changes_(std::move(changes)) {
  for (int attempt = 0;; ++attempt) {
    index_.LockSound(data);
    locked_ = true;
    try {
      for (const LocationChange& c : changes_) {
        if (c.to != 0 && c.to != c.from) index_.Add(c.to, c.record);
      }
      return;
    } catch (const Damaged&) {
      index_.Unlock();
      locked_ = false;
      if (attempt > 0) index_.ThrowDamaged();
      index_.Rebuild(data, true);
    } catch (...) {
      index_.Unlock();
      locked_ = false;
      throw;
    }
  }
}

void LocationIndex::Changes::End() {
  for (const LocationChange& c : changes_) {
    if (c.from != 0 && c.from != c.to) index_.Remove(c.from, c.record);
  }
  index_.Unlock();
  locked_ = false;
}

LocationIndex::Changes::~Changes() {
  if (locked_) index_.Unlock();
}

void LocationIndex::Rebuild(const RecordFile& data, bool always) {
  file_.LockRange(kHeaderRecord, true);
  try {
    // Another node may have rebuilt it while this one waited.
    if (always || !HeaderValid()) RebuildLocked(data);
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
}

void LocationIndex::RebuildLocked(const RecordFile& data) {
  ++rebuilds_;
  const int sectors = map_.SectorCount();
  // Marked incomplete first: a rebuild cut short is done again by the next user.
  Bucket header(kLength, 0);
  std::memcpy(header.data(), kMagic, sizeof kMagic);
  EncodeInt32(header.data() + kLastPlayerAt, map_.lastPlayerRecord);
  EncodeInt32(header.data() + kSectorsAt, sectors);
  EncodeId(header.data() + kDataIdAt, dataId_);
  file_.WriteUnlocked(kHeaderRecord, header);

  std::vector<std::vector<int>> lists(static_cast<std::size_t>(sectors) + 1);
  // Slots beyond the end of a file still being written are free.
  const int last = static_cast<int>(std::min<std::int64_t>(map_.lastPlayerRecord, data.RecordCount()));
  for (int first = 2; first <= last; first += kRebuildChunk) {
    const int count = std::min(kRebuildChunk, last - first + 1);
    const RecordRun run(data.ReadRangeUnlocked(first, count));
    for (std::size_t i = 0; i < run.size(); ++i) {
      const int sector = LocationOf(run[i], map_);
      if (sector != 0) lists[static_cast<std::size_t>(sector)].push_back(first + static_cast<int>(i));
    }
  }

  // Heads first, then the overflow buckets in the order of their chains.
  const int heads = HeadRecord(sectors);
  // Record 1 is included so that record n starts at byte (n - 1) * 64; its blank bytes are skipped
  // when the image is written.
  std::vector<std::uint8_t> image(static_cast<std::size_t>(heads) * kLength, 0);
  int nextFree = heads + 1;
  for (int s = 1; s <= sectors; ++s) {
    const std::vector<int>& list = lists[static_cast<std::size_t>(s)];
    std::size_t at = static_cast<std::size_t>(HeadRecord(s) - 1) * kLength;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const int slot = static_cast<int>(i % kSlots);
      // The 16th player, i = 15, comes out at slot 0 again: the full bucket is linked to record
      // nextFree, and filling goes on there.
      if (i > 0 && slot == 0) {
        EncodeInt32(image.data() + at, nextFree);
        at = static_cast<std::size_t>(nextFree - 1) * kLength;
        image.resize(at + kLength, 0);
        ++nextFree;
      }
      EncodeInt32(image.data() + at + 4 + 4 * slot, list[i]);
    }
  }
  // Drops buckets left over from longer old chains, so the next append follows the last bucket in
  // use.
  file_.Truncate(nextFree - 1);
  file_.WriteRunUnlocked(2, std::span<const std::uint8_t>(image).subspan(kLength));
  // The flag goes out last: set earlier, an interrupted rebuild would leave a partial file that
  // passes HeaderValid.
  EncodeInt32(header.data() + kCompleteAt, 1);
  file_.WriteUnlocked(kHeaderRecord, header);
}

}  // namespace starlane
