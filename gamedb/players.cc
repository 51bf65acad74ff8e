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
#include "gamedb/text.h"
#include "gamedb/teams.h"

namespace starlane {
namespace {

// Every sector whose fighters belong to `owner` hands them to the pirates.
// One range read finds them; only the sectors that hold them are locked and
// rewritten.
void FightersToPirates(GameData& data, int owner) {
  const std::vector<SectorRecord> sectors = data.GetSectors();
  for (int s = 1; s <= data.Map().SectorCount(); ++s) {
    if (sectors[static_cast<std::size_t>(s)].FighterOwner != owner) continue;
    data.UpdateSector(s, [owner](SectorRecord& sector) {
      if (sector.FighterOwner == owner) sector.FighterOwner = kPirates;
    });
  }
}

}  // namespace

PlayerSlots::PlayerSlots(const GameData& data) : raw_(data.GetRecords(2, data.Map().PlayerCount())) {}

std::size_t PlayerSlots::IndexOf(int recordNumber) const {
  if (recordNumber < 2 || recordNumber > LastRecord()) {
    throw GameError(kErrBadFileName, "PlayerSlots",
                    "player record " + std::to_string(recordNumber) + " is outside the player slots");
  }
  return static_cast<std::size_t>(recordNumber - 2);
}

PlayerRecord PlayerSlots::Get(int recordNumber) const { return PlayerRecord::Decode(raw_[IndexOf(recordNumber)]); }

bool PlayerSlots::InUse(int recordNumber) const {
  return raw_.Int(IndexOf(recordNumber), PlayerRecord::kNameLengthSlot) > 0;
}

std::string PlayerSlots::Name(int recordNumber) const {
  return raw_.Text(IndexOf(recordNumber), PlayerRecord::kNameOffset, PlayerRecord::kNameFieldWidth);
}

std::string KillerName(const GameData& data, int killer) {
  if (killer == kCabal) return "The Cabal";
  if (killer == kSectorMine) return "a Sector Mine";
  if (killer == kPirates) return "Pirates";
  if (!data.Map().IsPlayer(killer)) return "Unknown";
  return TrimRight(data.GetPlayer(killer).Name);
}

void MarkShipDestroyed(PlayerRecord& victim, int killer) {
  victim.KilledBy = ClampInt16(killer);
  victim.Sector = 0;
}

void FinishDeath(const FileOptions& options, GameData& data, int victim, int killer) {
  FightersToPirates(data, victim);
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

void RemovePlayerFromSmallFiles(const FileOptions& options, const GameConfig& config, const PlayerRecord& player,
                                int p) {
  // A damaged file keeps the others from none of this; its error comes last.
  std::optional<GameError> damaged;
  const auto each = [&](const std::function<void()>& part) {
    try {
      part();
    } catch (const GameError& e) {
      if (!IsDamagedSmallFile(e)) throw;
      if (!damaged) damaged = e;
    }
  };
  each([&] {
    if (!RecordFile::Exists(options, kPlayerMessageFile)) return;
    SmallRecordFile file = OpenPlayerMessageFile(options);
    RecordFile& f = file.File();
    RecordLock header(f, 1);
    PlayerMessage head = DecodePlayerMessage(header.Read());
    head.Type = 0;
    header.Write(EncodePlayerMessage(head));
    for (std::int64_t n = 2; n <= std::min<std::int64_t>(head.To, f.RecordCount()); ++n) {
      f.Update(n, [&](std::vector<std::uint8_t>& bytes) {
        PlayerMessage m = DecodePlayerMessage(bytes);
        if (m.To == p) m = PlayerMessage{};
        else if (m.Type == kFightersDestroyed && m.ByWhom == p) m.ByWhom = kDeletedPlayer;
        bytes = EncodePlayerMessage(m);
      });
    }
  });
  each([&] {
    if (!RecordFile::Exists(options, kRadioMessageFile)) return;
    SmallRecordFile file = OpenRadioMessageFile(options);
    RecordFile& f = file.File();
    int last = DecodeRadioMessage(f.Get(1)).Active;
    for (std::int64_t n = 2; n <= std::min<std::int64_t>(last, f.RecordCount()); ++n) {
      f.Update(n, [&](std::vector<std::uint8_t>& bytes) {
        RadioMessage m = DecodeRadioMessage(bytes);
        if (m.To != p) return;
        m.Active = 0;
        bytes = EncodeRadioMessage(m);
      });
    }
  });
  each([&] {
    if (config.UsesAliases()) RemoveNameByAlias(options, player.TrimmedName());
  });
  if (damaged) throw *damaged;
}

void RemoveDeletedPlayerTraces(const FileOptions& options, const GameConfig& config, GameData& data,
                               const PlayerRecord& before, int p) {
  FightersToPirates(data, p);
  const std::vector<PlayerRecord> players = data.GetPlayers();
  for (int q = 2; q <= data.Map().lastPlayerRecord; ++q) {
    if (players[static_cast<std::size_t>(q)].KilledBy != p) continue;
    data.UpdatePlayer(q, [p](PlayerRecord& r) {
      if (r.KilledBy == p) r.KilledBy = kDeletedPlayer;
    });
  }
  RemovePlayerFromSmallFiles(options, config, before, p);
}

void DeletePlayer(const FileOptions& options, const GameConfig& config, GameData& data, int p) {
  LeaveTeam(options, data, p, std::nullopt);
  PlayerRecord before;
  ChangePlayerNamed(options, data, p, "", [&](PlayerRecord& r) {
    before = r;
    r.NameLength = 0;
    r.Team = 0;
    return false;
  });
  RemoveDeletedPlayerTraces(options, config, data, before, p);
}

void RecountTeamMembers(const FileOptions& options, const GameData& data, int team) {
  if (team < 1 || !RecordFile::Exists(options, kTeamFile) || team > TeamCount(options)) return;
  // Counted under the team record's lock, which a join holds until the
  // player's Team is written: no join falls between the count and the write.
  UpdateTeam(options, team, [&](TeamRecord& t) {
    int members = 0;
    for (const PlayerRecord& r : data.GetPlayers()) {
      if (r.InUse() && r.Team == team) ++members;
    }
    t.Members = ClampInt16(members);
    if (t.Members < 1) {
      t.Captain = 0;
      t.TeamPassword = "";
    }
  });
}

}  // namespace starlane
