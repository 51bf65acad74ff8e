// SLTEAM.DAT: teams, record t = team t (64-byte records).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
// Takes the first record whose Captain is 0, else count + 1; returns the team number.
int CreateTeam(const FileOptions& options, const std::string& name, const std::string& password, int captain);

}  // namespace starlane
