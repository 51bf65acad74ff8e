#include "gamedb/teams.h"

#include <utility>

#include "gamedb/data_record.h"
#include "gamedb/errors.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

RecordFile OpenTeams(const FileOptions& options) { return RecordFile::Open(options, kTeamFile, kTeamRecordLength); }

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
  RecordFile f = OpenTeams(options);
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

}  // namespace starlane
