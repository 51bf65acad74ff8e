// The day's figures: one line per day of a plain CSV file in the game
// directory, appended by the daily maintenance run and read by the sysop's
// charts. The first line names the columns.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gamedb/clock.h"
#include "gamedb/game_data.h"

namespace starlane {

inline constexpr const char* kDailyFiguresFile = "SLDAILY.CSV";
// A player who has played within this many days counts as active.
constexpr int kActiveDays = 7;

struct DailyFigures {
  int day = 0;             // the day number of the run
  std::string date;        // mm-dd-yyyy
  long long players = 0;   // player slots in use
  long long active = 0;    // of them, played within kActiveDays days
  long long deleted = 0;   // deleted by the day's run
  long long credits = 0;   // on board, all players
  long long bank = 0;      // in the bank, all players
  long long fighters = 0;  // players' fighters in sectors
  long long planets = 0;   // planets owned by players
  long long cabal = 0;     // the Cabal's fighters in sectors
  long long teams = 0;     // active teams
};

// "day,date,players,..." and one day's line.
std::string DailyFiguresHeader();
std::string DailyFiguresLine(const DailyFigures& figures);
// A day's line read back; nothing for the header or a damaged line.
std::optional<DailyFigures> ParseDailyFigures(const std::string& line);

// The figures of the game now, from range reads of SLDATA.DAT and the team
// file.
DailyFigures CountDailyFigures(const FileOptions& files, const GameData& data, int today, long long deleted,
                               const ClockReading& now);

// Every day's figures of the file in order (none when it is missing).
std::vector<DailyFigures> ReadDailyFigures(const FileOptions& files);

// Adds the day's line unless the file holds one of that day already (a run
// resumed after a kill adds none); the file is replaced through a new one,
// so it holds the old lines or the new, never a part. False when the day
// was there.
bool AppendDailyFigures(const FileOptions& files, const DailyFigures& figures);

}  // namespace starlane
