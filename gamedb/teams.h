// SLTEAM.DAT: teams, record t = team t (64-byte records).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gamedb/game_data.h"
#include "gamedb/record_file.h"

namespace starlane {

inline constexpr const char* kTeamFile = "SLTEAM.DAT";
constexpr int kTeamRecordLength = 64;

struct TeamRecord {
  std::string TeamName;      // 30
  std::string TeamPassword;  // 8
  std::int16_t Members = 0;
  std::int16_t Captain = 0;  // 0 = free slot
  std::vector<std::uint8_t> raw = std::vector<std::uint8_t>(kTeamRecordLength, ' ');

  static TeamRecord Decode(const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> Encode() const;
};

// Writes SLTEAM.DAT afresh with one blank record.
void CreateTeamFile(const FileOptions& options);
int TeamCount(const FileOptions& options);
TeamRecord GetTeam(const FileOptions& options, int team);
void PutTeam(const FileOptions& options, int team, const TeamRecord& record);
// Locked read-modify-write of team `team`.
TeamRecord UpdateTeam(const FileOptions& options, int team, const std::function<void(TeamRecord&)>& change);
// Takes the first record whose Captain is 0, else count + 1; returns the team
// number. A missing SLTEAM.DAT is made. The captain's record is left alone.
int CreateTeam(const FileOptions& options, const std::string& name, const std::string& password, int captain);
// A team made for `captain`, who becomes its one member: the captain's Team
// is written while the new team's record is locked, so no recount or join
// finds the team without its member. 0 (nothing made) when the captain is
// in a team by then.
int FormTeam(const FileOptions& options, GameData& data, const std::string& name, const std::string& password,
             int captain);

constexpr int kMaxTeamMembers = 4;

enum class JoinResult {
  kJoined,
  kNoSuchTeam,  // not 1 .. the number of team records
  kInactive,    // a free slot (Captain 0)
  kFull,        // four members already
  kWrongPassword,
  kAlreadyMember,  // the player has a team
  kMustWait,       // the player left a team today
};

struct JoinRules {
  // The password typed, compared with the stored one without its trailing
  // blanks, case significant; nothing = no password asked (the editor).
  std::optional<std::string> password;
  // Today's day number: a player who left a team on this day (or later) must
  // wait; nothing = no wait (the editor).
  std::optional<int> today;
};

// JoinTeam: every check is made again inside the lock of the team record,
// which is held until the player's Team is written (after the team's new
// member count), so two nodes can never make a fifth member.
JoinResult JoinTeam(const FileOptions& options, GameData& data, int player, int team, const JoinRules& rules);

// LeaveTeam: the player's Team becomes 0 (and DayQuitTeam `quitDay` when
// given), then the team loses a member; the last member leaving frees the
// slot: Captain 0 and a blank password, the name kept. Returns the team
// left, 0 when the player had none.
int LeaveTeam(const FileOptions& options, GameData& data, int player, std::optional<int> quitDay);
// LeaveTeam for several players (distinct record numbers): a team's count
// drops by the number of them it held, in one change with their Team fields
// (four players at most to a change). The team each left, in the order
// given; LeaveTeam is its case of one.
std::vector<int> LeaveTeams(const FileOptions& options, GameData& data, std::span<const int> players,
                            std::optional<int> quitDay);

}  // namespace starlane
