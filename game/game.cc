// The run state's helpers: the small lookups and texts every command shares.
#include "game/game.h"

#include <cctype>

#include "gamedb/clock.h"
#include "gamedb/players.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"

namespace starlane {

int MinuteNow() { return MinuteOfDay(ReadClock()); }

// One opening of SLTEAM.DAT serves both the count and the record.
std::string TeamNameOf(const Game& game, int team) {
  // Both checks come before the opening, so a number below 1 or a missing team file gives an empty
  // name.
  if (team < 1 || !RecordFile::Exists(game.files, kTeamFile)) return "";
  const RecordFile teams = RecordFile::Open(game.files, kTeamFile, kTeamRecordLength);
  if (team > teams.RecordCount()) return "";
  return TrimRight(TeamRecord::Decode(teams.Get(team)).TeamName);
}

std::string WarpListText(const Game& game, int sector, std::string_view separator) {
  std::string text;
  // `sector` indexes the table directly and must lie within it. Slots of 0 are skipped without a
  // separator: warps 3, 0 and 7 joined by a comma give " 3, 7".
  for (const std::int16_t warp : game.warps[static_cast<std::size_t>(sector)]) {
    if (warp <= 0) continue;
    if (!text.empty()) text += separator;
    text += NumberText(warp);
  }
  return text;
}

std::string RightAligned(long long value, std::size_t width) {
  std::string text = NumberText(value);
  // The comparison comes first because the subtraction is unsigned and would wrap; a number wider
  // than the column is returned whole.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

int TeamOfPlayer(const Game& game, int owner) {
  if (!game.data.Map().IsPlayer(owner)) return 0;
  return game.data.GetPlayer(owner).Team;
}

bool ShipLost(const Game& game, const PlayerRecord& r) {
  return r.KilledBy != 0 || !game.data.Map().IsSector(r.Sector);
}

char FirstLetter(std::string_view answer) {
  if (answer.empty()) return 0;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  return static_cast<char>(std::toupper(static_cast<unsigned char>(answer.front())));
}

}  // namespace starlane
