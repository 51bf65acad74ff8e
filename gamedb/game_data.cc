/*
 * Gives typed access to the fixed-length records of one data file and, for the main game file,
 * keeps a change journal and an index of ship locations in step with it. Updates take record
 * locks, let a callback edit a copy and hand both versions to WriteLocked, which adjusts the index
 * and writes what differs; UpdatePlayerRun instead writes one stretch itself. Open has to load the
 * record map before the index and the numbered accessors can work.
 */
#include "gamedb/game_data.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "gamedb/errors.h"
#include "gamedb/news.h"

namespace starlane {
namespace {

// Reads of a ship's record without its lock before a display reads it
// under the lock.
constexpr int kUnlockedShipReads = 3;

DataRecord ToDataRecord(const std::vector<std::uint8_t>& bytes) {
  DataRecord r;
  std::copy(bytes.begin(), bytes.begin() + kDataRecordLength, r.bytes.begin());
  return r;
}

// The records of a range read, after `leading` blank ones (so that the index
// is the record's number).
template <class Kind>
std::vector<Kind> DecodeRun(const std::vector<std::uint8_t>& bytes, std::size_t leading = 0) {
  std::vector<Kind> records(leading);
  records.reserve(leading + bytes.size() / kDataRecordLength);
  DataRecord r;
  for (std::size_t at = 0; at + kDataRecordLength <= bytes.size(); at += kDataRecordLength) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kDataRecordLength, r.bytes.begin());
    records.push_back(Kind::Decode(r));
  }
  return records;
}

}  // namespace

// Each step needs the one before: a first record must exist to be decoded, the map comes out of
// it, and the file must reach the map's last planet before the journal recovers anything. Journal
// and index belong to the main game file; a file of another name gets neither.
GameData GameData::Open(const FileOptions& options, const std::string& name) {
  GameData d;
  d.file_ = RecordFile::Open(options, name, kDataRecordLength);
  std::int64_t records = d.file_.RecordCount();
  if (records < 1) throw GameError(kErrDamagedFile, "Open " + name, name + ": the file holds no general record");
  GeneralRecord general = d.GetGeneral();
  std::string why;
  auto map = RecordMap::FromGeneral(general, &why);
  if (!map) throw GameError(kErrDamagedFile, "Open " + name, name + ": " + why);
  if (map->lastPlanetRecord > records) {
    throw GameError(kErrDamagedFile, "Open " + name,
                    name + ": the general record claims " + std::to_string(map->lastPlanetRecord) +
                        " records but the file holds " + std::to_string(records));
  }
  d.map_ = *map;
  d.options_ = options;
  d.indexed_ = name == kGameDataFile;
  if (name == kGameDataFile) {
    d.journal_ = std::make_unique<ChangeJournal>(ChangeJournal::Open(options));
    const ChangeJournal::Recovery recovery = d.journal_->Recover(d.file_, options);
    for (const std::string& line : recovery.leftAlone) AppendNewsUnconditionally(options, NewsStamp() + ": " + line);
  }
  return d;
}

// The file is empty at this point, so no map is read, and no journal is opened: WriteLocked then
// writes the records directly.
GameData GameData::Create(const FileOptions& options, const std::string& name) {
  GameData d;
  d.file_ = RecordFile::Open(options, name, kDataRecordLength, RecordFile::Mode::kTruncate);
  // The intents of an old game's changes do not belong to the new one.
  if (name == kGameDataFile) ::unlink(options.PathOf(kChangeJournalFile).c_str());
  d.options_ = options;
  d.indexed_ = name == kGameDataFile;
  // The locations of an old game's players do not belong to the new one.
  if (d.indexed_) ::unlink(options.PathOf(kLocationIndexFile).c_str());
  return d;
}

DataRecord GameData::GetRecord(int n) const { return ToDataRecord(file_.Get(n)); }

RecordRun GameData::GetRecords(int first, int count) const { return RecordRun(file_.GetRange(first, count)); }

// Two blank entries stand for records 0 and 1, so element n is record n and callers start at 2.
std::vector<PlayerRecord> GameData::GetPlayers() const {
  return DecodeRun<PlayerRecord>(file_.GetRange(2, map_.PlayerCount()), 2);
}

// Unlike the full read this adds no blank entries: element 0 is record `first`. An empty range
// returns before the bounds are checked.
std::vector<PlayerRecord> GameData::GetPlayers(int first, int last) const {
  if (last < first) return {};
  CheckPlayer(first);
  CheckPlayer(last);
  return DecodeRun<PlayerRecord>(file_.GetRange(first, last - first + 1));
}

std::vector<SectorRecord> GameData::GetSectors() const {
  return DecodeRun<SectorRecord>(file_.GetRange(map_.SectorRecordNumber(1), map_.SectorCount()), 1);
}

