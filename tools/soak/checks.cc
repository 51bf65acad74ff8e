/*
 * Compares the state of the game before a soak with the state after it and returns one text for
 * each rule found broken; an empty list means that no check failed. TakeSnapshot copies the
 * records into vectors indexed mostly by their game numbers, and CheckGame runs the two snapshots
 * through the checks, which all write to one list through Report. The checks of port stock and
 * fighters also need the callers' books, as they compare the file with what the callers were told.
 * The start snapshot is indexed by the sizes of the end snapshot, so both must have the same
 * record bounds.
 */
#include "tools/soak/checks.h"

#include <algorithm>
#include <map>
#include <set>

#include "gamedb/messages.h"
#include "gamedb/planets.h"
#include "gamedb/text.h"

namespace starlane::soak {
namespace {

constexpr int kMaxFighters = 25000;

// The commodity numbers 0, 1 and 2 must mean the same here, in Production and in the keys of the
// books' dealt and failed maps, or CheckPorts compares the wrong goods.
int Amount(const PortRecord& p, int t) { return t == 0 ? p.Ore : t == 1 ? p.Organics : p.Equipment; }
int Production(const PortRecord& p, int t) { return t == 0 ? p.ProdOre : t == 1 ? p.ProdOrganics : p.ProdEquipment; }

// Collects failures without stopping, so one run can list several. It holds only a reference, and
// the vector must outlive it.
class Report {
 public:
  explicit Report(std::vector<std::string>& out) : out_(out) {}
  void Check(bool ok, const std::string& what) {
    if (!ok) out_.push_back(what);
  }

