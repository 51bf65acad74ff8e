// SLDATA.DAT: typed access to the general record, players, sectors, ports,
// planets and Cabal groups through one record file.
//
// Open() validates the general record's bounds against the file: no player
// slot, bounds out of order or beyond the file's length make it a damaged
// file (GameError code 62 naming the file and the fault).
//
// Get*/Put* read or write one record. Update*(n, change) is the way to
// change a record: a locked read-modify-write in network mode, so no update
// of another node is lost. `change` must not wait for the caller.
#pragma once

#include <functional>
#include <string>

#include "gamedb/record_file.h"
#include "gamedb/records.h"

namespace starlane {

inline constexpr const char* kGameDataFile = "SLDATA.DAT";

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
  void PutRecord(int n, const DataRecord& record);
  void UpdateRecord(int n, const std::function<void(DataRecord&)>& change);

  GeneralRecord GetGeneral() const;
  void PutGeneral(const GeneralRecord& r);
  GeneralRecord UpdateGeneral(const std::function<void(GeneralRecord&)>& change);

  // Players by record number (2 .. lastPlayerRecord).
  PlayerRecord GetPlayer(int recordNumber) const;
  void PutPlayer(int recordNumber, const PlayerRecord& r);
  PlayerRecord UpdatePlayer(int recordNumber, const std::function<void(PlayerRecord&)>& change);

  // Sectors, ports and planets by their numbers (1 .. count).
  SectorRecord GetSector(int sector) const;
  void PutSector(int sector, const SectorRecord& r);
  SectorRecord UpdateSector(int sector, const std::function<void(SectorRecord&)>& change);

  PortRecord GetPort(int port) const;
  void PutPort(int port, const PortRecord& r);
  PortRecord UpdatePort(int port, const std::function<void(PortRecord&)>& change);

  PlanetRecord GetPlanet(int planet) const;
  void PutPlanet(int planet, const PlanetRecord& r);
  PlanetRecord UpdatePlanet(int planet, const std::function<void(PlanetRecord&)>& change);

  CabalGroup GetCabalGroup(int k) const;
  void UpdateCabalGroup(int k, const std::function<void(CabalGroup&)>& change);

  void Sync() { file_.Sync(); }
  void Close() { file_.Close(); }

 private:
  void CheckPlayer(int recordNumber) const;
  void CheckRange(int number, int count, const char* what) const;

  RecordFile file_;
  RecordMap map_;
};

}  // namespace starlane
