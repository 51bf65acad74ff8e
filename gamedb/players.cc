/*
 * Sets up, kills and deletes players, and keeps the other files in step when one dies or goes.
 * Deletion frees the slots first, then runs passes that strip the freed record numbers from
 * sectors, killer fields and messages, and the names from the alias file. The sweeps over records
 * share a pattern: read a wide range, pick out the records that matter, then update each one
 * alone, testing it again there. A death is split in a similar way: the victim's record is written
 * first, then the sector fighters and the news line follow.
 */
#include "gamedb/players.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "gamedb/errors.h"
#include "gamedb/messages.h"
#include "gamedb/name_index.h"
#include "gamedb/names.h"
#include "gamedb/news.h"
#include "gamedb/small_file.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

// Every sector whose fighters belong to one of `owners` (ascending) hands
// them to the pirates. One range read finds them; only the sectors that
// hold them are locked and rewritten.
void FightersToPirates(GameData& data, std::span<const int> owners) {
  // The binary search needs `owners` in ascending order; in an unsorted list it could miss an
  // owner and leave that owner's fighters in place.
  const auto owned = [owners](int owner) { return std::binary_search(owners.begin(), owners.end(), owner); };
  const std::vector<SectorRecord> sectors = data.GetSectors();
  for (int s = 1; s <= data.Map().SectorCount(); ++s) {
    if (!owned(sectors[static_cast<std::size_t>(s)].FighterOwner)) continue;
    data.UpdateSector(s, [&](SectorRecord& sector) {
      // The range read came before this update, so the fighters may have changed hands since.
      // Without the second test a new owner would lose them to the pirates.
      if (owned(sector.FighterOwner)) sector.FighterOwner = kPirates;
    });
  }
}

// Every KilledBy naming one of `killers` (ascending) becomes -98: the slots
// are read a run at a time, and only the records that name one are locked
// and rewritten.
void KillersDeleted(GameData& data, std::span<const int> killers) {
  const auto named = [killers](int killer) { return std::binary_search(killers.begin(), killers.end(), killer); };
  constexpr int kRun = 2048;
  const int last = data.Map().lastPlayerRecord;
  for (int first = 2; first <= last; first += kRun) {
    // The last run is cut to what remains: with last record 5000 the runs start at 2, 2050 and
    // 4098, and the third holds 903 records.
    const RecordRun run = data.GetRecords(first, std::min(kRun, last - first + 1));
    for (std::size_t i = 0; i < run.size(); ++i) {
      if (!named(run.Int(i, PlayerRecord::kKilledBySlot))) continue;
      data.UpdatePlayer(first + static_cast<int>(i), [&](PlayerRecord& r) {
        if (named(r.KilledBy)) r.KilledBy = kDeletedPlayer;
      });
    }
  }
}

// Records 2 .. last of a message file (as its header gives last), read
// with one range read; `change` is applied to each again under its lock
// when it changes the record as read.
void ChangeMessages(RecordFile& f, std::int64_t last, const std::function<bool(std::vector<std::uint8_t>&)>& change) {
  // The smaller of the header's figure and the real record count bounds the read, and the header
  // record itself is taken off. A header giving 10 in a file of 8 records yields 7, that is
  // records 2 to 8.
  const std::int64_t count = std::min<std::int64_t>(last, f.RecordCount()) - 1;
  if (count < 1) return;
  const std::int64_t length = f.RecordLength();
  const std::vector<std::uint8_t> all = f.GetRange(2, count);
  for (std::int64_t i = 0; i < count; ++i) {
    const auto at = all.begin() + static_cast<std::ptrdiff_t>(i * length);
    std::vector<std::uint8_t> bytes(at, at + static_cast<std::ptrdiff_t>(length));
    // `change` runs first on this copy and then on the bytes read afresh, where its result is
    // ignored. It must therefore decide from the bytes alone and leave them untouched whenever it
    // returns false.
    if (!change(bytes)) continue;
    f.Update(i + 2, [&](std::vector<std::uint8_t>& fresh) { change(fresh); });
  }
}

}  // namespace

PlayerSlots::PlayerSlots(const GameData& data) : raw_(data.GetRecords(2, data.Map().PlayerCount())) {}

