/*
 * Counts the state of the game for one day and keeps the counts as lines of a CSV file.
 * CountDailyFigures walks players, sectors, planets and teams; DailyFiguresLine and
 * ParseDailyFigures must agree on the order of the eleven columns. AppendDailyFigures reads the
 * whole file, looks for the day and, if it is absent, replaces the file with one line more.
 */
#include "gamedb/daily_figures.h"

#include <sstream>

#include "gamedb/teams.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane {

std::string DailyFiguresHeader() { return "day,date,players,active,deleted,credits,bank,fighters,planets,cabal,teams"; }

std::string DailyFiguresLine(const DailyFigures& f) {
  std::ostringstream out;
  out << f.day << ',' << f.date << ',' << f.players << ',' << f.active << ',' << f.deleted << ',' << f.credits << ','
      << f.bank << ',' << f.fighters << ',' << f.planets << ',' << f.cabal << ',' << f.teams;
  return out.str();
}

std::optional<DailyFigures> ParseDailyFigures(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  // getline yields no field after a final comma, so a line whose last column is empty has ten
  // fields and is refused.
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  if (fields.size() != 11) return std::nullopt;
  std::vector<long long> numbers;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The date stays text and is left out of `numbers`, so for i above 1 the value of fields[i] is
    // in numbers[i - 1].
    if (i == 1) continue;
    const auto value = ParseWholeNumber(fields[i]);
    if (!value) return std::nullopt;
    numbers.push_back(*value);
  }
  // The day must fit 16 bits; checking before the cast keeps a larger number from being cut to
  // some other day.
  if (numbers[0] < -32768 || numbers[0] > 32767) return std::nullopt;
  DailyFigures f;
  f.day = static_cast<int>(numbers[0]);
  f.date = fields[1];
  f.players = numbers[1];
  f.active = numbers[2];
  f.deleted = numbers[3];
  f.credits = numbers[4];
  f.bank = numbers[5];
  f.fighters = numbers[6];
  f.planets = numbers[7];
  f.cabal = numbers[8];
  f.teams = numbers[9];
  return f;
}

DailyFigures CountDailyFigures(const FileOptions& files, const GameData& data, int today, long long deleted,
                               const ClockReading& now) {
  DailyFigures f;
  f.day = today;
  f.date = DateText(now);
  f.deleted = deleted;
  const RecordMap& map = data.Map();
  const std::vector<PlayerRecord> players = data.GetPlayers();
  // Record 1 is the general record, so players start at 2, and the vector is indexed by record
  // number.
  for (int n = 2; n <= map.lastPlayerRecord; ++n) {
    const PlayerRecord& p = players[static_cast<std::size_t>(n)];
    if (!p.InUse()) continue;
    ++f.players;
    // On day 100 a player last on at day 93 counts as active, one last on at day 92 does not.
    if (p.LastDayOn >= today - kActiveDays) ++f.active;
    f.credits += p.Credits;
    f.bank += p.BankCredits;
  }
  const std::vector<SectorRecord> sectors = data.GetSectors();
  for (int s = 1; s <= map.SectorCount(); ++s) {
    const SectorRecord& r = sectors[static_cast<std::size_t>(s)];
    // Fighters owned by neither the Cabal nor a player slot enter neither sum.
    if (r.FighterOwner == kCabal) {
      f.cabal += r.Fighters;
    } else if (map.IsPlayer(r.FighterOwner)) {
      f.fighters += r.Fighters;
    }
  }
  const std::vector<PlanetRecord> planets = data.GetPlanets();
  for (int n = 1; n <= map.PlanetCount(); ++n)
    f.planets += map.IsPlayer(planets[static_cast<std::size_t>(n)].Owner) ? 1 : 0;
  if (RecordFile::Exists(files, kTeamFile)) {
    const int teams = TeamCount(files);
    for (int t = 1; t <= teams; ++t) f.teams += GetTeam(files, t).Captain != 0 ? 1 : 0;
  }
  return f;
}

std::vector<DailyFigures> ReadDailyFigures(const FileOptions& files) {
  std::vector<DailyFigures> days;
  files.TraceOpening(kDailyFiguresFile);
  for (const std::string& line : ReadTextLines(files.PathOf(kDailyFiguresFile)).value_or(std::vector<std::string>{})) {
    if (auto f = ParseDailyFigures(line)) days.push_back(std::move(*f));
  }
  return days;
}

bool AppendDailyFigures(const FileOptions& files, const DailyFigures& figures) {
  files.TraceOpening(kDailyFiguresFile);
  std::vector<std::string> lines = ReadTextLines(files.PathOf(kDailyFiguresFile)).value_or(std::vector<std::string>{});
  // The comma belongs to the match: without it day 12 would also match a line of day 120.
  const std::string day = std::to_string(figures.day) + ",";
  for (const std::string& line : lines) {
    if (line.compare(0, day.size(), day) == 0) return false;
  }
  if (lines.empty()) lines.push_back(DailyFiguresHeader());
  lines.push_back(DailyFiguresLine(figures));
  ReplaceTextLines(files.PathOf(kDailyFiguresFile), lines);
  return true;
}

}  // namespace starlane
