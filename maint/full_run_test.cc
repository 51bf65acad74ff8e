// Whole daily runs on a full galaxy made by the real SLRI (250 players,
// planets with factories, pirate piles, guarded sectors, teams), day after
// day, with the records checked against the game's invariants after each.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "gamedb/config.h"
#include "gamedb/random.h"
#include "gamedb/rankings.h"
#include "gamedb/teams.h"
#include "maint/cabal.h"
#include "maint/maintenance.h"
#include "maint/pirates.h"
#include "testing/play_testing.h"

namespace starlane {
namespace {

using harness::FakeNoon;
using testing::GameDirectory;
using testing::WithDailyRunInGame;

// Players take records 2 to 251, because the loops over players here start at record 2.
constexpr int kPlayers = 250;

void Populate(const GameDirectory& game) {
  // The fixed seed makes each run of the test draw the same galaxy, so a failure can be repeated.
  // Adding, removing or reordering a draw below changes the values that follow it.
  SeedRandom(2030);
  const FileOptions files = game.Files();
  GameData data = game.Data();
  const int today = game.Today(0);
  for (int p = 2; p <= kPlayers + 1; ++p) {
    data.UpdatePlayer(p, [&](PlayerRecord& r) {
      r.Name = "Player " + std::to_string(p);
      r.NameLength = static_cast<std::int16_t>(r.Name.size());
      // Last days on are spread from 0 to 24 days back. With the clock moved on by up to 3 days,
      // the longest absence reaches 27 days, so some players are deleted during the test while
      // others stay.
      r.LastDayOn = static_cast<std::int16_t>(today - RandomBetween(0, 24));
      r.Sector = static_cast<std::int16_t>(RandomBetween(1, 1000));
      r.Fighters = static_cast<std::int16_t>(RandomBetween(0, 3000));
      r.Holds = static_cast<std::int16_t>(RandomBetween(20, 50));
      r.Credits = RandomBetween(0, 200000);
      r.BankCredits = RandomBetween(0, 2'000'000);
      r.TurnsLeft = 30;
    });
  }
  // Captains are records 2, 6, 10 and so on up to 38, which makes ten teams. Each is offered the
  // two records after its captain as mates, and every fourth record (5, 9, ...) is left without a
  // team.
  for (int captain = 2; captain <= 40; captain += 4) {
    const int team = CreateTeam(files, "Team " + std::to_string(captain), "pw", captain);
    // The captain's own record has to name the team as well: ExpectInvariants counts members from
    // the player records and would otherwise find one fewer than the team record says.
    data.UpdatePlayer(captain, [team](PlayerRecord& r) { r.Team = static_cast<std::int16_t>(team); });
    for (int mate = captain + 1; mate < captain + 3; ++mate) JoinTeam(files, data, mate, team, JoinRules{});
  }
  for (int n = 1; n <= 100; ++n) {
    const int sector = RandomBetween(8, 1000);
    // A sector holds one planet, so a draw that hits an occupied sector is dropped and planet n
    // stays as it was. Fewer than 100 worlds may therefore be set up.
    if (data.GetSector(sector).Planet != 0) continue;
    data.UpdatePlanet(n, [&](PlanetRecord& planet) {
      planet.Name = "World " + std::to_string(n);
      planet.Owner = static_cast<std::int16_t>(RandomBetween(2, kPlayers + 1));
      planet.Sector = static_cast<std::int16_t>(sector);
      planet.ProdOre = static_cast<std::int16_t>(RandomBetween(1, 5));
      planet.ProdOrganics = static_cast<std::int16_t>(RandomBetween(1, 5));
      planet.ProdEquipment = static_cast<std::int16_t>(RandomBetween(1, 5));
      planet.FactoryActive = 1;
      planet.Workers = static_cast<std::int16_t>(RandomBetween(0, 200));
      planet.Salaries = static_cast<std::int16_t>(RandomBetween(0, 500));
      planet.FactoryCash = RandomBetween(0, 500000);
      planet.FactoryOre = static_cast<std::int16_t>(RandomBetween(0, 100));
      planet.FactoryOrganics = static_cast<std::int16_t>(RandomBetween(0, 100));
      planet.FactoryEquipment = static_cast<std::int16_t>(RandomBetween(0, 100));
      planet.FactoryFighters = static_cast<std::int16_t>(RandomBetween(0, 600));
    });
    // The link runs both ways, the planet naming its sector and the sector its planet, so both
    // records are written together.
    data.UpdateSector(sector, [n](SectorRecord& s) { s.Planet = static_cast<std::int16_t>(n); });
  }
  for (int i = 0; i < 300; ++i) {
    const int sector = RandomBetween(8, 1000);
    const int kind = RandomNumber(3);
    data.UpdateSector(sector, [&](SectorRecord& s) {
      // A sector that already has fighters keeps them and their owner, whether they come from the
      // galaxy's creation or an earlier draw, so 300 is only an upper limit on the new piles.
      if (s.Fighters != 0) return;
      s.Fighters = static_cast<std::int16_t>(RandomBetween(1, kind == 1 ? 24999 : 5000));
      // Pirate piles go up to 24999 and players' piles up to 5000. Some of these players are due
      // for deletion, so the runs also have to deal with fighters whose owner disappears.
      s.FighterOwner = static_cast<std::int16_t>(kind == 1 ? kPirates : RandomBetween(2, kPlayers + 1));
    });
  }
}

// Plays one day's run at noon of the given day, with a Maintenance built anew from the files, so
// that only what is on disk carries over from the day before. The journal is lent to it by pointer
// and has to last until the run returns. Any outcome but kRan fails, since each day is a new one.
void RunDay(const GameDirectory& game, int day) {
  SetTestClock([day] { return FakeNoon(day); });
  Maintenance m;
  m.files = game.Files();
  ReadConfig(m.files, m.config);
  m.data = game.Data();
  m.today = game.Today(day);
  Journal journal(m.files);
  m.journal = &journal;
  ASSERT_EQ(RunDailyMaintenance(m), RunOutcome::kRan) << "day " << day;
  SetTestClock({});
}

// Opens the game data afresh and checks what the run left in it. A failing ASSERT leaves only this
// function, so the test's loop still goes on to the next day, whereas an EXPECT lets the remaining
// checks run.
void ExpectInvariants(const GameDirectory& game, int day) {
  const FileOptions files = game.Files();
  const GameData data = game.Data();
  const RecordMap& map = data.Map();
  const GeneralRecord general = data.GetGeneral();
  EXPECT_EQ(general.LastMaintenanceDay, game.Today(day));

  std::map<int, int> teamMembers;
  for (int p = 2; p <= map.lastPlayerRecord; ++p) {
    const PlayerRecord r = data.GetPlayer(p);
    // The fields have different widths, so they are widened to one type to share a list. A
    // negative value here would also show a sum that wrapped in a narrow field.
    for (long long v : {static_cast<long long>(r.Fighters), static_cast<long long>(r.Holds),
                        static_cast<long long>(r.Credits), static_cast<long long>(r.BankCredits)}) {
      ASSERT_GE(v, 0) << "player " << p << " on day " << day;
    }
    ASSERT_TRUE(r.Sector >= 0 && r.Sector <= map.SectorCount()) << p;
    if (r.InUse() && r.Team > 0) ++teamMembers[r.Team];
  }
  for (int s = 1; s <= map.SectorCount(); ++s) {
    const SectorRecord r = data.GetSector(s);
    ASSERT_GE(r.Fighters, 0) << "sector " << s << " on day " << day;
    // Fighters and owner go together: a sector with fighters names an owner, and an empty one has
    // owner 0.
    ASSERT_EQ(r.Fighters > 0, r.FighterOwner != 0) << "sector " << s << " owner " << r.FighterOwner;
    const int o = r.FighterOwner;
    const bool player = map.IsPlayer(o) && data.GetPlayer(o).InUse();
    // A player owner must still be in use, so fighters left in the name of a deleted player fail
    // here.
    ASSERT_TRUE(o == 0 || o == kCabal || o == kPirates || player) << "sector " << s << " owner " << o;
    if (o == kPirates) {
      ASSERT_LT(r.Fighters, kPirateCap) << "sector " << s;
    }
  }
  for (int n = 1; n <= map.PlanetCount(); ++n) {
    const PlanetRecord r = data.GetPlanet(n);
    for (long long v : {static_cast<long long>(r.FactoryCash), static_cast<long long>(r.FactoryFighters),
                        static_cast<long long>(r.FactoryOre), static_cast<long long>(r.ProdOre)}) {
      ASSERT_GE(v, 0) << "planet " << n;
    }
  }
  std::set<int> groupSectors;
  for (int k = 1; k <= general.CabalGroupCount(); ++k) {
    const int at = data.GetCabalGroup(k).Location;
    // A group at location 0 is passed over; the others must lie beyond the Union sectors, no two
    // in the same one.
    if (at == 0) continue;
    EXPECT_GT(at, kLastUnionSector) << "group " << k;
    EXPECT_TRUE(groupSectors.insert(at).second) << "group " << k << " shares sector " << at;
  }
  for (int t = 1; t <= TeamCount(files); ++t) {
    const TeamRecord team = GetTeam(files, t);
    if (team.Captain == 0) continue;
    // A team that no player names gets a count of 0 from the map, so its record must say 0 members
    // too.
    EXPECT_EQ(team.Members, teamMembers[t]) << "team " << t << " on day " << day;
  }

  // The ranking: one list through every player in use, in descending order of value.
  std::set<int> pointedTo;
  int inUse = 0;
  for (int p = 2; p <= map.lastPlayerRecord; ++p) {
    const PlayerRecord r = data.GetPlayer(p);
    if (!r.InUse()) continue;
    ++inUse;
    // Collects each successor in the ranking; the -1 that ends the list goes in as well and
    // matches no player record.
    pointedTo.insert(r.RankNext);
  }
  int head = 0;
  for (int p = 2; p <= map.lastPlayerRecord; ++p) {
    // The head is the player in use whom nobody points to. With several such players the last one
    // is taken, and the walk from it then misses the others, which the length check below reports.
    if (data.GetPlayer(p).InUse() && !pointedTo.contains(p)) head = p;
  }
  const std::vector<int> list = WalkRanking(data, head);
  ASSERT_EQ(static_cast<int>(list.size()), inUse) << "day " << day;
  ASSERT_EQ(data.GetPlayer(list.back()).RankNext, -1);
  for (std::size_t i = 1; i < list.size(); ++i) {
    // Equal values may stand side by side; only a rise from one place to the next is an error.
    ASSERT_GE(data.GetPlayer(list[i - 1]).RankValue, data.GetPlayer(list[i]).RankValue) << "day " << day;
  }
}

TEST(FullRun, DayAfterDayTheRecordsKeepTheirInvariants) {
  GameDirectory game(WithDailyRunInGame(kPlayers, true));
  Populate(game);
  for (int day = 0; day < 4; ++day) {
    RunDay(game, day);
    ExpectInvariants(game, day);
  }
  // Players who stopped playing are gone by now, the others stay.
  const GameData data = game.Data();
  int inUse = 0;
  for (int p = 2; p <= data.Map().lastPlayerRecord; ++p) inUse += data.GetPlayer(p).InUse() ? 1 : 0;
  EXPECT_GT(inUse, 0);
  // Together with the check above, this shows that the deletions took some of the players but not
  // all.
  EXPECT_LT(inUse, kPlayers);
}

}  // namespace
}  // namespace starlane
