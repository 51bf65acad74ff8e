#include "gamedb/teams.h"

#include <algorithm>
#include <map>
#include <utility>

#include "gamedb/data_record.h"
#include "gamedb/errors.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

RecordFile OpenTeams(const FileOptions& options, RecordFile::Mode mode = RecordFile::Mode::kExisting) {
  return RecordFile::Open(options, kTeamFile, kTeamRecordLength, mode);
}

bool StoredPasswordMatches(const TeamRecord& team, const std::string& typed) {
  return TrimRight(team.TeamPassword) == typed;
}

}  // namespace

TeamRecord TeamRecord::Decode(const std::vector<std::uint8_t>& b) {
  TeamRecord t;
  t.raw = b;
  t.TeamName = DecodeText(&b[0], 30);
  t.TeamPassword = DecodeText(&b[30], 8);
  t.Members = DecodeInt16(&b[38]);
  t.Captain = DecodeInt16(&b[40]);
  return t;
}

std::vector<std::uint8_t> TeamRecord::Encode() const {
  std::vector<std::uint8_t> b = raw;
  b.resize(kTeamRecordLength, ' ');
  EncodeText(&b[0], 30, TeamName);
  EncodeText(&b[30], 8, TeamPassword);
  EncodeInt16(&b[38], Members);
  EncodeInt16(&b[40], Captain);
  return b;
}

void CreateTeamFile(const FileOptions& options) {
  RecordFile f = RecordFile::Open(options, kTeamFile, kTeamRecordLength, RecordFile::Mode::kTruncate);
  f.Put(1, TeamRecord{}.Encode());
}

int TeamCount(const FileOptions& options) { return static_cast<int>(OpenTeams(options).RecordCount()); }

TeamRecord GetTeam(const FileOptions& options, int team) { return TeamRecord::Decode(OpenTeams(options).Get(team)); }

void PutTeam(const FileOptions& options, int team, const TeamRecord& record) {
  OpenTeams(options).Put(team, record.Encode());
}

TeamRecord UpdateTeam(const FileOptions& options, int team, const std::function<void(TeamRecord&)>& change) {
  RecordFile f = OpenTeams(options);
  TeamRecord result;
  f.Update(team, [&](std::vector<std::uint8_t>& bytes) {
    result = TeamRecord::Decode(bytes);
    change(result);
    bytes = result.Encode();
  });
  return result;
}

namespace {

// Takes the first record whose Captain is 0, else count + 1, for a team of
// one. With `seatCaptain` the record is written only by seatCaptain(team,
// write), while the record is still locked, in one change with the
// captain's record; when it returns false nothing was written and the
// result is 0.
int TakeTeamSlot(const FileOptions& options, const std::string& name, const std::string& password, int captain,
                 const std::function<bool(int, JournalledWrite&)>& seatCaptain) {
  RecordFile f = OpenTeams(options, RecordFile::Mode::kCreate);
  // Record 1's lock serialises team creation, so two nodes never take the same slot.
  RecordLock first(f, 1);
  const std::int64_t count = f.RecordCount();
  std::int64_t chosen = count + 1;
  TeamRecord t;
  std::vector<std::uint8_t> before;  // empty for a record appended
  for (std::int64_t n = 1; n <= count; ++n) {
    std::vector<std::uint8_t> bytes = first.Get(n);
    TeamRecord candidate = TeamRecord::Decode(bytes);
    if (candidate.Captain == 0) {
      chosen = n;
      t = std::move(candidate);
      before = std::move(bytes);
      break;
    }
  }
  if (chosen > 32767) throw GameError(kErrOverflow, "CreateTeam", "SLTEAM.DAT: no room for another team");
  // The chosen record's own lock is what a join or a recount of it waits for.
  std::optional<RecordLock> slot;
  if (chosen != 1) slot.emplace(f, chosen);
  RecordLock& held = slot ? *slot : first;
  t.TeamName = name;
  t.TeamPassword = password;
  t.Members = 1;
  t.Captain = ClampInt16(captain);
  if (!seatCaptain) {
    held.Write(t.Encode());
    return static_cast<int>(chosen);
  }
  JournalledWrite write{&f, chosen, before, t.Encode()};
  return seatCaptain(static_cast<int>(chosen), write) ? static_cast<int>(chosen) : 0;
}

}  // namespace

int CreateTeam(const FileOptions& options, const std::string& name, const std::string& password, int captain) {
  return TakeTeamSlot(options, name, password, captain, {});
}

int FormTeam(const FileOptions& options, GameData& data, const std::string& name, const std::string& password,
             int captain) {
  return TakeTeamSlot(options, name, password, captain, [&](int team, JournalledWrite& write) {
    bool seated = false;
    data.UpdatePlayerAlongside(
        captain,
        [&](PlayerRecord& p) {
          seated = p.Team == 0 && p.InUse();
          if (!seated) {
            write.after.clear();  // nothing written
            return;
          }
          p.Team = static_cast<std::int16_t>(team);
        },
        std::span(&write, 1));
    return seated;
  });
}

