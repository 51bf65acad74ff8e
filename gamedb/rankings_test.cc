#include "gamedb/rankings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "gamedb/teams.h"
#include "gamedb/testing.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

class RankingTest : public ::testing::Test {
 protected:
  void SetUp() override { data_ = testing::MakeBlankGame(dir_.Options(), 6); }

  // A living ship with the given cargo and credits, nothing else.
  void Ship(int record, int fighters, int holds, int credits, int bank, int team = 0) {
    data_.UpdatePlayer(record, [&](PlayerRecord& p) {
      p.Name = "Player" + std::to_string(record);
      p.NameLength = static_cast<std::int16_t>(p.Name.size());
      p.Fighters = static_cast<std::int16_t>(fighters);
      p.Holds = static_cast<std::int16_t>(holds);
      p.Credits = credits;
      p.BankCredits = bank;
      p.Team = static_cast<std::int16_t>(team);
      p.Sector = 1;
    });
  }
  void Kill(int record) {
    data_.UpdatePlayer(record, [](PlayerRecord& p) { p.KilledBy = kCabal; });
  }
  void Station(int sector, int fighters, int owner) {
    data_.UpdateSector(sector, [&](SectorRecord& s) {
      s.Fighters = static_cast<std::int16_t>(fighters);
      s.FighterOwner = static_cast<std::int16_t>(owner);
    });
  }
  void OwnPlanet(int planet, int owner) {
    data_.UpdatePlanet(planet, [&](PlanetRecord& p) { p.Owner = static_cast<std::int16_t>(owner); });
  }
  std::int32_t Value(int record) { return data_.GetPlayer(record).RankValue; }

  // Declared before data_ and so destroyed after it: the directory outlives the game data opened
  // in it.
  testing::TempDir dir_;
  GameData data_;
};

TEST_F(RankingTest, ValuesOfTheThreeFormulas) {
  Ship(2, 10, 20, 1004, 0);        // 1000 + 10000 + 100
  Ship(3, 100, 20, 5000, 100000);  // the daily run's top-player threshold
  Ship(4, 0, 0, 15, 25);           // tenths rounded: 2 + 3
  Ship(5, 0, 0, 1, 0);
  Kill(5);
  Ship(6, 0, 0, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max());

  struct Case {
    RankFormula formula;
    std::int32_t p2, p3, p4, p5, p6;
  } cases[] = {
      {RankFormula::kGame, 11100, 10000 + 10000 + 500 + 10000, 5, 0, 2 * 214748365},
      {RankFormula::kDaily, 12004, 125000, 40, 0, std::numeric_limits<std::int32_t>::max()},
      {RankFormula::kEditor, 12004, 10000 + 10000 + 5000, 15, 0, std::numeric_limits<std::int32_t>::max()},
  };
  for (const Case& c : cases) {
    data_.UpdatePlayer(5, [](PlayerRecord& p) { p.RankValue = 777; });  // the last ranking's value
    RankPlayers(data_, c.formula);
    EXPECT_EQ(Value(2), c.p2) << static_cast<int>(c.formula);
    EXPECT_EQ(Value(3), c.p3) << static_cast<int>(c.formula);
    EXPECT_EQ(Value(4), c.p4) << static_cast<int>(c.formula);
    EXPECT_EQ(Value(5), c.p5) << static_cast<int>(c.formula);
    EXPECT_EQ(Value(6), c.p6) << static_cast<int>(c.formula);
  }
}

TEST_F(RankingTest, SectorAndPlanetBonusesGoOnlyToPlayerSlotsInUse) {
  Ship(2, 10, 20, 1004, 0);
  Ship(3, 0, 0, 0, 0);
  Station(10, 5, 2);  // +500
  Station(11, 7, kCabal);
  Station(12, 9, 0);
  Station(13, 4, 7);     // a free slot
  Station(14, 3, 9999);  // no player record at all
  Station(15, -3, 3);    // a negative count is nothing in the game's ranking
  OwnPlanet(1, 2);
  OwnPlanet(2, 2);
  OwnPlanet(3, 1);  // made in the editor
  OwnPlanet(4, 4000);

  const PlayerRanking game = RankPlayers(data_, RankFormula::kGame);
  EXPECT_EQ(Value(2), 11100 + 500 + 20000);
  EXPECT_EQ(Value(3), 0);
  EXPECT_EQ(Value(7), -1);
  EXPECT_EQ(game.top, 2);

  // The editor counts any non-zero stationed count and no planets.
  RankPlayers(data_, RankFormula::kEditor);
  EXPECT_EQ(Value(2), 10000 + 1000 + 1004 + 500);
  EXPECT_EQ(Value(3), -300);
}

