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

int CreateTeam(const FileOptions& options, const std::string& name, const std::string& password, int captain) {
  RecordFile f = OpenTeams(options, RecordFile::Mode::kCreate);
  // Record 1's lock serialises team creation, so two nodes never take the same slot.
  RecordLock first(f, 1);
  const std::int64_t count = f.RecordCount();
  std::int64_t chosen = count + 1;
  TeamRecord t;
  for (std::int64_t n = 1; n <= count; ++n) {
    TeamRecord candidate = TeamRecord::Decode(first.Get(n));
    if (candidate.Captain == 0) {
      chosen = n;
      t = std::move(candidate);
      break;
    }
  }
  if (chosen > 32767) throw GameError(kErrOverflow, "CreateTeam", "SLTEAM.DAT: no room for another team");
  t.TeamName = name;
  t.TeamPassword = password;
  t.Members = 1;
  t.Captain = ClampInt16(captain);
  first.Put(chosen, t.Encode());
  return static_cast<int>(chosen);
}

JoinResult JoinTeam(const FileOptions& options, GameData& data, int player, int team, const JoinRules& rules) {
  if (team < 1 || !RecordFile::Exists(options, kTeamFile)) return JoinResult::kNoSuchTeam;
  RecordFile f = OpenTeams(options);
  if (team > f.RecordCount()) return JoinResult::kNoSuchTeam;
  RecordLock lock(f, team);
  TeamRecord t = TeamRecord::Decode(lock.Read());
  if (t.Captain == 0) return JoinResult::kInactive;
  if (t.Members >= kMaxTeamMembers) return JoinResult::kFull;
  if (rules.password && !StoredPasswordMatches(t, *rules.password)) return JoinResult::kWrongPassword;
  auto refusal = [&](const PlayerRecord& p) -> std::optional<JoinResult> {
    if (p.Team != 0) return JoinResult::kAlreadyMember;
    if (rules.today && p.DayQuitTeam >= *rules.today) return JoinResult::kMustWait;
    return std::nullopt;
  };
  if (auto why = refusal(data.GetPlayer(player))) return *why;
  const TeamRecord before = t;
  t.Members = static_cast<std::int16_t>(t.Members + 1);
  lock.Write(t.Encode());
  std::optional<JoinResult> late;
  data.UpdatePlayer(player, [&](PlayerRecord& p) {
    late = refusal(p);
    if (!late) p.Team = static_cast<std::int16_t>(team);
  });
  if (late) {
    lock.Write(before.Encode());
    return *late;
  }
  return JoinResult::kJoined;
}

int LeaveTeam(const FileOptions& options, GameData& data, int player, std::optional<int> quitDay) {
  int left = 0;
  data.UpdatePlayer(player, [&](PlayerRecord& p) {
    left = p.Team;
    p.Team = 0;
    if (quitDay) p.DayQuitTeam = ClampInt16(*quitDay);
  });
  if (left < 1 || !RecordFile::Exists(options, kTeamFile)) return left;
  RecordFile f = OpenTeams(options);
  if (left > f.RecordCount()) return left;
  f.Update(left, [](std::vector<std::uint8_t>& bytes) {
    TeamRecord t = TeamRecord::Decode(bytes);
    t.Members = ClampInt16(t.Members - 1);
    if (t.Members < 1) {
      t.Captain = 0;
      t.TeamPassword = "";
    }
    bytes = t.Encode();
  });
  return left;
}

}  // namespace starlane
