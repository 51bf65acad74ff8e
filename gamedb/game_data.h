// SLDATA.DAT: typed access to the general record, players, sectors, ports,
// planets and Cabal groups through one record file.
//
// Open() validates the general record's bounds against the file: no player
// slot, bounds out of order or beyond the file's length make it a damaged
// file (GameError code 62 naming the file and the fault).
//
// Get*/Put* read or write one record. GetRecords, GetPlayers and GetSectors
// read a run of records with one range read (in network mode under one read
// lock of the run, held only for the read): the tables built from every slot
// (the warps, the player locations, a search of the names) cost one read. Update*(n, change) is the way to
// change a record: a locked read-modify-write in network mode, so no update
// of another node is lost. `change` must not wait for the caller.
//
// UpdateTogether changes several records in one locked step (a buyer's
// credits and the planet bought, an attacker and its target): the write
// locks are taken in ascending record order, so two nodes never wait for
// each other, and all are held until every record is written. A change
// that writes two records or more is crash-atomic: its intent goes to the
// journal SLDATA.JNL first (gamedb/change_journal.h), and Open completes the
// change of a program killed between the writes.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gamedb/change_journal.h"
#include "gamedb/location_index.h"
#include "gamedb/record_file.h"
#include "gamedb/records.h"

namespace starlane {

inline constexpr const char* kGameDataFile = "SLDATA.DAT";

// One record of a kind, named for UpdateTogether.
template <class Kind>
struct RecordRef {
  int number = 0;  // player record number, or sector, port or planet number
};
inline RecordRef<PlayerRecord> PlayerRef(int recordNumber) { return {recordNumber}; }
inline RecordRef<SectorRecord> SectorRef(int sector) { return {sector}; }
inline RecordRef<PortRecord> PortRef(int port) { return {port}; }
inline RecordRef<PlanetRecord> PlanetRef(int planet) { return {planet}; }

// A ship in a sector as its record was read: the record number and record.
struct Occupant {
  int record = 0;
  PlayerRecord player;
};

class GameData {
 public:
  static GameData Open(const FileOptions& options, const std::string& name = kGameDataFile);
  // Creates (or empties) the file for the initializer; the map is set later
  // with SetMap once the general record holds the bounds.
  static GameData Create(const FileOptions& options, const std::string& name = kGameDataFile);

  const RecordMap& Map() const { return map_; }
  void SetMap(const RecordMap& map) { map_ = map; }
  RecordFile& File() { return file_; }

  DataRecord GetRecord(int n) const;
  // Records first .. first + count - 1 with one range read.
  RecordRun GetRecords(int first, int count) const;
  void PutRecord(int n, const DataRecord& record);
  void UpdateRecord(int n, const std::function<void(DataRecord&)>& change);

  GeneralRecord GetGeneral() const;
  void PutGeneral(const GeneralRecord& r);
  GeneralRecord UpdateGeneral(const std::function<void(GeneralRecord&)>& change);

  // Players by record number (2 .. lastPlayerRecord).
  PlayerRecord GetPlayer(int recordNumber) const;
  // Every player slot with one range read; index = record number (0 and 1
  // are blank records).
  std::vector<PlayerRecord> GetPlayers() const;
  // Player slots first .. last (within the slots) with one range read;
  // index = record number - first.
  std::vector<PlayerRecord> GetPlayers(int first, int last) const;
  void PutPlayer(int recordNumber, const PlayerRecord& r);
  PlayerRecord UpdatePlayer(int recordNumber, const std::function<void(PlayerRecord&)>& change);
  // UpdatePlayer with records of another file in the same change (see
  // UpdateRecords): a player joining or leaving a team and the team's record.
  PlayerRecord UpdatePlayerAlongside(int recordNumber, const std::function<void(PlayerRecord&)>& change,
                                     std::span<JournalledWrite> alongside);

  // Sectors, ports and planets by their numbers (1 .. count).
  SectorRecord GetSector(int sector) const;
  // Every sector with one range read; index = sector number (0 is blank).
  std::vector<SectorRecord> GetSectors() const;
  void PutSector(int sector, const SectorRecord& r);
  SectorRecord UpdateSector(int sector, const std::function<void(SectorRecord&)>& change);