TEST_F(RankingTest, OrderLinksAndTies) {
  Ship(2, 1, 0, 0, 0);  // 100
  Ship(3, 5, 0, 0, 0);  // 500
  Ship(4, 1, 0, 0, 0);  // 100, after record 2
  Ship(5, 9, 0, 0, 0);
  Kill(5);              // dead: 0, below every living player
  Ship(7, 5, 0, 0, 0);  // 500, after record 3
  const PlayerRanking r = RankPlayers(data_, RankFormula::kGame);

  std::vector<int> order;
  for (const RankedPlayer& p : r.players) order.push_back(p.record);
  // Records 3 and 7 tie at 500 and records 2 and 4 at 100; the lower record number leads in both
  // pairs.
  EXPECT_EQ(order, (std::vector<int>{3, 7, 2, 4, 5}));
  EXPECT_EQ(r.top, 3);
  EXPECT_EQ(WalkRanking(data_, r.top), order);
  EXPECT_EQ(data_.GetPlayer(5).RankNext, -1);
  EXPECT_EQ(data_.GetPlayer(6).RankValue, -1);
}

TEST_F(RankingTest, NoPlayerInUseRanksNobody) {
  const PlayerRanking r = RankPlayers(data_, RankFormula::kDaily);
  EXPECT_EQ(r.top, 0);
  EXPECT_TRUE(r.players.empty());
  // A top of 0 is no player record, so the walk ends before its first step.
  EXPECT_TRUE(WalkRanking(data_, r.top).empty());
}

TEST_F(RankingTest, ACycleOfLinksEndsTheWalk) {
  Ship(2, 1, 0, 0, 0);
  Ship(3, 2, 0, 0, 0);
  Ship(4, 3, 0, 0, 0);
  data_.UpdatePlayer(2, [](PlayerRecord& p) { p.RankNext = 3; });
  data_.UpdatePlayer(3, [](PlayerRecord& p) { p.RankNext = 4; });
  data_.UpdatePlayer(4, [](PlayerRecord& p) { p.RankNext = 2; });
  EXPECT_EQ(WalkRanking(data_, 2), (std::vector<int>{2, 3, 4}));
  // 30000 fits the link field but lies far beyond the slots, so the walk must stop there without
  // reading a record.
  data_.UpdatePlayer(4, [](PlayerRecord& p) { p.RankNext = 30000; });
  EXPECT_EQ(WalkRanking(data_, 3), (std::vector<int>{3, 4}));

  // A new ranking does not depend on the old links: values 300, 200 and 100 relink the ships as 4,
  // 3, 2.
  const PlayerRanking r = RankPlayers(data_, RankFormula::kGame);
  EXPECT_EQ(WalkRanking(data_, r.top), (std::vector<int>{4, 3, 2}));
}

TEST_F(RankingTest, EditorRankingOfADestroyedShipIsZeroWhateverItHeldOrStationed) {
  Ship(2, 10, 0, 0, 0);
  Kill(2);
  data_.UpdatePlayer(2, [](PlayerRecord& p) { p.RankValue = 4000; });
  // These five fighters would be worth 500 if a destroyed ship still took the bonus.
  Station(10, 5, 2);
  RankPlayers(data_, RankFormula::kEditor);
  EXPECT_EQ(Value(2), 0);
}

TEST_F(RankingTest, ProgressDotsEveryThirtyRecords) {
  int dots = 0;
  RankPlayers(data_, RankFormula::kGame, [&] { ++dots; });
  // Records 2 .. 7 (no multiple of 30) twice, and the 1000 sector records 8 .. 1007.
  EXPECT_EQ(dots, 1007 / 30);
}