std::vector<PlanetRecord> GameData::GetPlanets() const {
  return DecodeRun<PlanetRecord>(file_.GetRange(map_.PlanetRecordNumber(1), map_.PlanetCount()), 1);
}

// Built at first need, once file, options and map are in place. The result is null for another
// file or a map without sectors or players, so callers must test it; they then go on without an
// index.
LocationIndex* GameData::Index() const {
  if (!indexed_ || map_.SectorCount() < 1 || map_.lastPlayerRecord < 2) return nullptr;
  if (!index_) index_ = std::make_unique<LocationIndex>(options_, file_, map_);
  return index_.get();
}

// The caller must hold the locks of all `numbers` and pass `before` as read under them, with both
// record lists in the order of `numbers`. Locks for the `alongside` records are not taken here.
void GameData::WriteLocked(const std::vector<int>& numbers, const std::vector<DataRecord>& before,
                           const std::vector<DataRecord>& after, std::span<JournalledWrite> alongside) {
  std::vector<LocationChange> moves;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (!map_.IsPlayer(numbers[i])) continue;
    const int from = LocationOf(before[i], map_);
    const int to = LocationOf(after[i], map_);
    // If LocationOf gives 10 before and 20 after for player record 5, {5, 10, 20} is queued; a
    // change that moves nobody leaves the index alone.
    if (from != to) moves.push_back({numbers[i], from, to});
  }
  // The ships join their new sectors before the records (and any intent of
  // the change) are written, and leave the old ones after.
  LocationIndex* index = moves.empty() ? nullptr : Index();
  std::optional<LocationIndex::Changes> changes;
  // For a while the ship is listed in both places, which Occupants sorts out by the record itself;
  // leaving the old one first would let a reader find the ship in neither.
  if (index != nullptr) changes.emplace(*index, file_, std::move(moves));
  // A record the change leaves as it was is not written.
  // An alongside record whose `after` the change left empty is not written.
  std::vector<JournalledWrite> writes;
  for (const JournalledWrite& w : alongside) {
    if (!w.after.empty()) writes.push_back(w);
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (after[i].bytes == before[i].bytes) continue;
    writes.push_back({&file_,
                      numbers[i],
                      {before[i].bytes.begin(), before[i].bytes.end()},
                      {after[i].bytes.begin(), after[i].bytes.end()}});
  }
  if (journal_) {
    journal_->Write(writes);
  } else {
    for (const JournalledWrite& w : writes) {
      if (w.after != w.before) w.file->WriteUnlocked(w.number, w.after);
    }
  }
  if (changes) changes->End();
}

// A player record in an indexed file takes the longer way, as its old location is needed to move
// it in the index. Other records are overwritten without being read.
void GameData::PutRecord(int n, const DataRecord& record) {
  if (!indexed_ || !map_.IsPlayer(n)) {
    file_.Put(n, record.bytes);
    return;
  }
  RecordLock lock(file_, n);
  // A slot beyond the end of a file still being written was free.
  const DataRecord before = n <= file_.RecordCount() ? ToDataRecord(lock.Read()) : DataRecord::Blank();
  WriteLocked({n}, {before}, {record});
  // A put writes the record even as it was.
  if (record.bytes == before.bytes) lock.Write(record.bytes);
}

// Reading, callback and writing happen under one lock, so another locked update cannot slip in
// between and be lost. If the callback throws, nothing has been written.
void GameData::UpdateRecord(int n, const std::function<void(DataRecord&)>& change) {
  RecordLock lock(file_, n);
  const DataRecord before = ToDataRecord(lock.Read());
  DataRecord after = before;
  change(after);
  WriteLocked({n}, {before}, {after});
}

// Locks are taken in ascending order whatever the caller's order: with {7, 3} and {3, 7} both
// callers go for 3 first, so neither holds what the other waits for. The callback still sees the
// caller's order, so for {7, 3} element 0 is record 7.
void GameData::UpdateRecords(const std::vector<int>& numbers,
                             const std::function<void(std::vector<DataRecord>&)>& change,
                             std::span<JournalledWrite> alongside) {
  std::vector<int> order = numbers;
  std::sort(order.begin(), order.end());
  // Sorting puts equal numbers side by side. Two copies of one record would be edited apart, and
  // the later write would undo the earlier.
  if (std::adjacent_find(order.begin(), order.end()) != order.end()) {
    throw GameError(kErrBadFileName, "PutRecord " + file_.Name(), "one record named twice in a locked update");
  }
  std::vector<std::unique_ptr<RecordLock>> locks;
  for (int n : order) locks.push_back(std::make_unique<RecordLock>(file_, n));
  std::vector<DataRecord> records;
  // The locks are all held by now, so the plain read is enough.
  for (int n : numbers) records.push_back(ToDataRecord(file_.ReadUnlocked(n)));
  const std::vector<DataRecord> before = records;
  // The callback must keep the vector's size, as WriteLocked pairs it with `numbers` by index. It
  // may also fill in the `after` bytes of `alongside`, which are looked at afterwards.
  change(records);
  WriteLocked(numbers, before, records, alongside);
}