  PortRecord GetPort(int port) const;
  void PutPort(int port, const PortRecord& r);
  PortRecord UpdatePort(int port, const std::function<void(PortRecord&)>& change);

  PlanetRecord GetPlanet(int planet) const;
  // Every planet with one range read; index = planet number (0 is blank).
  std::vector<PlanetRecord> GetPlanets() const;
  void PutPlanet(int planet, const PlanetRecord& r);
  PlanetRecord UpdatePlanet(int planet, const std::function<void(PlanetRecord&)>& change);

  // Locked read-modify-write of distinct records `numbers` at once; `change`
  // gets them in the order given and must not touch the file itself.
  // `alongside` are records of another file (a team's) that the caller has
  // locked and read into their `before`; `change` sets the `after` of those
  // it changes, and they are written in the same crash-atomic change.
  void UpdateRecords(const std::vector<int>& numbers, const std::function<void(std::vector<DataRecord>&)>& change,
                     std::span<JournalledWrite> alongside = {});

  // Locked read-modify-write of the player slots first .. first + count - 1
  // at once (one write lock of the run, one read, and one write of the part
  // that changed): `change` gets each record with its number. For changes of
  // many slots that must not cost a call per record (the ranking's links);
  // the records are not written as one crash-atomic change.
  void UpdatePlayerRun(int first, int count, const std::function<void(int, DataRecord&)>& change);

  // UpdateTogether(change, PlayerRef(p), PlanetRef(n)) calls
  // change(PlayerRecord&, PlanetRecord&) on fresh reads under both locks.
  template <class Change, class... Kinds>
  void UpdateTogether(Change&& change, RecordRef<Kinds>... refs) {
    UpdateRecords({RecordNumberOf(refs)...}, [&](std::vector<DataRecord>& raw) {
      DecodeAndChange(change, raw, std::index_sequence_for<Kinds...>{}, refs...);
    });
  }

  // The players whose records put them in `sector` (in use, Sector = it),
  // ascending, as the location index finds them and each record read
  // afresh confirms; none outside the sectors. The records are read without
  // their locks (until two reads in a row agree, at most three times, then
  // under the lock), so that displays never keep a ship's own write waiting.
  std::vector<Occupant> Occupants(int sector) const;
  // Builds the location index SLLOC.DAT anew from the player records.
  void RebuildLocationIndex();

  CabalGroup GetCabalGroup(int k) const;
  void UpdateCabalGroup(int k, const std::function<void(CabalGroup&)>& change);

  void Sync() { file_.Sync(); }
  void Close() { file_.Close(); }

 private:
  int RecordNumberOf(RecordRef<PlayerRecord> r) const;
  int RecordNumberOf(RecordRef<SectorRecord> r) const;
  int RecordNumberOf(RecordRef<PortRecord> r) const;
  int RecordNumberOf(RecordRef<PlanetRecord> r) const;

  template <class Change, std::size_t... I, class... Kinds>
  static void DecodeAndChange(Change& change, std::vector<DataRecord>& raw, std::index_sequence<I...>,
                              RecordRef<Kinds>...) {
    std::tuple<Kinds...> records{Kinds::Decode(raw[I])...};
    change(std::get<I>(records)...);
    ((raw[I] = std::get<I>(records).Encode()), ...);
  }

  void CheckPlayer(int recordNumber) const;
  void CheckRange(int number, int count, const char* what) const;
  // The location index, opened at its first use; none for a file other
  // than SLDATA.DAT or before the map is known.
  LocationIndex* Index() const;
  // Writes the changed records of `numbers` (their locks held), keeping the
  // location index right for each player record whose sector changes.
  void WriteLocked(const std::vector<int>& numbers, const std::vector<DataRecord>& before,
                   const std::vector<DataRecord>& after, std::span<JournalledWrite> alongside = {});

  RecordFile file_;
  RecordMap map_;
  std::unique_ptr<ChangeJournal> journal_;  // none for a file other than SLDATA.DAT
  FileOptions options_;
  bool indexed_ = false;  // SLDATA.DAT itself, whose writes keep SLLOC.DAT
  mutable std::unique_ptr<LocationIndex> index_;
};

}  // namespace starlane
