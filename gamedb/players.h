// Operations on players shared by the game, the editor and maintenance.
#pragma once

#include <span>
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

// A player being deleted: its record number and its record as it was
// before its slot was freed (its name, its team).
struct DeletedPlayer {
  int record = 0;
  PlayerRecord before;
};

// The player of slot p leaves its team (LeaveTeam), then the slot is freed
// in one locked update with its name-index entry: NameLength and Team 0,
// the name text left in the record. The record as it was when freed.
PlayerRecord FreePlayerSlot(const FileOptions& options, GameData& data, int p);

// The passes that remove deleted players' traces, one pass over each file
// for any number of players: their sector fighters pass to the pirates,
// every KilledBy naming one of them becomes -98, the player messages to
// them are cleared and those by them credited to -98 (SLPMSG.DAT), the
// radio messages to them are dropped (SLRMSG.DAT), and with aliases their
// SLNAME.DAT entries go. A pass made again has no further effect, so a
// deletion cut short (a killed maintenance run) is finished by making its
// passes again.
enum class TracePass : int { kSectors, kKilledBy, kPlayerMessages, kRadioMessages, kAliases };
inline constexpr TracePass kTracePasses[] = {TracePass::kSectors, TracePass::kKilledBy, TracePass::kPlayerMessages,
                                             TracePass::kRadioMessages, TracePass::kAliases};
void RemoveTraces(TracePass pass, const FileOptions& options, const GameConfig& config, GameData& data,
                  std::span<const DeletedPlayer> deleted);

// Every pass of RemoveTraces for `deleted`. A damaged message or name file
// (IsDamagedSmallFile) is passed over and its error thrown after the
// other passes are done.
void RemoveDeletedPlayersTraces(const FileOptions& options, const GameConfig& config, GameData& data,
                                std::span<const DeletedPlayer> deleted);

// DeletePlayers: the players' slots are freed in the order given
// (FreePlayerSlot), then their traces are removed in one pass over each
// file: the same result as deleting them one after the other. DeletePlayer
// is its case of one player.
std::vector<DeletedPlayer> DeletePlayers(const FileOptions& options, const GameConfig& config, GameData& data,
                                         std::span<const int> players);
void DeletePlayer(const FileOptions& options, const GameConfig& config, GameData& data, int p);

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

}  // namespace starlane