JoinResult JoinTeam(const FileOptions& options, GameData& data, int player, int team, const JoinRules& rules) {
  if (team < 1 || !RecordFile::Exists(options, kTeamFile)) return JoinResult::kNoSuchTeam;
  RecordFile f = OpenTeams(options);
  if (team > f.RecordCount()) return JoinResult::kNoSuchTeam;
  RecordLock lock(f, team);
  const std::vector<std::uint8_t> bytes = lock.Read();
  TeamRecord t = TeamRecord::Decode(bytes);
  if (t.Captain == 0) return JoinResult::kInactive;
  if (t.Members >= kMaxTeamMembers) return JoinResult::kFull;
  if (rules.password && !StoredPasswordMatches(t, *rules.password)) return JoinResult::kWrongPassword;
  std::optional<JoinResult> refused;
  // The player's Team and the team's new count are one change.
  JournalledWrite write{&f, team, bytes, {}};
  data.UpdatePlayerAlongside(
      player,
      [&](PlayerRecord& p) {
        if (p.Team != 0) {
          refused = JoinResult::kAlreadyMember;
        } else if (rules.today && p.DayQuitTeam >= *rules.today) {
          refused = JoinResult::kMustWait;
        }
        if (refused) return;
        p.Team = static_cast<std::int16_t>(team);
        t.Members = static_cast<std::int16_t>(t.Members + 1);
        write.after = t.Encode();
      },
      std::span(&write, 1));
  return refused ? *refused : JoinResult::kJoined;
}

std::vector<int> LeaveTeams(const FileOptions& options, GameData& data, std::span<const int> players,
                            std::optional<int> quitDay) {
  auto leave = [&](PlayerRecord& p) {
    p.Team = 0;
    if (quitDay) p.DayQuitTeam = ClampInt16(*quitDay);
  };
  std::vector<int> left(players.size(), 0);
  std::vector<std::size_t> pending(players.size());
  for (std::size_t i = 0; i < pending.size(); ++i) pending[i] = i;
  while (!pending.empty()) {
    // The players by the team their records name now, a team at a time in
    // ascending order; one whose team changed meanwhile is looked at again.
    std::map<int, std::vector<std::size_t>> byTeam;
    for (const std::size_t i : pending) byTeam[data.GetPlayer(players[i]).Team].push_back(i);
    pending.clear();
    std::optional<RecordFile> f;
    if (RecordFile::Exists(options, kTeamFile)) f = OpenTeams(options);
    for (const auto& entry : byTeam) {
      // Named copies, not a structured binding: lambdas below capture them.
      const int team = entry.first;
      const auto& members = entry.second;
      if (team < 1 || !f || team > f->RecordCount()) {
        // No team record to change: only the players' own fields.
        for (const std::size_t i : members) {
          bool same = false;
          data.UpdatePlayer(players[i], [&](PlayerRecord& p) {
            same = p.Team == team;
            if (same) leave(p);
          });
          if (same) {
            left[i] = team;
          } else {
            pending.push_back(i);
          }
        }
        continue;
      }
      // The team's lock is held from its members' Team to the new count, as
      // a join holds it, so a recount never falls between the two; they are
      // written as one change, four members at most (what one change of the
      // journal holds).
      for (std::size_t from = 0; from < members.size(); from += kMaxTeamMembers) {
        const std::size_t to = std::min(members.size(), from + kMaxTeamMembers);
        RecordLock lock(*f, team);
        const std::vector<std::uint8_t> bytes = lock.Read();
        JournalledWrite write{&*f, team, bytes, {}};
        std::vector<int> numbers;
        for (std::size_t k = from; k < to; ++k) numbers.push_back(players[members[k]]);
        data.UpdateRecords(
            numbers,
            [&](std::vector<DataRecord>& raw) {
              int leaving = 0;
              for (std::size_t k = 0; k < raw.size(); ++k) {
                const std::size_t i = members[from + k];
                PlayerRecord p = PlayerRecord::Decode(raw[k]);
                if (p.Team != team) {
                  pending.push_back(i);
                  continue;
                }
                leave(p);
                raw[k] = p.Encode();
                left[i] = team;
                ++leaving;
              }
              if (leaving == 0) return;
              TeamRecord t = TeamRecord::Decode(bytes);
              t.Members = ClampInt16(t.Members - leaving);
              if (t.Members < 1) {
                t.Captain = 0;
                t.TeamPassword = "";
              }
              write.after = t.Encode();
            },
            std::span(&write, 1));
      }
    }
  }
  return left;
}

int LeaveTeam(const FileOptions& options, GameData& data, int player, std::optional<int> quitDay) {
  return LeaveTeams(options, data, std::span(&player, 1), quitDay).front();
}

}  // namespace starlane