// Maps a record number to its place in the run, so record 2 is index 0. With 40 slots the valid
// numbers are 2 to 41, and anything else throws before the run is indexed.
std::size_t PlayerSlots::IndexOf(int recordNumber) const {
  if (recordNumber < 2 || recordNumber > LastRecord()) {
    throw GameError(kErrBadFileName, "PlayerSlots",
                    "player record " + std::to_string(recordNumber) + " is outside the player slots");
  }
  return static_cast<std::size_t>(recordNumber - 2);
}

PlayerRecord PlayerSlots::Get(int recordNumber) const { return PlayerRecord::Decode(raw_[IndexOf(recordNumber)]); }

bool PlayerSlots::InUse(int recordNumber) const {
  // A freed slot keeps its name text, so the stored length, not the text, tells whether the slot
  // is taken.
  return raw_.Int(IndexOf(recordNumber), PlayerRecord::kNameLengthSlot) > 0;
}

std::string PlayerSlots::Name(int recordNumber) const {
  return raw_.Text(IndexOf(recordNumber), PlayerRecord::kNameOffset, PlayerRecord::kNameFieldWidth);
}

std::string KillerName(const GameData& data, int killer) {
  if (killer == kCabal) return "The Cabal";
  if (killer == kSectorMine) return "a Sector Mine";
  if (killer == kPirates) return "Pirates";
  // The special codes are settled above, so a number that is still no player slot, such as the -98
  // left by a deletion, ends here and is not used to read a record.
  if (!data.Map().IsPlayer(killer)) return "Unknown";
  return TrimRight(data.GetPlayer(killer).Name);
}

void MarkShipDestroyed(PlayerRecord& victim, int killer) {
  victim.KilledBy = ClampInt16(killer);
  victim.Sector = 0;
}

void FinishDeath(const FileOptions& options, GameData& data, int victim, int killer) {
  // One number is trivially in ascending order, so the span meets the search's precondition
  // without a sort.
  FightersToPirates(data, std::span(&victim, 1));
  AppendNews(options, data, "  -  " + KillerName(data, killer) + " killed " + TrimRight(data.GetPlayer(victim).Name));
}

void GiveFreshShip(PlayerRecord& p, const GeneralRecord& general, int day) {
  p.LastDayOn = ClampInt16(day);
  p.KilledBy = 0;
  p.TurnsLeft = general.TurnsPerDay;
  p.Sector = 1;
  p.Fighters = general.InitialFighters;
  p.Holds = general.InitialHolds;
  p.Ore = p.Organics = p.Equipment = 0;
  p.DayQuitTeam = 0;
  p.Mines = 0;
  p.raw.SetInt(20, 0);
  p.raw.SetInt(21, 0);
  p.CloakDays = 0;
  p.Cloaked = 0;
  p.AttackedBy = 0;
  p.Credits = general.InitialCredits;
}

void RecordDeath(const FileOptions& options, GameData& data, int victim, int killer) {
  data.UpdatePlayer(victim, [killer](PlayerRecord& r) { MarkShipDestroyed(r, killer); });
  FinishDeath(options, data, victim, killer);
}

PlayerRecord FreePlayerSlot(const FileOptions& options, GameData& data, int p) {
  // Leaving the team and freeing the slot are separate steps, and another node can put the player
  // in a team between them. The condition passed below then refuses to free the slot, the result
  // is empty, and the loop leaves the new team and tries again.
  for (;;) {
    if (data.GetPlayer(p).Team != 0) LeaveTeam(options, data, p, std::nullopt);
    // A team joined since the look above is left first.
    const auto freed =
        FreePlayerSlots(options, data, std::span(&p, 1), [](int, const PlayerRecord& r) { return r.Team == 0; });
    if (freed.front()) return *freed.front();
  }
}