// Edits many player records under one lock with one read and at most one write, instead of a round
// of each per player. This path does not go through the journal.
void GameData::UpdatePlayerRun(int first, int count, const std::function<void(int, DataRecord&)>& change) {
  if (count < 1) return;
  CheckPlayer(first);
  CheckPlayer(first + count - 1);
  file_.LockRecords(first, count, true);
  // Declared after the lock call, so a failed lock is not released. The destructor covers the
  // early return and a throwing callback, and it swallows errors because an exception leaving it
  // would end the program.
  struct Unlock {
    RecordFile& f;
    int first, count;
    ~Unlock() {
      try {
        f.UnlockRecords(first, count);
      } catch (...) {
      }
    }
  } unlock{file_, first, count};
  std::vector<std::uint8_t> run = file_.ReadRangeUnlocked(first, count);
  std::vector<LocationChange> moves;
  int firstChanged = -1;
  int lastChanged = -1;
  DataRecord r;
  for (int i = 0; i < count; ++i) {
    const auto at = run.begin() + static_cast<std::ptrdiff_t>(i) * kDataRecordLength;
    std::copy_n(at, kDataRecordLength, r.bytes.begin());
    const DataRecord before = r;
    change(first + i, r);
    if (r.bytes == before.bytes) continue;
    std::copy(r.bytes.begin(), r.bytes.end(), at);
    if (firstChanged < 0) firstChanged = i;
    lastChanged = i;
    const int from = LocationOf(before, map_);
    const int to = LocationOf(r, map_);
    if (from != to) moves.push_back({first + i, from, to});
  }
  if (firstChanged < 0) return;
  LocationIndex* index = moves.empty() ? nullptr : Index();
  std::optional<LocationIndex::Changes> changes;
  if (index != nullptr) changes.emplace(*index, file_, std::move(moves));
  // Covers the first to the last changed record, unchanged ones between included: with first = 10
  // and changes at i = 2 and 5, records 12 to 15 go out as 4 * 143 = 572 bytes. Those between
  // carry the bytes just read under the lock.
  const std::span<const std::uint8_t> changed(
      run.data() + static_cast<std::size_t>(firstChanged) * kDataRecordLength,
      static_cast<std::size_t>(lastChanged - firstChanged + 1) * kDataRecordLength);
  file_.WriteRunUnlocked(first + firstChanged, changed);
  if (changes) changes->End();
}

// The index proposes ships and each ship's record decides. An unknown sector or a file without an
// index gives an empty list.
std::vector<Occupant> GameData::Occupants(int sector) const {
  std::vector<Occupant> found;
  LocationIndex* index = map_.IsSector(sector) ? Index() : nullptr;
  if (index == nullptr) return found;
  for (const int p : index->Candidates(file_, sector)) {
    // Read without the record's lock, so that displays in a busy sector
    // never keep a ship's own write waiting (a write lock waits while any
    // read lock is held, and readers come one after another); two reads
    // in a row that agree are no copy of a write half done. A ship that
    // wrote its record between the first two reads agrees on the third;
    // only a record still changing is read under its lock, which waits for
    // the writer and then keeps the writer's next change waiting.
    std::vector<std::uint8_t> last = file_.ReadUnlocked(p);
    std::optional<std::vector<std::uint8_t>> agreed;
    // Reads A, A settle at the second and A, B, B at the third; A, B, C leaves `agreed` empty, and
    // the record is read once more with Get.
    for (int read = 2; read <= kUnlockedShipReads && !agreed; ++read) {
      std::vector<std::uint8_t> again = file_.ReadUnlocked(p);
      if (again == last) agreed = std::move(again);
      last = std::move(again);
    }
    PlayerRecord r = PlayerRecord::Decode(ToDataRecord(agreed ? *agreed : file_.Get(p)));
    // Drops a candidate whose slot is free or whose record names another sector, such as a ship
    // listed twice during a move.
    if (r.InUse() && r.Sector == sector) found.push_back({p, std::move(r)});
  }
  return found;
}

void GameData::RebuildLocationIndex() {
  if (LocationIndex* index = Index()) index->Rebuild(file_, true);
}

