// Operations on players shared by the game, the editor and maintenance.
#pragma once

#include <string>
#include <vector>

#include "gamedb/config.h"
#include "gamedb/game_data.h"

namespace starlane {

// Every player slot as one range read found it, decoded only as far as asked:
// a search of the names reads only each slot's name. Record numbers 2 ..
// last slot.
class PlayerSlots {
 public:
  explicit PlayerSlots(const GameData& data);

  // The whole record of slot `recordNumber` (within the slots).
  PlayerRecord Get(int recordNumber) const;
  // A slot's InUse() and its Name as stored (the padded field), decoded alone.
  bool InUse(int recordNumber) const;
  std::string Name(int recordNumber) const;
  // The last record number read.
  int LastRecord() const { return static_cast<int>(raw_.size()) + 1; }

 private:
  std::size_t IndexOf(int recordNumber) const;  // throws outside the slots

  RecordRun raw_;  // raw_[0] is record 2
};

// A fresh ship in `p` as of day `day`, from the general record's starting
// values: turns, sector 1, fighters, holds and credits; no cargo, killer,
// mines, cloak or attacker, and the day the player left a team cleared.
// The bank balance is the caller's.
void GiveFreshShip(PlayerRecord& p, const GeneralRecord& general, int day);

// DeletePlayer: frees slot p (and its name-index entry) and removes its traces: its sector fighters pass
// to the pirates, every KilledBy naming p becomes -98, its messages are
// cleared (SLPMSG.DAT, SLRMSG.DAT), its team loses a member, and with aliases
// its SLNAME.DAT entry goes.
void DeletePlayer(const FileOptions& options, const GameConfig& config, GameData& data, int p);

// The part of DeletePlayer after slot p was freed: everything but the slot
// itself, for `before`, the record as it was. A deletion cut short (a killed
// maintenance run) is finished by it.
void RemoveDeletedPlayerTraces(const FileOptions& options, const GameConfig& config, GameData& data,
                               const PlayerRecord& before, int p);

// Sets team `team`'s Members to the in-use players carrying it (freeing the
// team when none is left); nothing when the team has no record.
void RecountTeamMembers(const FileOptions& options, const GameData& data, int team);

// Records the death of `victim` by `killer` (a player record number, kCabal,
// kPirates or kSectorMine): KilledBy and Sector 0 in the victim's record, the
// victim's sector fighters pass to the pirates, and the news line
// "  -  <killer> killed <victim>" is appended.
void RecordDeath(const FileOptions& options, GameData& data, int victim, int killer);

// The two halves of RecordDeath, for a death decided inside a locked update
// of the victim's record (a fight between two ships): the victim's fields,
// then what follows once the lock is released (pirates, news).
void MarkShipDestroyed(PlayerRecord& victim, int killer);
void FinishDeath(const FileOptions& options, GameData& data, int victim, int killer);

// The name shown for a killer or owner code: "The Cabal", "a Sector Mine",
// "Pirates" or the player's name.
std::string KillerName(const GameData& data, int killer);

// Removes p's traces from the messages and the name file. A damaged one of
// them (IsDamagedSmallFile) is passed over and its error thrown after the
// others are done.
void RemovePlayerFromSmallFiles(const FileOptions& options, const GameConfig& config,
                                const PlayerRecord& player, int p);

}  // namespace starlane
