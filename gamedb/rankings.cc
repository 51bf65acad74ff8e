/*
 * Works out what each player is worth, adds bonuses for stationed fighters and planets, sorts the
 * players and writes the order back into their records as a linked list. The working vectors are
 * indexed by record number and hold 64-bit sums until the list is built. WalkRanking follows the
 * stored links and RankTeams adds up the stored values, so both show the state left by the last
 * RankPlayers, which has to run first.
 */
#include "gamedb/rankings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gamedb/teams.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

constexpr int kProgressEvery = 30;
// Player slots read or written at once.
constexpr int kRun = 4096;
// Named ranks up to this many are read record by record.
constexpr std::size_t kReadAlone = 64;
constexpr std::int64_t kFighterBonus = 100;
constexpr std::int64_t kPlanetBonus = 10000;

// A tenth of `credits`, rounded half away from zero.
std::int64_t Tenth(std::int32_t credits) { return std::llround(credits / 10.0); }

void Progress(const std::function<void()>& dot, int record) {
  if (dot && record % kProgressEvery == 0) dot();
}

}  // namespace

std::int64_t ShipValue(const PlayerRecord& p, RankFormula formula) {
  // A free slot is tested first, so it gets -1 whatever its other fields still hold.
  if (!p.InUse()) return -1;
  if (p.KilledBy != 0) return 0;
  // Each factor is widened before it is multiplied, so no product overflows. With 10 fighters, 20
  // holds and 1004 credits the sum is 11000; kGame adds 100 for the credits, kDaily 1004.
  std::int64_t value = std::int64_t{p.Fighters} * 100 + std::int64_t{p.Holds} * 500 + std::int64_t{p.Ore} * 10 +
                       std::int64_t{p.Organics} * 20 + std::int64_t{p.Equipment} * 35;
  switch (formula) {
    case RankFormula::kGame: return value + Tenth(p.Credits) + Tenth(p.BankCredits);
    case RankFormula::kDaily: return value + p.Credits + p.BankCredits;
    case RankFormula::kEditor: return value + p.Credits;
  }
  return value;
}

PlayerRanking RankPlayers(GameData& data, RankFormula formula, const std::function<void()>& progressDot,
                          std::size_t named) {
  const RecordMap& map = data.Map();
  // One element more than the highest record number, so a record number is its own index; 0 and 1
  // are never players and keep their defaults.
  const std::size_t slots = static_cast<std::size_t>(map.lastPlayerRecord + 1);
  std::vector<std::int64_t> values(slots, -1);
  std::vector<bool> inUse(slots, false);
  // A destroyed ship is worth nothing in the editor's ranking, its stationed
  // fighters (now the pirates') included.
  std::vector<bool> takesBonus(slots, false);
  // The players a run at a time: only their worth is kept.
  for (int first = 2; first <= map.lastPlayerRecord; first += kRun) {
    // The last run is cut short: with 4100 players the runs are 2 .. 4097 and 4098 .. 4101.
    const int count = std::min(kRun, map.lastPlayerRecord - first + 1);
    const RecordRun run = data.GetRecords(first, count);
    for (int i = 0; i < count; ++i) {
      const int p = first + i;
      Progress(progressDot, p);
      const auto slot = static_cast<std::size_t>(p);
      const PlayerRecord player = PlayerRecord::Decode(run[static_cast<std::size_t>(i)]);
      values[slot] = ShipValue(player, formula);
      inUse[slot] = player.InUse();
      // A free slot takes no bonus and so stays at -1. Under the other two formulas a destroyed
      // ship still collects bonuses on top of its 0.
      takesBonus[slot] = player.InUse() && (formula != RankFormula::kEditor || player.KilledBy == 0);
    }
  }
  auto addBonus = [&](int owner, std::int64_t bonus) {
    // An owner field can hold a number that is no player, so the range test must come before the
    // vector is indexed.
    if (map.IsPlayer(owner) && takesBonus[static_cast<std::size_t>(owner)]) {
      values[static_cast<std::size_t>(owner)] += bonus;
    }
  };
  const std::vector<SectorRecord> sectors = data.GetSectors();
  for (int s = 1; s <= map.SectorCount(); ++s) {
    // The record number, not the sector number, keeps the dots evenly spaced as the count runs on
    // from the players.
    Progress(progressDot, map.SectorRecordNumber(s));
    const SectorRecord& sector = sectors[static_cast<std::size_t>(s)];
    // Only the editor counts a negative number of fighters: -3 lowers the owner's value by 300.
    const bool stationed = formula == RankFormula::kEditor ? sector.Fighters != 0 : sector.Fighters > 0;
    if (stationed) addBonus(sector.FighterOwner, std::int64_t{sector.Fighters} * kFighterBonus);
  }
  if (formula != RankFormula::kEditor) {
    const std::vector<PlanetRecord> planets = data.GetPlanets();
    for (int n = 1; n <= map.PlanetCount(); ++n) addBonus(planets[static_cast<std::size_t>(n)].Owner, kPlanetBonus);
  }

  // Descending by value; equal values keep record order.
  PlayerRanking ranking;
  for (int p = 2; p <= map.lastPlayerRecord; ++p) {
    const auto slot = static_cast<std::size_t>(p);
    // Clamping happens before the sort, so two players beyond the 32-bit limit tie and fall back
    // to record order, in agreement with the values stored.
    if (inUse[slot]) ranking.players.push_back(RankedPlayer{p, ClampInt32(values[slot])});
  }
  std::stable_sort(ranking.players.begin(), ranking.players.end(),
                   [](const RankedPlayer& a, const RankedPlayer& b) { return a.value > b.value; });
  // The default of -1 ends the list at the last ranked player and also clears old links in free
  // slots.
  std::vector<std::int16_t> next(slots, -1);
  // Written as k + 1 < size because size() - 1 would wrap around on an empty list.
  for (std::size_t k = 0; k + 1 < ranking.players.size(); ++k) {
    next[static_cast<std::size_t>(ranking.players[k].record)] =
        static_cast<std::int16_t>(ranking.players[k + 1].record);
  }
  // The links a run at a time, each run with one locked read and, when a
  // link or value in it changed, one write.
  for (int first = 2; first <= map.lastPlayerRecord; first += kRun) {
    const int count = std::min(kRun, map.lastPlayerRecord - first + 1);
    // Every slot is visited, free ones too, so values and links from an earlier ranking don't
    // linger. Only the two ranking fields of the record passed in are set; writing back a player
    // decoded earlier would undo changes made since.
    data.UpdatePlayerRun(first, count, [&](int p, DataRecord& r) {
      Progress(progressDot, p);
      const auto slot = static_cast<std::size_t>(p);
      r.SetLong(PlayerRecord::kRankValueLongSlot, ClampInt32(values[slot]));
      r.SetInt(PlayerRecord::kRankNextSlot, next[slot]);
    });
  }
  if (!ranking.players.empty()) ranking.top = ranking.players.front().record;
  // The names of the first ranks: each record read alone when they are few,
  // else the slots a run at a time.
  const std::size_t shown = std::min(named, ranking.players.size());
  // Sized in advance because the run-wise branch fills the entries in record order, not rank
  // order.
  ranking.shown.resize(shown);
  const auto keep = [&](std::size_t rank, const PlayerRecord& r) { ranking.shown[rank] = ShownPlayer{r.Name, r.Team}; };
  if (shown <= kReadAlone) {
    for (std::size_t k = 0; k < shown; ++k) keep(k, data.GetPlayer(ranking.players[k].record));
  } else {
    // Maps a record number to its rank, with -1 for players outside the named ranks, so that one
    // pass over the slots finds them all.
    std::vector<int> rankOf(slots, -1);
    for (std::size_t k = 0; k < shown; ++k)
      rankOf[static_cast<std::size_t>(ranking.players[k].record)] = static_cast<int>(k);
    for (int first = 2; first <= map.lastPlayerRecord; first += kRun) {
      const int count = std::min(kRun, map.lastPlayerRecord - first + 1);
      const RecordRun run = data.GetRecords(first, count);
      for (int i = 0; i < count; ++i) {
        const int rank = rankOf[static_cast<std::size_t>(first + i)];
        if (rank >= 0) keep(static_cast<std::size_t>(rank), PlayerRecord::Decode(run[static_cast<std::size_t>(i)]));
      }
    }
  }
  return ranking;
}

