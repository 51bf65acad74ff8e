// SLLOC.DAT: which player slots are in which sector, so that a sector's
// ships are found without reading every player record.
//
// The file holds fixed 64-byte records: record 1 the header (which game file
// it was built for, its bounds, whether it is complete), record 2 a lock
// only (taken to append a record), and for sector s record 2 + s, the head
// bucket of the sector's chain. A bucket holds the next bucket of the chain
// (0 at its end; always a later record) and 15 slots, each a player record
// number or 0. Buckets beyond the sector heads are appended as chains grow.
//
// The player records stay the truth; the index may name more players than a
// sector holds, never fewer. A change of a player's sector is made inside
// the write lock of the player's record, in three writes: the player is
// added to the new sector's chain, the record is written, and only then the
// player is removed from the old chain. A kill between them leaves the
// player in both chains, one of them stale; a reader verifies every
// candidate against its record (GameData::Occupants), so it is shown in
// exactly the sector its record names.
//
// Locks (network mode): a change of locations holds a read lock of the
// header from before its first write to after its last, and a sector's
// chain is changed under the write lock of its head bucket; a reader holds
// the header's read lock while it walks one chain. A rebuild takes the
// header's write lock, so it never runs beside a change or a reader; it
// reads the player records without their locks, which every change of a
// location holds while it waits for the header. No lock of the index is
// held while a lock of SLDATA.DAT is awaited.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedb/record_file.h"
#include "gamedb/records.h"

namespace starlane {

inline constexpr const char* kLocationIndexFile = "SLLOC.DAT";

// The sector the location table gives a player record: its Sector when the
// slot is in use and the number is a sector of the map, otherwise 0.
int LocationOf(const DataRecord& player, const RecordMap& map);

// One player's change of location, from `from` to `to` (0 = none).
struct LocationChange {
  int record = 0;
  int from = 0;
  int to = 0;
};

class LocationIndex {
 public:
  static constexpr int kRecordLength = 64;
  static constexpr int kSlots = 15;

  // Opens SLLOC.DAT beside `data`, the game file of `map` (creating it when
  // missing). The file is checked, and rebuilt when damaged, at each use;
  // every call names the same game file.
  LocationIndex(const FileOptions& options, const RecordFile& data, const RecordMap& map);

  // The player records the index lists for `sector`, ascending and each
  // once; not yet verified against the records.
  std::vector<int> Candidates(const RecordFile& data, int sector);

  // Called under the write locks of the changed players' records: Begin
  // before the records are written (the players join their new sectors),
  // End after (they leave the old ones). Begin takes the header's read lock
  // and End, or the destructor of the Changes, releases it.
  class Changes {
   public:
    Changes(LocationIndex& index, const RecordFile& data, std::vector<LocationChange> changes);
    ~Changes();
    Changes(const Changes&) = delete;
    Changes& operator=(const Changes&) = delete;
    void End();

   private:
    LocationIndex& index_;
    std::vector<LocationChange> changes_;
    bool locked_ = false;
  };

  // Rebuilds the whole file from the player records under the header's
  // write lock. `always` false: only when the file is found damaged.
  void Rebuild(const RecordFile& data, bool always);

  // Number of rebuilds this object made (for tests).
  int Rebuilds() const { return rebuilds_; }

 private:
  struct Damaged {};

  bool HeaderValid() const;
  // Takes the header's read lock on a file fit for use, rebuilding it first
  // when it is damaged.
  void LockSound(const RecordFile& data);
  void Unlock();
  [[noreturn]] void ThrowDamaged() const;
  std::vector<int> Chain(int sector) const;  // throws Damaged
  void Add(int sector, int player);
  void Remove(int sector, int player);
  void RebuildLocked(const RecordFile& data);

  RecordFile file_;
  RecordMap map_;
  std::uint64_t dataId_ = 0;
  int rebuilds_ = 0;
};

}  // namespace starlane