int GameData::RecordNumberOf(RecordRef<PlayerRecord> r) const {
  CheckPlayer(r.number);
  return r.number;
}
// Sectors, ports and planets count from 1 within their kind and need the map to become record
// numbers; a player's number is its record number already.
int GameData::RecordNumberOf(RecordRef<SectorRecord> r) const {
  CheckRange(r.number, map_.SectorCount(), "sector");
  return map_.SectorRecordNumber(r.number);
}
int GameData::RecordNumberOf(RecordRef<PortRecord> r) const {
  CheckRange(r.number, map_.PortCount(), "port");
  return map_.PortRecordNumber(r.number);
}
int GameData::RecordNumberOf(RecordRef<PlanetRecord> r) const {
  CheckRange(r.number, map_.PlanetCount(), "planet");
  return map_.PlanetRecordNumber(r.number);
}

void GameData::CheckPlayer(int recordNumber) const {
  if (!map_.IsPlayer(recordNumber)) {
    throw GameError(kErrBadFileName, "GetRecord " + file_.Name(),
                    "player record " + std::to_string(recordNumber) + " is outside the player slots");
  }
}

void GameData::CheckRange(int number, int count, const char* what) const {
  if (number < 1 || number > count) {
    throw GameError(kErrBadFileName, "GetRecord " + file_.Name(),
                    std::string(what) + " " + std::to_string(number) + " is outside 1 .. " + std::to_string(count));
  }
}

PlayerRecord GameData::UpdatePlayerAlongside(int recordNumber, const std::function<void(PlayerRecord&)>& change,
                                             std::span<JournalledWrite> alongside) {
  CheckPlayer(recordNumber);
  PlayerRecord result;
  // UpdateRecords is used even for one record because it carries `alongside` through to the same
  // write.
  UpdateRecords(
      {recordNumber},
      [&](std::vector<DataRecord>& raw) {
        result = PlayerRecord::Decode(raw[0]);
        change(result);
        raw[0] = result.Encode();
      },
      alongside);
  return result;
}

GeneralRecord GameData::GetGeneral() const { return GeneralRecord::Decode(GetRecord(1)); }
void GameData::PutGeneral(const GeneralRecord& r) { PutRecord(1, r.Encode()); }
GeneralRecord GameData::UpdateGeneral(const std::function<void(GeneralRecord&)>& change) {
  GeneralRecord result;
  UpdateRecord(1, [&](DataRecord& raw) {
    result = GeneralRecord::Decode(raw);
    change(result);
    raw = result.Encode();
  });
  return result;
}

// The last two arguments are expressions in `n`, the parameter of each generated method. The check
// comes before the file access, so a number too large for one kind cannot reach the records of
// another. Update returns the record as the callback left it.
#define STARLANE_KIND_ACCESS(Kind, Noun, RecordNumber, Check)                                    \
  Kind##Record GameData::Get##Noun(int n) const {                                                \
    Check;                                                                                       \
    return Kind##Record::Decode(GetRecord(RecordNumber));                                        \
  }                                                                                              \
  void GameData::Put##Noun(int n, const Kind##Record& r) {                                       \
    Check;                                                                                       \
    PutRecord(RecordNumber, r.Encode());                                                         \
  }                                                                                              \
  Kind##Record GameData::Update##Noun(int n, const std::function<void(Kind##Record&)>& change) { \
    Check;                                                                                       \
    Kind##Record result;                                                                         \
    UpdateRecord(RecordNumber, [&](DataRecord& raw) {                                            \
      result = Kind##Record::Decode(raw);                                                        \
      change(result);                                                                            \
      raw = result.Encode();                                                                     \
    });                                                                                          \
    return result;                                                                               \
  }

STARLANE_KIND_ACCESS(Player, Player, n, CheckPlayer(n))
STARLANE_KIND_ACCESS(Sector, Sector, map_.SectorRecordNumber(n), CheckRange(n, map_.SectorCount(), "sector"))
STARLANE_KIND_ACCESS(Port, Port, map_.PortRecordNumber(n), CheckRange(n, map_.PortCount(), "port"))
STARLANE_KIND_ACCESS(Planet, Planet, map_.PlanetRecordNumber(n), CheckRange(n, map_.PlanetCount(), "planet"))

#undef STARLANE_KIND_ACCESS

CabalGroup GameData::GetCabalGroup(int k) const {
  // Group k is kept in two fields of sector k's record, so k must be a valid sector number.
  SectorRecord s = GetSector(k);
  return CabalGroup{s.GroupGoal, s.GroupLocation};
}

void GameData::UpdateCabalGroup(int k, const std::function<void(CabalGroup&)>& change) {
  // Going through UpdateSector keeps the sector's other fields and holds one lock over reading and
  // writing.
  UpdateSector(k, [&](SectorRecord& s) {
    CabalGroup g{s.GroupGoal, s.GroupLocation};
    change(g);
    s.GroupGoal = g.Goal;
    s.GroupLocation = g.Location;
  });
}

}  // namespace starlane