std::vector<int> WalkRanking(const GameData& data, int top) {
  const RecordMap& map = data.Map();
  std::vector<bool> seen(static_cast<std::size_t>(map.lastPlayerRecord + 1), false);
  std::vector<int> order;
  const std::vector<PlayerRecord> players = data.GetPlayers();
  // The range test precedes the look-up in seen, so -1, 0 or a stray link ends the walk before it
  // can index. Links 2, 3, 4 and back to 2 give 2, 3, 4.
  for (int p = top; map.IsPlayer(p) && !seen[static_cast<std::size_t>(p)];) {
    seen[static_cast<std::size_t>(p)] = true;
    order.push_back(p);
    p = players[static_cast<std::size_t>(p)].RankNext;
  }
  return order;
}

std::vector<RankedTeam> RankTeams(const FileOptions& options, const GameData& data) {
  std::vector<RankedTeam> teams;
  if (!RecordFile::Exists(options, kTeamFile)) return teams;
  const RecordFile file = RecordFile::Open(options, kTeamFile, kTeamRecordLength);
  const int count = static_cast<int>(file.RecordCount());
  for (int t = 1; t <= count; ++t) {
    // Team t lands at index t - 1, which the totals below depend on; the sort must therefore come
    // after them.
    teams.push_back(RankedTeam{t, 0, TrimRight(TeamRecord::Decode(file.Get(t)).TeamName)});
  }
  const int last = data.Map().lastPlayerRecord;
  for (int first = 2; first <= last; first += kRun) {
    const int runCount = std::min(kRun, last - first + 1);
    const RecordRun run = data.GetRecords(first, runCount);
    for (int i = 0; i < runCount; ++i) {
      const PlayerRecord player = PlayerRecord::Decode(run[static_cast<std::size_t>(i)]);
      // A team number outside 1 .. count has no entry to add to, so it is skipped along with free
      // slots and dead players.
      if (!player.InUse() || player.KilledBy != 0 || player.Team < 1 || player.Team > count) continue;
      teams[static_cast<std::size_t>(player.Team - 1)].total += player.RankValue;
    }
  }
  // The order of the game's own exchange sort, whose ties fall as it leaves them.
  for (std::size_t i = 0; i < teams.size(); ++i) {
    // The inner loop starts at 0, not i + 1: the first pass brings the smallest total to the
    // front, and each later pass works one more team into the descending part. Totals 100, 800, 0
    // become 0, 800, 100, then 800, 0, 100, then 800, 100, 0. A library sort could order ties
    // differently.
    for (std::size_t j = 0; j < teams.size(); ++j) {
      if (teams[j].total < teams[i].total) std::swap(teams[i], teams[j]);
    }
  }
  return teams;
}

}  // namespace starlane
