// The record kinds of SLDATA.DAT and the record map.
//
// Each kind names its fields once, in its field table (records.cc), which
// maps every field onto its slot. Decoding keeps the source record in `raw`;
// encoding writes the named fields over a copy of `raw`, so slots a kind does
// not name survive a rewrite byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gamedb/data_record.h"

namespace starlane {

// Special identities stored wherever an owner, killer or sender is kept.
constexpr int kCabal = -1;
constexpr int kPirates = -9;
constexpr int kDeletedPlayer = -98;
constexpr int kToBeInitialized = -99;
constexpr int kSectorMine = -100;
constexpr int kActivePlayer = -101;
constexpr int kTeamMineBase = 1000;  // a mine owned by 1000 + t belongs to team t

struct GeneralRecord {
  std::string EditorPassword;  // the whole 41-byte text slot
  std::int16_t EditorPasswordLength = 0;
  std::int16_t StartYear = 0;
  std::int16_t TurnsPerDay = 0;
  std::int16_t LastPlayerRecord = 0;
  std::int16_t LastSectorRecord = 0;
  std::int16_t LastPortRecord = 0;
  std::int16_t InitialFighters = 0;
  std::int16_t InitialCredits = 0;
  std::int16_t InitialHolds = 0;
  std::int16_t MaxInactiveDays = 0;
  std::int16_t LastMaintenanceDay = 0;
  std::int16_t NewsKeepDays = 0;
  std::int16_t CabalRegeneration = 0;
  std::int16_t LastPlanetRecord = 0;
  std::int16_t SysopMessagesOff = 0;
  std::int16_t NewsDeleteDay = 0;
  std::int16_t CabalBounty = 0;
  std::int32_t InterestRate = 0;
  std::int16_t MaxHolds = 0;
  std::int16_t MaxPlanetOre = 0;
  std::int16_t MaxPlanetOrganics = 0;
  std::int16_t MaxPlanetEquipment = 0;
  std::int16_t LocalPasswordRequired = 0;
  std::int16_t CabalHQ = 0;
  std::int16_t CabalSecondary = 0;
  std::int16_t CabalBase1 = 0;
  std::int16_t CabalBase2 = 0;
  std::int16_t CabalBase3 = 0;
  std::int16_t CabalBase4 = 0;
  std::int16_t CabalBase5 = 0;
  std::int16_t CabalBase6 = 0;
  std::int16_t CabalWanderers = 0;
  std::int16_t CabalAttackers = 0;
  std::int16_t FighterPrice = 0;
  std::int16_t CabalStrength = 0;
  std::int16_t SalesAllowed = 0;
  // Number of the latest daily maintenance run, 1 .. 32767 (0 = none yet);
  // the per-record run stamps below compare with it.
  std::int16_t MaintenanceRun = 0;
  DataRecord raw = DataRecord::Blank();

  static GeneralRecord Decode(const DataRecord& r);
  DataRecord Encode() const;
  // CabalBase1 .. CabalBase6 by index 1 .. 6.
  std::int16_t& CabalBase(int i);
  std::int16_t CabalBase(int i) const;
  // Number of Cabal groups: wanderers + attackers + 2.
  int CabalGroupCount() const { return CabalWanderers + CabalAttackers + 2; }
};

struct PlayerRecord {
  // The fields a table or a search of every slot reads straight from the raw
  // records, without decoding the rest: the name text and two number slots.
  static constexpr int kNameOffset = 0;
  static constexpr int kNameFieldWidth = 33;
  static constexpr int kLastDayOnSlot = 1;
  static constexpr int kKilledBySlot = 2;
  static constexpr int kOnLineSlot = 4;
  static constexpr int kSectorSlot = 5;
  static constexpr int kNameLengthSlot = 12;
  static constexpr int kTeamSlot = 13;
  static constexpr int kRankNextSlot = 17;  // a number slot
  static constexpr int kAttackedBySlot = 24;
  static constexpr int kRankValueLongSlot = 1;  // a long slot

  std::string Name;           // text 0..32
  std::string LocalPassword;  // text 33..40
  std::int16_t LastDayOn = 0;
  std::int16_t KilledBy = 0;
  std::int16_t TurnsLeft = 0;
  std::int16_t OnLine = 0;
  std::int16_t Sector = 0;
  std::int16_t Fighters = 0;
  std::int16_t Holds = 0;
  std::int16_t Ore = 0;
  std::int16_t Organics = 0;
  std::int16_t Equipment = 0;
  std::int16_t NameLength = 0;
  std::int16_t Team = 0;
  std::int16_t Ansi = 0;
  std::int16_t Probes = 0;
  std::int16_t LastSector = 0;
  std::int16_t RankNext = 0;
  std::int32_t RankValue = 0;
  std::int32_t BankCredits = 0;
  std::int16_t DayQuitTeam = 0;
  std::int16_t Mines = 0;
  std::int16_t CloakDays = 0;
  std::int16_t Cloaked = 0;
  std::int16_t AttackedBy = 0;
  std::int32_t Credits = 0;
  // The maintenance run that last paid this slot's bank interest, so that a
  // run resumed after a crash pays it once.
  std::int16_t InterestRun = 0;
  // 1 = the player's terminal plays ANSI music (the player's answer when
  // turning ANSI screens on); 0, the default, sends the tunes as a bell.
  std::int16_t Music = 0;
  // Who owns the slot: a number drawn when a player is given the slot (new
  // player, the editor's create), kept while the same player has it, so
  // that what is bound to a ship (a front-door account) can tell a slot
  // that was freed and given to someone else. In Int27 (high) and Int28.
  std::int32_t ShipStamp = 0;
  DataRecord raw = DataRecord::Blank();

