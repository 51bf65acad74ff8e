#include <gtest/gtest.h>

#include <filesystem>

#include "gamedb/daily_figures.h"
#include "gamedb/players.h"
#include "gamedb/session_lock.h"
#include "gamedb/text.h"
#include "maint/maint_fixture.h"

namespace starlane {
namespace {

using testing::kFixtureToday;
using testing::MaintFixture;

TEST(InactivePlayers, DeletedFromTheLimitOnButNotWhileOnLine) {
  MaintFixture f;
  f.AddPlayer(2, "Twenty One", 21);
  f.AddPlayer(3, "Twenty", 20);
  f.AddPlayer(4, "Long Gone", 400);
  const auto playing = PlayerSessionLock::TryLock(f.m.files, 4);
  ASSERT_TRUE(playing);
  f.m.data.UpdateSector(5, [](SectorRecord& s) {
    s.Fighters = 50;
    s.FighterOwner = 2;
  });

  DeleteInactivePlayers(f.m);

  EXPECT_FALSE(f.m.data.GetPlayer(2).InUse());
  EXPECT_TRUE(f.m.data.GetPlayer(3).InUse());
  EXPECT_TRUE(f.m.data.GetPlayer(4).InUse()) << "on line today";
  EXPECT_EQ(f.m.data.GetSector(5).FighterOwner, kPirates);
  EXPECT_TRUE(f.Shown("Deleting Twenty One..."));
  EXPECT_EQ(f.News(), "  - Twenty One deleted from game\n");
}

TEST(InactivePlayers, ALimitBelowOneDayDeletesNobody) {
  MaintFixture f;
  f.AddPlayer(2, "Today", 0);
  f.AddPlayer(3, "Long Ago", 300);
  f.m.data.UpdateGeneral([](GeneralRecord& g) { g.MaxInactiveDays = 0; });
  DeleteInactivePlayers(f.m);
  EXPECT_TRUE(f.m.data.GetPlayer(2).InUse());
  EXPECT_TRUE(f.m.data.GetPlayer(3).InUse());
}

TEST(InactivePlayers, ADeletionCutShortIsFinishedWithTheTeamCountedAgain) {
  MaintFixture f;
  f.AddPlayer(2, "Half Gone", 30);
  f.AddPlayer(3, "Mate", 0);
  const int team = CreateTeam(f.m.files, "Rovers", "pw", 3);
  UpdateTeam(f.m.files, team, [](TeamRecord& t) { t.Members = 2; });
  f.m.data.UpdatePlayer(3, [team](PlayerRecord& p) { p.Team = static_cast<std::int16_t>(team); });
  f.m.data.UpdateSector(9, [](SectorRecord& s) {
    s.Fighters = 5;
    s.FighterOwner = 2;
  });
  // The run was killed after freeing the slot, before its traces went.
  f.m.data.UpdatePlayer(2, [](PlayerRecord& p) {
    p.NameLength = 0;
    p.Team = 0;
  });
  f.m.state.cursor = {{"deleting", 2}, {"team", team}, {"player", 3}};

  DeleteInactivePlayers(f.m);

  EXPECT_EQ(f.m.data.GetSector(9).FighterOwner, kPirates);
  EXPECT_EQ(GetTeam(f.m.files, team).Members, 1);
  EXPECT_EQ(f.News(), "  - Half Gone deleted from game\n");
}

TEST(ClearMarks, ClearedButForShipsInASession) {
  MaintFixture f;
  for (int p = 2; p <= 6; ++p) {
    f.AddPlayer(p, "Busy");
    f.m.data.UpdatePlayer(p, [](PlayerRecord& r) {
      r.OnLine = -1;
      r.AttackedBy = 5;
    });
  }
  const auto third = PlayerSessionLock::TryLock(f.m.files, 3);
  const auto fifth = PlayerSessionLock::TryLock(f.m.files, 5);
  ASSERT_TRUE(third && fifth);
  ClearPlayerMarks(f.m);
  for (int p = 2; p <= 6; ++p) {
    const bool playing = p == 3 || p == 5;
    EXPECT_EQ(f.m.data.GetPlayer(p).OnLine, playing ? -1 : 0) << p;
    EXPECT_EQ(f.m.data.GetPlayer(p).AttackedBy, playing ? 5 : 0) << p;
  }
}

TEST(Factories, OnlyActiveFactoriesAndOncePerRun) {
  MaintFixture f;
  for (int n : {1, 2}) {
    f.m.data.UpdatePlanet(n, [n](PlanetRecord& p) {
      p.FactoryActive = n == 1 ? 1 : 0;
      p.Workers = 60;
      p.Salaries = 150;
      p.FactoryCash = 100000;
      p.FactoryOre = p.FactoryOrganics = p.FactoryEquipment = 100;
    });
  }
  RunFactories(f.m);
  RunFactories(f.m);  // resumed in the same run: nothing twice
  EXPECT_EQ(f.m.data.GetPlanet(1).FactoryCash, 91000);
  EXPECT_EQ(f.m.data.GetPlanet(1).FactoryFighters, 256);  // (60 + 100 + 75) * 1.091
  EXPECT_EQ(f.m.data.GetPlanet(2).FactoryCash, 100000);
  f.m.state.run = 2;  // the next day's run
  RunFactories(f.m);
  EXPECT_EQ(f.m.data.GetPlanet(1).FactoryCash, 82000);
}

TEST(Interest, RatesBalancesAndOncePerRun) {
  struct Case {
    int rate;
    std::int32_t balance, after;
  } cases[] = {
      {5, 1000, 1050},        {5, 0, 0},           {10, 50'000'000, 50'000'000},
      {10, 49'999'999, 54'999'998}, {0, 1000, 1000}, {3, -10, -10},
      {9, 11, 11},
  };
  for (const auto& c : cases) {
    MaintFixture f;
    f.AddPlayer(2, "Saver");
    f.m.data.UpdatePlayer(2, [&](PlayerRecord& p) { p.BankCredits = c.balance; });
    f.m.state.cursor["rate"] = c.rate;
    PayInterest(f.m);
    PayInterest(f.m);  // a resumed step pays nobody twice
    EXPECT_EQ(f.m.data.GetPlayer(2).BankCredits, c.after) << c.balance << " at " << c.rate;
    EXPECT_TRUE(f.Shown("Todays interest is" + NumberText(c.rate) + "%"));
  }
}

TEST(Interest, TheDrawnRateIsStoredAndKeptOnResume) {
  MaintFixture f;
  PayInterest(f.m);
  const long long rate = f.m.state.Get("rate", -1);
  ASSERT_GE(rate, 0);
  ASSERT_LE(rate, 10);
  EXPECT_EQ(f.m.data.GetGeneral().InterestRate, rate);
}

TEST(DailyPrices, FighterPriceAndBountyInTheirRanges) {
  MaintFixture f;
  for (int i = 0; i < 200; ++i) {
    SetFighterPrice(f.m);
    SetCabalBounty(f.m);
    const GeneralRecord g = f.m.data.GetGeneral();
    ASSERT_GE(g.FighterPrice, 91);
    ASSERT_LE(g.FighterPrice, 110);
    ASSERT_GE(g.CabalBounty, 31);
    ASSERT_LE(g.CabalBounty, 80);
  }
  EXPECT_TRUE(f.Shown("Setting Cabal Bounty for Today"));
}

TEST(NewsExpiry, DeletedOnTheDayAndNotBefore) {
  struct Case {
    int deleteDay;
    bool cleared;
  } cases[] = {{0, true}, {kFixtureToday, true}, {kFixtureToday + 1, false}};
  for (const auto& c : cases) {
    MaintFixture f;
    f.m.data.UpdateGeneral([&](GeneralRecord& g) { g.NewsDeleteDay = static_cast<std::int16_t>(c.deleteDay); });
    AppendNewsUnconditionally(f.m.files, "old news");
    ExpireNews(f.m);
    EXPECT_EQ(f.News().empty(), c.cleared) << c.deleteDay;
    EXPECT_EQ(f.m.data.GetGeneral().NewsDeleteDay, c.cleared ? kFixtureToday + 7 : c.deleteDay);
    EXPECT_EQ(f.Shown("Deleting Galactic Newspaper"), c.cleared);
  }
}

// An expiry cut short before the news file is emptied (a kill, or here a
// failed replacement) must not empty it again on the rerun: the lines
// callers added in between would go with it.
TEST(NewsExpiry, ARunCutShortBeforeEmptyingKeepsTheLinesAddedBeforeTheRerun) {
  MaintFixture f;
  const std::string news = f.m.files.PathOf(kNewsFile);
  std::filesystem::remove(news);
  std::filesystem::create_directory(news);  // the replacement cannot be renamed over a directory
  EXPECT_THROW(ExpireNews(f.m), GameError);
  std::filesystem::remove(news);
  AppendNewsUnconditionally(f.m.files, "a caller's line");
  ExpireNews(f.m);
  EXPECT_NE(f.News().find("a caller's line"), std::string::npos);
  EXPECT_EQ(f.m.data.GetGeneral().NewsDeleteDay, kFixtureToday + 7);
}

TEST(NewsExpiry, KeepDaysNearTheTopOfSixteenBitsClamp) {
  MaintFixture f;
  f.m.data.UpdateGeneral([](GeneralRecord& g) { g.NewsKeepDays = 32767; });
  ExpireNews(f.m);
  EXPECT_EQ(f.m.data.GetGeneral().NewsDeleteDay, 32767);
}

TEST(Compaction, MessagesOneZeroOneAndNoLiveRadio) {
  MaintFixture f;
  RecordFighterLoss(f.m.files, 2, 3, 10);
  RecordFighterLoss(f.m.files, 3, 4, 10);
  RecordFighterLoss(f.m.files, 2, 5, 10);
  RecordFile pm = RecordFile::Open(f.m.files, kPlayerMessageFile, kPlayerMessageLength);
  pm.Update(3, [](std::vector<std::uint8_t>& b) {
    PlayerMessage m = DecodePlayerMessage(b);
    m.Type = 0;
    b = EncodePlayerMessage(m);
  });
  CompactMessageFiles(f.m);
  pm = RecordFile::Open(f.m.files, kPlayerMessageFile, kPlayerMessageLength);  // the file was replaced
  const PlayerMessage head = DecodePlayerMessage(pm.Get(1));
  EXPECT_EQ(head.To, 3);
  EXPECT_EQ(head.Type, 0);
  EXPECT_EQ(DecodePlayerMessage(pm.Get(3)).ByWhom, 5);
  RecordFile rm = RecordFile::Open(f.m.files, kRadioMessageFile, kRadioMessageLength);
  EXPECT_EQ(DecodeRadioMessage(rm.Get(1)).Active, 1);
  EXPECT_TRUE(f.Shown("Compressing Message Base's"));
}

// The day's line: the players in use and those played within 7 days (the
// 7th day back counts, the 8th not), the credits on board and in the bank,
// the players' fighters in sectors (not the pirates'), the planets players
// own (not the editor's), the Cabal's fighters, the active teams and the
// run's deletions. The step made again, as a resumed run makes it, adds no
// second line.
TEST(DailyFigures, TheDaysLineCountsTheGameOnce) {
  MaintFixture f;
  f.AddPlayer(2, "Ann", 0);
  f.AddPlayer(3, "Bob", 8);
  f.AddPlayer(4, "Cy", 7);
  f.m.data.UpdatePlayer(2, [](PlayerRecord& p) {
    p.Credits = 100;
    p.BankCredits = 1000;
  });
  f.m.data.UpdatePlayer(3, [](PlayerRecord& p) { p.Credits = 50; });
  f.m.data.UpdatePlayer(4, [](PlayerRecord& p) { p.BankCredits = 2'000'000'000; });
  f.Fighters(20, 300, 2);
  f.Fighters(21, 50, kPirates);
  f.Fighters(22, 4000, kCabal);
  f.Fighters(23, 5, 4);
  f.m.data.UpdatePlanet(1, [](PlanetRecord& p) { p.Owner = 2; });
  f.m.data.UpdatePlanet(2, [](PlanetRecord& p) { p.Owner = 1; });
  CreateTeam(f.m.files, "Red", "pw", 2);
  CreateTeam(f.m.files, "Gone", "pw", 3);
  UpdateTeam(f.m.files, 2, [](TeamRecord& t) { t.Captain = 0; });
  f.m.state.cursor[kDeletedTally] = 2;

  WriteDailyFigures(f.m);
  WriteDailyFigures(f.m);
  const auto lines = ReadTextLines(f.m.files.PathOf(kDailyFiguresFile));
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (std::vector<std::string>{"day,date,players,active,deleted,credits,bank,fighters,planets,cabal,teams",
                                               "60,03-01-2026,3,2,2,150,2000001000,305,1,4000,1"}));
}

// A run killed among its deletions and resumed counts each deleted player
// once in the day's line, and writes the line once.
TEST(DailyFigures, ARunKilledWhileDeletingCountsEachDeletionOnce) {
  MaintFixture f;
  f.AddPlayer(2, "Ann", 30);
  f.AddPlayer(3, "Bob", 30);
  f.AddPlayer(4, "Cy", 30);
  f.AddPlayer(5, "Dee", 0);
  bool killed = false;
  f.m.show = [&](std::string_view line) {
    if (line == "Deleting Cy..." && !killed) {
      killed = true;
      throw MaintFixture::Killed{};
    }
  };
  EXPECT_THROW(RunDailyMaintenance(f.m), MaintFixture::Killed);
  f.Resume();
  ASSERT_EQ(RunDailyMaintenance(f.m), RunOutcome::kRan);
  const std::vector<DailyFigures> days = ReadDailyFigures(f.m.files);
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0].day, kFixtureToday);
  EXPECT_EQ(days[0].deleted, 3);
  EXPECT_EQ(days[0].players, 1);
  // The day done, another run finds it so and adds nothing.
  EXPECT_EQ(RunDailyMaintenance(f.m), RunOutcome::kAlreadyDone);
  EXPECT_EQ(ReadDailyFigures(f.m.files).size(), 1u);
}

}  // namespace
}  // namespace starlane