 private:
  std::vector<std::string>& out_;
};

void CheckPlayers(Report& r, const Snapshot& end, const std::vector<std::string>& names) {
  const std::set<std::string> callers(names.begin(), names.end());
  std::map<std::string, int> holder;
  // Sector records follow the player records, so the difference is the number of sectors: with
  // last records 150 and 1150 there are 1000.
  const int sectors = end.general.LastSectorRecord - end.general.LastPlayerRecord;
  for (std::size_t n = 2; n < end.players.size(); ++n) {
    const PlayerRecord& p = end.players[n];
    if (!p.InUse()) continue;
    const std::string name = TrimRight(p.Name);
    const std::string who = "player record " + std::to_string(n) + " (" + name + ")";
    r.Check(p.NameLength == static_cast<int>(name.size()), who + ": NameLength " + std::to_string(p.NameLength));
    r.Check(callers.count(name) == 1, who + ": no caller played under this name");
    // emplace keeps the first holder of a name. If records 5, 9 and 12 share one, 9 and 12 are
    // both reported against 5.
    if (auto [at, fresh] = holder.emplace(name, static_cast<int>(n)); !fresh) {
      r.Check(false, who + ": the name is in record " + std::to_string(at->second) + " too");
    }
    r.Check(p.OnLine == 0, who + ": still marked on-line after every visit ended");
    r.Check(p.Fighters >= 0 && p.Fighters <= kMaxFighters, who + ": " + std::to_string(p.Fighters) + " fighters");
    r.Check(p.Holds >= 0 && p.Holds <= end.general.MaxHolds, who + ": " + std::to_string(p.Holds) + " holds");
    // Each amount is tested by itself as well as in the sum, because a negative one could hide in
    // it: -5, 10 and 5 add up to 10 and would fit in 10 holds.
    r.Check(p.Ore >= 0 && p.Organics >= 0 && p.Equipment >= 0 && p.Ore + p.Organics + p.Equipment <= p.Holds,
            who + ": cargo " + std::to_string(p.Ore) + "/" + std::to_string(p.Organics) + "/" +
                std::to_string(p.Equipment) + " in " + std::to_string(p.Holds) + " holds");
    r.Check(p.Credits >= 0 && p.BankCredits >= 0,
            who + ": credits " + std::to_string(p.Credits) + ", bank " + std::to_string(p.BankCredits));
    r.Check(p.TurnsLeft >= 0, who + ": " + std::to_string(p.TurnsLeft) + " turns");
    r.Check(p.Mines >= 0 && p.Mines <= 20 && p.Probes >= 0 && p.Probes <= 31,
            who + ": " + std::to_string(p.Mines) + " mines, " + std::to_string(p.Probes) + " probes");
    if (p.KilledBy == 0) {
      r.Check(p.Sector >= 1 && p.Sector <= sectors, who + ": in sector " + std::to_string(p.Sector));
    }
  }
  // Counts how often each player record turns up over all sectors, so that a ship missing from the
  // displays (0) and one shown twice (2) both differ from what is expected.
  std::vector<int> shownIn(end.players.size(), 0);
  for (const std::vector<int>& ships : end.shown) {
    for (const int n : ships) ++shownIn[static_cast<std::size_t>(n)];
  }
  for (std::size_t n = 2; n < end.players.size(); ++n) {
    const PlayerRecord& p = end.players[n];
    // Expected follows from the record being in use and its sector alone; KilledBy plays no part.
    // A record whose sector is out of range must be shown nowhere.
    const int expected = p.InUse() && p.Sector >= 1 && p.Sector <= sectors ? 1 : 0;
    r.Check(shownIn[n] == expected, "player record " + std::to_string(n) + " in sector " + std::to_string(p.Sector) +
                                        ": shown in " + std::to_string(shownIn[n]) + " sectors");
  }
}

void CheckSectors(Report& r, const Snapshot& start, const Snapshot& end) {
  for (std::size_t s = 1; s < end.sectors.size(); ++s) {
    const SectorRecord& a = start.sectors[s];
    const SectorRecord& b = end.sectors[s];
    const std::string where = "sector " + std::to_string(s);
    bool sameWays = a.Port == b.Port;
    for (int d = 1; d <= 6; ++d) sameWays = sameWays && a.Warp(d) == b.Warp(d);
    r.Check(sameWays, where + ": its warps or port changed");
    r.Check(b.Fighters >= 0 && b.Fighters <= kMaxFighters, where + ": " + std::to_string(b.Fighters) + " fighters");
    // Fighters and an owner belong together: both present or both absent. A sector that already
    // broke this at the start, say with 50 fighters and owner 0, is left out, so that only sectors
    // that went wrong during the soak are reported.
    const bool wasConsistent = (a.Fighters > 0) == (a.FighterOwner != 0);
    r.Check(!wasConsistent || (b.Fighters > 0) == (b.FighterOwner != 0),
            where + ": " + std::to_string(b.Fighters) + " fighters of owner " + std::to_string(b.FighterOwner));
    const int owner = b.FighterOwner;
    // Player records start at 2, so lower owner numbers are not looked up as players. The size
    // test comes first in the chain and keeps a damaged owner number from indexing past the
    // vector.
    if (owner > 1) {
      const bool alive = owner < static_cast<int>(end.players.size()) &&
                         end.players[static_cast<std::size_t>(owner)].InUse() &&
                         end.players[static_cast<std::size_t>(owner)].KilledBy == 0;
      r.Check(alive, where + ": guarded by player record " + std::to_string(owner) + ", which holds no ship");
    }
  }
}

// Planets are bought and destroyed: each sector's planet is in use and in
// that sector, no planet is in two sectors, and none in use is in none.
void CheckPlanets(Report& r, const Snapshot& end) {
  // Filled from the sectors in the first loop and used in the second to find planets in use that
  // no sector names. It keeps the first sector of a planet, so a second one is reported against
  // it.
  std::map<int, int> sectorOf;
  for (std::size_t s = 1; s < end.sectors.size(); ++s) {
    const int n = end.sectors[s].Planet;
    if (n == 0) continue;
    const std::string where = "sector " + std::to_string(s) + ": planet " + std::to_string(n);
    if (n < 1 || n >= static_cast<int>(end.planets.size())) {
      r.Check(false, where + " does not exist");
      // The number is not a valid index, so the planet's record must not be read below.
      continue;
    }
    const PlanetRecord& p = end.planets[static_cast<std::size_t>(n)];
    r.Check(p.Owner != 0, where + " is free");
    r.Check(p.Sector == static_cast<int>(s), where + " is recorded in sector " + std::to_string(p.Sector));
    if (auto [at, fresh] = sectorOf.emplace(n, static_cast<int>(s)); !fresh) {
      r.Check(false, where + " is in sector " + std::to_string(at->second) + " too");
    }
  }
  for (std::size_t n = 1; n < end.planets.size(); ++n) {
    const PlanetRecord& p = end.planets[n];
    const std::string what = "planet " + std::to_string(n) + " (" + p.TrimmedName() + ")";
    if (p.Owner != 0) r.Check(sectorOf.count(static_cast<int>(n)) == 1, what + ": in use but in no sector");
    // Amounts and factory figures are checked for free planets too; only the need for a sector
    // depends on the owner.
    r.Check(p.ProdOre >= 0 && p.ProdOrganics >= 0 && p.ProdEquipment >= 0 && p.Ore >= 0 && p.Organics >= 0 &&
                p.Equipment >= 0,
            what + ": negative production or amount");
    r.Check(p.Workers >= 0 && p.Workers <= kFactoryMaxWorkers && p.FactoryCash >= 0 && p.FactoryOre >= 0 &&
                p.FactoryOrganics >= 0 && p.FactoryEquipment >= 0 && p.FactoryFighters >= 0,
            what + ": factory " + std::to_string(p.Workers) + " workers, cash " + std::to_string(p.FactoryCash));
  }
}

// Stock must fall by the units traded, and may fall further by up to the units in failed haggles,
// whose effect on the stock is not known exactly. With 500 before, 120 dealt and 30 failed,
// anything from 350 to 380 passes.
void CheckPorts(Report& r, const Snapshot& start, const Snapshot& end, const Accounts& books) {
  for (std::size_t n = 1; n < end.ports.size(); ++n) {
    for (int t = 0; t < 3; ++t) {
      const int before = Amount(start.ports[n], t);
      const int after = Amount(end.ports[n], t);
      const std::string what = "port " + std::to_string(n) + " commodity " + std::to_string(t);
      r.Check(after >= 0, what + ": stock " + std::to_string(after));
      // Negative stock has just been reported, and ports of class 0 or goods without positive
      // production at the start are not held to the balance.
      if (after < 0 || start.ports[n].Class == 0 || Production(start.ports[n], t) <= 0) continue;
      const auto key = std::make_pair(static_cast<int>(n), t);
      // The books are const, so operator[] cannot be used; a missing key means that nothing was
      // traded.
      const long long dealt = books.dealt.count(key) ? books.dealt.at(key) : 0;
      const long long failed = books.failed.count(key) ? books.failed.at(key) : 0;
      const long long most = before - dealt;
      const long long least = before - dealt - failed;
      r.Check(after <= most && after >= least,
              what + ": stock " + std::to_string(after) + " after " + std::to_string(before) + " less " +
                  std::to_string(dealt) + " traded and up to " + std::to_string(failed) + " in failed haggles");
    }
  }
}

// Every active team has 1 to 4 members, as many as the players carrying its
// number; no player carries a free or missing team.
void CheckTeams(Report& r, const Snapshot& end) {
  std::vector<int> carriers(end.teams.size(), 0);
  for (std::size_t n = 2; n < end.players.size(); ++n) {
    const PlayerRecord& p = end.players[n];
    if (!p.InUse() || p.Team == 0) continue;
    const std::string who = "player record " + std::to_string(n) + " (" + TrimRight(p.Name) + ")";
    const bool active = p.Team > 0 && p.Team < static_cast<int>(end.teams.size()) &&
                        end.teams[static_cast<std::size_t>(p.Team)].Captain != 0;
    r.Check(active, who + ": in team " + std::to_string(p.Team) + ", which is not active");
    // Counted only once the team number is known to be in range and active, which keeps the index
    // valid. Without a team file the vector is empty, and a player with a team number is reported
    // above.
    if (active) ++carriers[static_cast<std::size_t>(p.Team)];
  }
  for (std::size_t t = 1; t < end.teams.size(); ++t) {
    const TeamRecord& team = end.teams[t];
    if (team.Captain == 0) continue;
    r.Check(team.Members >= 1 && team.Members <= kMaxTeamMembers && team.Members == carriers[t],
            "team " + std::to_string(t) + ": " + std::to_string(team.Members) + " members, " +
                std::to_string(carriers[t]) + " players carry it");
  }
}

// A radio message is free, private to a player, or a broadcast counting
// down from 20 by twos.
void CheckRadio(Report& r, const Snapshot& end) {
  for (std::size_t i = 0; i < end.radio.size(); ++i) {
    const RadioMessage& m = end.radio[i];
    // The vector starts with record 2 of the file, so index 0 is named as message 2 in the text.
    const std::string what = "radio message " + std::to_string(i + 2) + ": state " + std::to_string(m.Active) + " to " +
                             std::to_string(m.To);
    if (m.Active == 0) continue;
    const bool toPlayer = m.To >= 2 && m.To <= end.general.LastPlayerRecord;
    // State 1 needs a player as addressee. Otherwise the state must be even, at most 20, and
    // addressed to all: 14 to all passes, 15 does not.
    r.Check(m.Active == 1 ? toPlayer : m.Active <= 20 && m.Active % 2 == 0 && m.To == kRadioToAll, what);
  }
}

}  // namespace

// The records are fetched by separate calls, so the snapshot shows a single moment only if nobody
// writes to the game meanwhile.
Snapshot TakeSnapshot(GameData& data, const FileOptions& files) {
  Snapshot s;
  const RecordMap& m = data.Map();
  s.general = data.GetGeneral();
  // One element more than the last number lets a record number serve as the index. Elements 0 and
  // 1 stay default and the checks start at 2.
  s.players.resize(static_cast<std::size_t>(m.lastPlayerRecord + 1));
  for (int p = 2; p <= m.lastPlayerRecord; ++p) s.players[static_cast<std::size_t>(p)] = data.GetPlayer(p);
  s.sectors.resize(static_cast<std::size_t>(m.SectorCount() + 1));
  for (int n = 1; n <= m.SectorCount(); ++n) s.sectors[static_cast<std::size_t>(n)] = data.GetSector(n);
  s.ports.resize(static_cast<std::size_t>(m.PortCount() + 1));
  for (int n = 1; n <= m.PortCount(); ++n) s.ports[static_cast<std::size_t>(n)] = data.GetPort(n);
  if (RecordFile::Exists(files, kTeamFile)) {
    const int teams = TeamCount(files);
    s.teams.resize(static_cast<std::size_t>(teams + 1));
    for (int t = 1; t <= teams; ++t) s.teams[static_cast<std::size_t>(t)] = GetTeam(files, t);
  }
  s.planets.resize(static_cast<std::size_t>(m.PlanetCount() + 1));
  for (int n = 1; n <= m.PlanetCount(); ++n) s.planets[static_cast<std::size_t>(n)] = data.GetPlanet(n);
  if (RecordFile::Exists(files, kRadioMessageFile)) {
    const RecordFile radio = RecordFile::Open(files, kRadioMessageFile, kRadioMessageLength);
    // Record 1 is a header whose Active field gives the last record in use. The smaller of it and
    // the real count is taken, so a header saying 40 in a file of 25 records leads to reading 2 to
    // 25 and not past the end.
    const std::int64_t last = std::min<std::int64_t>(DecodeRadioMessage(radio.Get(1)).Active, radio.RecordCount());
    for (std::int64_t n = 2; n <= last; ++n) s.radio.push_back(DecodeRadioMessage(radio.Get(n)));
  }
  s.shown.resize(static_cast<std::size_t>(m.SectorCount() + 1));
  for (int n = 1; n <= m.SectorCount(); ++n) {
    for (const Occupant& o : data.Occupants(n)) s.shown[static_cast<std::size_t>(n)].push_back(o.record);
  }
  s.records = data.File().RecordCount();
  return s;
}

long long FightersInGame(const Snapshot& s) {
  long long total = 0;
  for (std::size_t p = 2; p < s.players.size(); ++p) {
    // A destroyed ship keeps a fighter count in its record, so it must be left out or its fighters
    // would still count as in play. Those in sectors count whoever owns them.
    if (s.players[p].InUse() && s.players[p].KilledBy == 0) total += s.players[p].Fighters;
  }
  for (std::size_t n = 1; n < s.sectors.size(); ++n) total += s.sectors[n].Fighters;
  return total;
}

long long UnreportedShipFightLosses(const FileOptions& files) {
  if (!RecordFile::Exists(files, kPlayerMessageFile)) return 0;
  const RecordFile f = RecordFile::Open(files, kPlayerMessageFile, kPlayerMessageLength);
  // Here the header in record 1 keeps the last record in use in its To field, again limited by the
  // real record count.
  const std::int64_t last = std::min<std::int64_t>(DecodePlayerMessage(f.Get(1)).To, f.RecordCount());
  long long destroyed = 0;
  for (std::int64_t n = 2; n <= last; ++n) {
    const PlayerMessage m = DecodePlayerMessage(f.Get(n));
    // Only reports with a player record as the destroyer are summed, as those numbers start at 2.
    if (m.Type == kFightersDestroyed && m.ByWhom >= 2) destroyed += m.Count;
  }
  return destroyed;
}

std::vector<std::string> CheckGame(const Snapshot& start, const Snapshot& end, const Accounts& books,
                                   const std::vector<std::string>& names) {
  std::vector<std::string> out;
  Report r(out);
  r.Check(end.records == start.records,
          "SLDATA.DAT holds " + std::to_string(end.records) + " records, not " + std::to_string(start.records));
  r.Check(end.general.LastPlayerRecord == start.general.LastPlayerRecord &&
              end.general.LastSectorRecord == start.general.LastSectorRecord &&
              end.general.LastPortRecord == start.general.LastPortRecord &&
              end.general.LastPlanetRecord == start.general.LastPlanetRecord,
          "the general record's bounds changed");
  CheckPlayers(r, end, names);
  CheckSectors(r, start, end);
  CheckPlanets(r, end);
  CheckPorts(r, start, end, books);
  CheckTeams(r, end);
  CheckRadio(r, end);
  // A ship a mine destroyed takes its fighters along; they stay in its record.
  long long minedShips = 0, minedFighters = 0;
  for (std::size_t p = 2; p < end.players.size(); ++p) {
    // A ship already lost to a mine at the start is skipped: FightersInGame(start) did not count
    // it, so taking its fighters off would subtract them twice.
    if (end.players[p].KilledBy != kSectorMine || start.players[p].KilledBy == kSectorMine) continue;
    ++minedShips;
    minedFighters += end.players[p].Fighters;
  }
  const long long minedTold = books.events.count(kMineDeaths) ? books.events.at(kMineDeaths) : 0;
  // The deduction for mined ships comes from the file and not from the callers, so their number is
  // checked against the mine deaths the callers were told of.
  r.Check(minedShips == minedTold, std::to_string(minedShips) + " ships destroyed by mines, the callers were told of " +
                                       std::to_string(minedTold));
  // With 10000 at the start, a change of -300 told to the callers and 200 lost with mined ships,
  // 9500 are expected. Finding 9450 gives "(-50 vanished)", and finding 9520 gives "(20 copied)".
  const long long expected = FightersInGame(start) + books.FighterChange() - minedFighters;
  const long long found = FightersInGame(end);
  r.Check(found == expected, "fighters: the file holds " + std::to_string(found) + ", the callers account for " +
                                 std::to_string(expected) + " (" + std::to_string(found - expected) +
                                 (found > expected ? " copied)" : " vanished)"));
  return out;
}

}  // namespace starlane::soak