// More slots than the ranking reads or writes at once: the list, the values
// and the names of the first ranks come out as for a small game, whether
// the names are read record by record or a run at a time.
TEST(LargeRanking, ManySlotsRankAsFew) {
  testing::TempDir dir;
  constexpr int kPlayers = 4100;  // slots 2 .. 4101, beyond one run of 4096
  GameData data = testing::MakeBlankGame(dir.Options(), kPlayers);
  // Worth rises with the record number in steps of 7 slots, so that each
  // step holds ties (kept in record order); slot 5 is free.
  data.UpdatePlayerRun(2, kPlayers, [](int p, DataRecord& r) {
    if (p == 5) return;
    PlayerRecord ship = PlayerRecord::Decode(r);
    ship.Name = "Pilot " + std::to_string(p);
    ship.NameLength = static_cast<std::int16_t>(ship.Name.size());
    ship.Fighters = static_cast<std::int16_t>(p / 7);
    ship.Team = static_cast<std::int16_t>(p % 3);
    ship.Sector = 1;
    r = ship.Encode();
  });
  std::vector<int> expected;
  for (int p = 2; p <= kPlayers + 1; ++p) {
    if (p != 5) expected.push_back(p);
  }
  std::stable_sort(expected.begin(), expected.end(), [](int a, int b) { return a / 7 > b / 7; });
  for (const std::size_t named : {std::size_t{10}, std::size_t{300}}) {
    const PlayerRanking r = RankPlayers(data, RankFormula::kGame, {}, named);
    ASSERT_EQ(r.players.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) ASSERT_EQ(r.players[k].record, expected[k]) << k;
    EXPECT_EQ(WalkRanking(data, r.top), expected);
    ASSERT_EQ(r.shown.size(), named);
    for (std::size_t k = 0; k < named; ++k) {
      EXPECT_EQ(TrimRight(r.shown[k].Name), "Pilot " + std::to_string(expected[k])) << k;
      EXPECT_EQ(r.shown[k].Team, expected[k] % 3) << k;
    }
    for (const int p : {4097, 4098, kPlayers + 1}) EXPECT_EQ(data.GetPlayer(p).RankValue, p / 7 * 100) << p;
    EXPECT_EQ(data.GetPlayer(expected.back()).RankNext, -1);
  }
}

TEST_F(RankingTest, TeamTotalsOfLivingMembers) {
  CreateTeamFile(dir_.Options());
  for (int t = 1; t <= 3; ++t) CreateTeam(dir_.Options(), "Team " + std::to_string(t), "pw", t + 1);
  Ship(2, 1, 0, 0, 0, 1);  // 100
  Ship(3, 5, 0, 0, 0, 2);  // 500
  Ship(4, 3, 0, 0, 0, 2);  // 300
  Ship(5, 9, 0, 0, 0, 3);
  Kill(5);                 // team 3's only member is dead
  // Only three team records exist; the 200 of this ship must not reach any total.
  Ship(6, 2, 0, 0, 0, 9);  // no such team
  RankPlayers(data_, RankFormula::kGame);
  const std::vector<RankedTeam> teams = RankTeams(dir_.Options(), data_);
  ASSERT_EQ(teams.size(), 3u);
  EXPECT_EQ(teams[0].team, 2);
  EXPECT_EQ(teams[0].total, 800);
  EXPECT_EQ(teams[0].name, "Team 2");
  EXPECT_EQ(teams[1].team, 1);
  EXPECT_EQ(teams[1].total, 100);
  // Team 3 keeps its entry although no living member adds to it.
  EXPECT_EQ(teams[2].total, 0);
}

TEST_F(RankingTest, MissingOrEmptyTeamFileMeansNoTeams) {
  EXPECT_TRUE(RankTeams(dir_.Options(), data_).empty());
  // Opening for writing and closing at once leaves a file of length zero, which exists but holds
  // no records. The missing file has to be tested before this line.
  std::fclose(std::fopen(dir_.File(kTeamFile).c_str(), "w"));
  EXPECT_TRUE(RankTeams(dir_.Options(), data_).empty());
}

// A ranking on one node while another node keeps changing a ship: the
// ranking writes only its own two fields, so no credit is lost.
TEST_F(RankingTest, RankingNeverOverwritesAnotherNodesChanges) {
  Ship(2, 1, 0, 0, 0);
  constexpr int kUpdates = 3000;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Parent and child each open the game after the fork, as two nodes would, instead of sharing
    // data_.
    GameData data = GameData::Open(dir_.Options(true));
    for (int i = 0; i < kUpdates; ++i) data.UpdatePlayer(2, [](PlayerRecord& p) { p.Credits += 1; });
    // Ends the child at once, without destructors or the rest of the test run, which belong to the
    // parent.
    _exit(0);
  }
  GameData data = GameData::Open(dir_.Options(true));
  // With WNOHANG, waitpid returns 0 while the child still runs, so rankings repeat for as long as
  // the updates go on.
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) RankPlayers(data, RankFormula::kGame);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Credits started at 0 and grew by 1 in each update; a ranking that wrote back a whole stale
  // record would leave fewer than 3000.
  EXPECT_EQ(data.GetPlayer(2).Credits, kUpdates);
}

}  // namespace
}  // namespace starlane
