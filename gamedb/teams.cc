#include "gamedb/teams.h"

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

int LeaveTeam(const FileOptions& options, GameData& data, int player, std::optional<int> quitDay) {
  auto leave = [&](PlayerRecord& p) {
    p.Team = 0;
    if (quitDay) p.DayQuitTeam = ClampInt16(*quitDay);
  };
  for (;;) {
    const int team = data.GetPlayer(player).Team;
    const bool recorded = team >= 1 && RecordFile::Exists(options, kTeamFile);
    std::optional<RecordFile> f;
    if (recorded) f = OpenTeams(options);
    if (!recorded || team > f->RecordCount()) {
      // No team record to change: only the player's own fields.
      int left = 0;
      data.UpdatePlayer(player, [&](PlayerRecord& p) {
        left = p.Team;
        if (left == team) leave(p);
      });
      if (left == team) return left;
      continue;
    }
    // The team's lock is held from the player's Team to the new count, as a
    // join holds it, so a recount never falls between the two; both are
    // written as one change.
    RecordLock lock(*f, team);
    const std::vector<std::uint8_t> bytes = lock.Read();
    JournalledWrite write{&*f, team, bytes, {}};
    bool left = false;
    data.UpdatePlayerAlongside(
        player,
        [&](PlayerRecord& p) {
          if (p.Team != team) return;  // changed meanwhile: looked at again
          leave(p);
          left = true;
          TeamRecord t = TeamRecord::Decode(bytes);
          t.Members = ClampInt16(t.Members - 1);
          if (t.Members < 1) {
            t.Captain = 0;
            t.TeamPassword = "";
          }
          write.after = t.Encode();
        },
        std::span(&write, 1));
    if (!left) continue;
    return team;
  }
}

}  // namespace starlane