void RemoveTraces(TracePass pass, const FileOptions& options, const GameConfig& config, GameData& data,
                  std::span<const DeletedPlayer> deleted) {
  if (deleted.empty()) return;
  std::vector<int> gone;
  for (const DeletedPlayer& d : deleted) gone.push_back(d.record);
  // `deleted` comes in the caller's order, but isGone and both sweep helpers search by halves and
  // need the numbers ascending.
  std::sort(gone.begin(), gone.end());
  const auto isGone = [&gone](int p) { return std::binary_search(gone.begin(), gone.end(), p); };
  switch (pass) {
    case TracePass::kSectors: FightersToPirates(data, gone); return;
    case TracePass::kKilledBy: KillersDeleted(data, gone); return;
    case TracePass::kPlayerMessages: {
      if (!RecordFile::Exists(options, kPlayerMessageFile)) return;
      SmallRecordFile file = OpenPlayerMessageFile(options);
      RecordFile& f = file.File();
      PlayerMessage head;
      {
        // The header's lock ends with this block, before the messages are locked one at a time.
        // `head` outlives it because its To gives the last message record to visit.
        RecordLock header(f, 1);
        head = DecodePlayerMessage(header.Read());
        if (head.Type != 0) {
          head.Type = 0;
          header.Write(EncodePlayerMessage(head));
        }
      }
      ChangeMessages(f, head.To, [&](std::vector<std::uint8_t>& bytes) {
        PlayerMessage m = DecodePlayerMessage(bytes);
        // The addressee is tested first, so a message between two deleted players is blanked
        // rather than credited to -98.
        if (isGone(m.To)) {
          m = PlayerMessage{};
        } else if (m.Type == kFightersDestroyed && isGone(m.ByWhom)) {
          m.ByWhom = kDeletedPlayer;
        } else {
          return false;
        }
        bytes = EncodePlayerMessage(m);
        return true;
      });
      return;
    }
    case TracePass::kRadioMessages: {
      if (!RecordFile::Exists(options, kRadioMessageFile)) return;
      SmallRecordFile file = OpenRadioMessageFile(options);
      RecordFile& f = file.File();
      const int last = DecodeRadioMessage(f.Get(1)).Active;
      ChangeMessages(f, last, [&](std::vector<std::uint8_t>& bytes) {
        RadioMessage m = DecodeRadioMessage(bytes);
        // Skipping messages already inactive means a repeated pass writes nothing. Dropping one
        // clears its Active field and leaves the rest of the record as it was.
        if (!isGone(m.To) || m.Active == 0) return false;
        m.Active = 0;
        bytes = EncodeRadioMessage(m);
        return true;
      });
      return;
    }
    case TracePass::kAliases: {
      if (!config.UsesAliases()) return;
      std::vector<std::string> aliases;
      // The names come from the records saved at deletion, not from the slots, which may belong to
      // someone else by the time a pass is repeated.
      for (const DeletedPlayer& d : deleted) aliases.push_back(d.before.TrimmedName());
      RemoveNamesByAlias(options, aliases);
      return;
    }
  }
}

void RemoveDeletedPlayersTraces(const FileOptions& options, const GameConfig& config, GameData& data,
                                std::span<const DeletedPlayer> deleted) {
  // A damaged file keeps the others from none of this; its error comes last.
  std::optional<GameError> damaged;
  for (const TracePass pass : kTracePasses) {
    try {
      RemoveTraces(pass, options, config, data, deleted);
    } catch (const GameError& e) {
      // Just the damaged-file error is put off; any other ends the run at once with the later
      // passes not made. When several files are damaged, the first error is the one reported.
      if (!IsDamagedSmallFile(e)) throw;
      if (!damaged) damaged = e;
    }
  }
  if (damaged) throw *damaged;
}

std::vector<DeletedPlayer> DeletePlayers(const FileOptions& options, const GameConfig& config, GameData& data,
                                         std::span<const int> players) {
  std::vector<DeletedPlayer> deleted;
  for (const int p : players) deleted.push_back({p, FreePlayerSlot(options, data, p)});
  // The passes wait until every slot is freed, so each file is swept once for the whole list
  // instead of once for each player.
  RemoveDeletedPlayersTraces(options, config, data, deleted);
  return deleted;
}

void DeletePlayer(const FileOptions& options, const GameConfig& config, GameData& data, int p) {
  DeletePlayers(options, config, data, std::span(&p, 1));
}

void RecountTeamMembers(const FileOptions& options, const GameData& data, int team) {
  // Team 0 means no team, and a number above the team count has no record to update, so both
  // return before a lock is asked for.
  if (team < 1 || !RecordFile::Exists(options, kTeamFile) || team > TeamCount(options)) return;
  // Counted under the team record's lock, which a join holds until the
  // player's Team is written: no join falls between the count and the write.
  UpdateTeam(options, team, [&](TeamRecord& t) {
    int members = 0;
    for (const PlayerRecord& r : data.GetPlayers()) {
      // A freed slot can't add to the count, whatever else its record still holds.
      if (r.InUse() && r.Team == team) ++members;
    }
    t.Members = ClampInt16(members);
    // With nobody left the captain and password are cleared too, so neither carries over to
    // whoever uses the team record next.
    if (t.Members < 1) {
      t.Captain = 0;
      t.TeamPassword = "";
    }
  });
}

}  // namespace starlane