  static PlayerRecord Decode(const DataRecord& r);
  DataRecord Encode() const;
  bool InUse() const { return NameLength > 0; }
  // Name without its padding, cut to NameLength.
  std::string TrimmedName() const;
};

struct SectorRecord {
  std::int16_t Warp1 = 0, Warp2 = 0, Warp3 = 0, Warp4 = 0, Warp5 = 0, Warp6 = 0;
  std::int16_t Port = 0;
  std::int16_t Fighters = 0;
  std::int16_t FighterOwner = 0;
  std::int16_t Planet = 0;
  std::int16_t GroupGoal = 0;      // Cabal group s, in the records of sectors 1 .. group count
  std::int16_t GroupLocation = 0;  // Cabal group s
  std::int16_t Mine = 0;
  DataRecord raw = DataRecord::Blank();

  static SectorRecord Decode(const DataRecord& r);
  DataRecord Encode() const;
  // Warp1 .. Warp6 by direction 1 .. 6 (east, NE, NW, west, SW, SE).
  std::int16_t& Warp(int direction);
  std::int16_t Warp(int direction) const;
};

// Cabal group k lives in the GroupGoal/GroupLocation of the record of sector k.
struct CabalGroup {
  std::int16_t Goal = 0;
  std::int16_t Location = 0;
};

struct PortRecord {
  std::string Name;  // text 0..32
  std::int16_t Class = 0;
  std::int16_t UpdateDay = 0;
  std::int16_t Ore = 0, Organics = 0, Equipment = 0;
  std::int16_t ProdOre = 0, ProdOrganics = 0, ProdEquipment = 0;
  std::int16_t MaxChangeOre = 0, MaxChangeOrganics = 0, MaxChangeEquipment = 0;
  std::int16_t NameLength = 0;
  std::int16_t OreFraction = 0, OrganicsFraction = 0, EquipmentFraction = 0;
  std::int16_t UpdateMinute = 0;
  DataRecord raw = DataRecord::Blank();

  static PortRecord Decode(const DataRecord& r);
  DataRecord Encode() const;
  std::string TrimmedName() const;
};

struct PlanetRecord {
  std::string Name;  // text 0..32
  std::int16_t UpdateDay = 0;
  std::int16_t ProdOre = 0, ProdOrganics = 0, ProdEquipment = 0;
  std::int16_t Ore = 0, Organics = 0, Equipment = 0;
  std::int16_t OreFraction = 0, OrganicsFraction = 0, EquipmentFraction = 0;
  std::int16_t FactoryActive = 0;
  std::int16_t Owner = 0;
  std::int16_t UpdateMinute = 0;
  std::int16_t Workers = 0;
  std::int16_t Salaries = 0;
  std::int32_t FactoryCash = 0;
  std::int16_t FactoryOre = 0, FactoryOrganics = 0, FactoryEquipment = 0;
  std::int16_t FactoryFighters = 0;
  std::int16_t Sector = 0;
  // The maintenance run that last ran this factory's day.
  std::int16_t FactoryRun = 0;
  DataRecord raw = DataRecord::Blank();

  static PlanetRecord Decode(const DataRecord& r);
  DataRecord Encode() const;
  std::string TrimmedName() const;
};

// Where each range lives, from the general record's four bounds.
struct RecordMap {
  int lastPlayerRecord = 0;
  int lastSectorRecord = 0;
  int lastPortRecord = 0;
  int lastPlanetRecord = 0;

  int PlayerCount() const { return lastPlayerRecord - 1; }
  int SectorCount() const { return lastSectorRecord - lastPlayerRecord; }
  int PortCount() const { return lastPortRecord - lastSectorRecord; }
  int PlanetCount() const { return lastPlanetRecord - lastPortRecord; }
  int SectorRecordNumber(int sector) const { return lastPlayerRecord + sector; }
  int PortRecordNumber(int port) const { return lastSectorRecord + port; }
  int PlanetRecordNumber(int planet) const { return lastPortRecord + planet; }
  bool IsPlayer(int recordNumber) const { return recordNumber >= 2 && recordNumber <= lastPlayerRecord; }
  bool IsSector(int s) const { return s >= 1 && s <= SectorCount(); }
  bool IsPort(int n) const { return n >= 1 && n <= PortCount(); }
  bool IsPlanet(int n) const { return n >= 1 && n <= PlanetCount(); }

  // The map of `general`, or nothing with `error` set when there is no
  // player slot or the bounds are out of order.
  static std::optional<RecordMap> FromGeneral(const GeneralRecord& general, std::string* error);
};

}  // namespace starlane
