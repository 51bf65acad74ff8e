// SLNAMES.IDX: the players' whole names and an index of them, kept beside
// SLDATA.DAT. A player record's Name field holds 33 characters; the name a
// caller gives may be longer. Two callers whose names share their first 33
// characters are two players: the whole name is kept here, in the entry of
// the player's slot, and every search compares it whole.
//
// The file holds records of 128 bytes: record 1 the header, record p
// (2 .. LastPlayerRecord) the entry of player slot p, then the buckets of an
// open-addressing hash table (32 to a record) from a name, letter case
// ignored, to the slots that carry it. The player record stays the truth:
// every entry found is verified against the record it names (in use, its
// Name the first 33 characters of the entry's), so an entry left behind by a
// kill never names the wrong ship.
//
// Changes hold the header's write lock from the first write to the last,
// the player record's write included, and mark the slot being changed in the
// header; whoever next finds the mark (its writer is gone) puts that slot
// right from its record. Searches hold the header's read lock. A missing or
// damaged file, or one made for another number of slots, is rebuilt from
// the records, keeping each whole name that still agrees with its record.
// The header is locked before any player record, never after one.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gamedb/game_data.h"

namespace starlane {

inline constexpr const char* kNameIndexFile = "SLNAMES.IDX";

// The first `PlayerRecord::kNameFieldWidth` characters of `name`, trailing
// blanks dropped: what the record's Name field holds of it.
std::string NameFieldPart(const std::string& name);

// The slot in use whose whole name is `name` exactly (the last of several),
// or 0. A name that fills the field matches a player whose whole name was
// never recorded (a game from before the index, or a lost index) by its
// first 33 characters; that player's whole name becomes `name`. A name the
// index does not know is looked for in every record before 0 is answered,
// and an index that missed it is rebuilt.
int FindPlayerNamed(const FileOptions& files, const GameData& data, const std::string& name);

// The slots in use whose whole name equals `name` with letter case and
// blanks at the ends ignored, in record order.
std::vector<int> PlayersNamedLike(const FileOptions& files, const GameData& data, const std::string& name);

// The whole name of slot p: the index's when it agrees with the record,
// else the record's Name. Empty for a free slot.
std::string WholePlayerName(const FileOptions& files, const GameData& data, int p);
// The whole names of every slot (index = record number; empty for a free
// slot), with one read of the index and one of the records.
std::vector<std::string> WholePlayerNames(const FileOptions& files, const GameData& data);

// A new player named `name`: under the index's lock, the name is looked for
// (a player of that name: -1) and the first free slot that `reserve`
// accepts (it may take a lock of its own and refuse) is named and given to
// `fill`, all in one locked update of its record; 0 when no slot is free.
int ClaimPlayerSlot(const FileOptions& files, GameData& data, const std::string& name,
                    const std::function<bool(int)>& reserve, const std::function<void(PlayerRecord&)>& fill);

// Changes player record p in one locked update with its index entry: `change`
// gets a fresh read and answers whether the record is to carry `name` (its
// Name and NameLength are then set from it; a slot that was free gets a new
// ShipStamp); otherwise the entry follows what `change` left (a freed slot
// loses it).
PlayerRecord ChangePlayerNamed(const FileOptions& files, GameData& data, int p, const std::string& name,
                               const std::function<bool(PlayerRecord&)>& change);

// Frees player slots `players` (ascending) in one change of the index and
// one locked update of the records from the first to the last: each slot
// whose fresh record `accept` takes gets NameLength 0 (its name text kept)
// and loses its entry. The records as they were for the slots freed,
// nothing for the others, in the order given. The index stays locked
// meanwhile: for a few dozen slots at a time.
std::vector<std::optional<PlayerRecord>> FreePlayerSlots(const FileOptions& files, GameData& data,
                                                         std::span<const int> players,
                                                         const std::function<bool(int, const PlayerRecord&)>& accept);

// Checks every entry against its record and rebuilds the index when one
// disagrees, the file is missing or damaged; true when it was rebuilt.
bool CheckNameIndex(const FileOptions& files, const GameData& data);
// Builds the index afresh from the records, keeping the whole names of
// entries that agree with their records.
void RebuildNameIndex(const FileOptions& files, const GameData& data);

// For tests: called after each write to the index or, in a change, to its
// player record (a test's child process ends itself there).
std::function<void()>& AfterNameIndexWrite();

}  // namespace starlane
