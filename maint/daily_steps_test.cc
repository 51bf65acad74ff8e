#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>

#include "gamedb/daily_figures.h"
#include "gamedb/name_index.h"
#include "gamedb/names.h"
#include "gamedb/players.h"
#include "gamedb/session_lock.h"
#include "gamedb/small_file.h"
#include "gamedb/text.h"
#include "maint/maint_fixture.h"

namespace starlane {
namespace {

using testing::kFixtureToday;
using testing::MaintFixture;

// A player goes once LastDayOn is at or below today minus the limit, so 21 days away deleted and
// 20 kept pins the boundary to the day. Record 4 is old enough to go and stays only because of the
// lock.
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
  // With a limit of 0 the inactivity check would also match a player seen today, so the step
  // returns before its loop.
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
  // The count still includes the half-deleted player; the recount must bring it from 2 down to 1.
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
  // Player 2 no longer names a team, so the recount depends on the team number kept in the cursor.
  // The player cursor at 3 keeps the loop off record 2, so its traces go only through the
  // "deleting" entry.
  f.m.state.cursor = {{"deleting", 2}, {"team", team}, {"player", 3}};

  DeleteInactivePlayers(f.m);

  EXPECT_EQ(f.m.data.GetSector(9).FighterOwner, kPirates);
  EXPECT_EQ(GetTeam(f.m.files, team).Members, 1);
  EXPECT_EQ(f.News(), "  - Half Gone deleted from game\n");
}

// A game of eight players (records 2 .. 9, "Pilot 2" ...) whose deletions
// touch every file: teams {2, 3, 4} and {5, 6}, each player's fighters in
// sector 20 + p, kills, player messages and radio messages between them,
// and an alias for each (one alias is another caller's BBS name). The
// players of `inactive` were last on 30 days ago.
void MakeDeletionGame(MaintFixture& f, const std::vector<int>& inactive) {
  const FileOptions& o = f.m.files;
  f.m.config.aliases = 1;
  CreateNameFile(o);
  for (int p = 2; p <= 9; ++p) {
    const bool old = std::find(inactive.begin(), inactive.end(), p) != inactive.end();
    f.AddPlayer(p, "Pilot " + std::to_string(p), old ? 30 : 0);
    f.Fighters(20 + p, 10 * p, p);
    AddName(o, p == 9 ? "Pilot 2" : "Real " + std::to_string(p), "Pilot " + std::to_string(p));
  }
  CreateTeam(o, "Hawks", "hawk", 2);
  CreateTeam(o, "Owls", "owl", 5);
  for (const auto& [p, team] : {std::pair(2, 1), std::pair(3, 1), std::pair(4, 1), std::pair(5, 2), std::pair(6, 2)}) {
    f.m.data.UpdatePlayer(p, [team](PlayerRecord& r) { r.Team = static_cast<std::int16_t>(team); });
  }
  UpdateTeam(o, 1, [](TeamRecord& t) { t.Members = 3; });
  UpdateTeam(o, 2, [](TeamRecord& t) { t.Members = 2; });
  for (const auto& [victim, killer] : {std::pair(4, 3), std::pair(7, 2), std::pair(8, 9), std::pair(9, kPirates)}) {
    f.m.data.UpdatePlayer(victim, [killer](PlayerRecord& r) { r.KilledBy = static_cast<std::int16_t>(killer); });
  }
  for (const auto& [to, by, count] :
       {std::tuple(2, 3, 5), std::tuple(3, 2, 7), std::tuple(4, 9, 1), std::tuple(6, 3, 2), std::tuple(6, 3, 4),
        std::tuple(8, 5, 3), std::tuple(5, 8, 6)}) {
    RecordFighterLoss(o, to, by, count);
  }
  TakePlayerMessages(o, 8);  // a read message among them
  const ClockReading now = testing::FixtureClock();
  for (const auto& [to, from] : {std::pair(3, 2), std::pair(5, 3), std::pair(kRadioToAll, 3), std::pair(9, 4),
                                 std::pair(2, 7), std::pair(7, 7)}) {
    SendRadioMessage(o, to, from, "To " + std::to_string(to), "From " + std::to_string(from), now, kFixtureToday);
  }
  f.m.data.RebuildLocationIndex();
  RebuildNameIndex(o, f.m.data);
}

std::map<std::string, std::string> FilesOf(const MaintFixture& f) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(f.dir.path())) {
    const std::string name = e.path().filename().string();
    files[name] = ReadWholeFile(e.path().string(), name).value_or("");
  }
  return files;
}

// The day's deletions in one pass over each file leave every file as
// deleting the same players one after the other (with a news line after
// each) does; only SLNAME.BAK differs: it holds the name file as it was
// before the day's deletions, where one at a time leaves it as before the
// last.
TEST(InactivePlayers, OnePassOverEachFileLeavesWhatDeletingOneAtATimeLeaves) {
  const struct {
    const char* what;
    std::vector<int> inactive;
  } cases[] = {
      {"one member of a team", {3}},
      {"a whole team", {2, 3, 4}},
      {"a killer and his victim, with messages between them", {3, 4}},
      {"every second player", {3, 5, 7, 9}},
      {"all but one", {2, 3, 4, 5, 6, 7, 8}},
      {"nobody", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MaintFixture one(8, true), pass(8, true);
    MakeDeletionGame(one, c.inactive);
    MakeDeletionGame(pass, c.inactive);
    const std::string names = ReadWholeFile(pass.m.files.PathOf(kNameFile), kNameFile).value_or("");

    for (const int p : c.inactive) {
      const std::string name = one.m.data.GetPlayer(p).TrimmedName();
      DeletePlayer(one.m.files, one.m.config, one.m.data, p);
      AppendNews(one.m.files, one.m.data, "  - " + name + " deleted from game");
    }
    DeleteInactivePlayers(pass.m);

    std::map<std::string, std::string> expected = FilesOf(one), got = FilesOf(pass);
    if (!c.inactive.empty()) {
      EXPECT_EQ(got[kNameBackupFile], names) << "the name file as it was";
    }
    for (auto* files : {&expected, &got}) {
      for (const char* other : {kNameBackupFile, kJournalFile, kSessionLockFile}) files->erase(other);
    }
    // The location index's header names its own game file; its chains follow.
    for (auto* files : {&expected, &got}) (*files)[kLocationIndexFile].erase(0, LocationIndex::kRecordLength);
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [name, bytes] : expected) EXPECT_TRUE(got[name] == bytes) << name << " differs";
    EXPECT_EQ(pass.m.state.Get(kDeletedTally), static_cast<long long>(c.inactive.size()));

    // And nothing of them is left.
    const GameData& data = pass.m.data;
    for (const int p : c.inactive) {
      EXPECT_FALSE(data.GetPlayer(p).InUse()) << p;
      for (int s = 1; s <= data.Map().SectorCount(); ++s) EXPECT_NE(data.GetSector(s).FighterOwner, p) << s;
      for (int q = 2; q <= data.Map().lastPlayerRecord; ++q) EXPECT_NE(data.GetPlayer(q).KilledBy, p) << q;
    }
    const auto deleted = [&](int p) { return std::find(c.inactive.begin(), c.inactive.end(), p) != c.inactive.end(); };
    for (int p = 2; p <= 9; ++p) {
      EXPECT_EQ(data.GetPlayer(p).InUse(), !deleted(p)) << p;
      EXPECT_EQ(LookUpAlias(pass.m.files, "Real " + std::to_string(p)).has_value(), !deleted(p) && p != 9) << p;
    }
    EXPECT_EQ(LookUpAlias(pass.m.files, "Pilot 2"), deleted(9) ? std::nullopt : std::optional<std::string>("Pilot 9"));
    RecordFile messages = RecordFile::Open(pass.m.files, kPlayerMessageFile, kPlayerMessageLength);
    int live = 0;
    for (int n = 2; n <= DecodePlayerMessage(messages.Get(1)).To; ++n) {
      const PlayerMessage m = DecodePlayerMessage(messages.Get(n));
      live += m.Type != 0;
      EXPECT_FALSE(deleted(m.To)) << "a message to a deleted player in record " << n;
      EXPECT_FALSE(m.Type != 0 && deleted(m.ByWhom)) << "a message by a deleted player in record " << n;
    }
    int expectedLive = 0;  // of the six unread, one merged into the one before it
    for (const auto& [to, by] : {std::pair(2, 3), std::pair(3, 2), std::pair(4, 9), std::pair(6, 3), std::pair(5, 8)}) {
      expectedLive += !deleted(to);
    }
    EXPECT_EQ(live, expectedLive);
    RecordFile radio = RecordFile::Open(pass.m.files, kRadioMessageFile, kRadioMessageLength);
    for (int n = 2; n <= DecodeRadioMessage(radio.Get(1)).Active; ++n) {
      const RadioMessage m = DecodeRadioMessage(radio.Get(n));
      EXPECT_FALSE(m.Active != 0 && deleted(m.To)) << "a radio message to a deleted player in record " << n;
      EXPECT_EQ(m.Active != 0, !deleted(m.To)) << "radio record " << n;
    }
    for (const int team : {1, 2}) {
      int members = 0;
      for (int p = 2; p <= 9; ++p) members += data.GetPlayer(p).InUse() && data.GetPlayer(p).Team == team;
      EXPECT_EQ(GetTeam(pass.m.files, team).Members, members) << "team " << team;
    }
  }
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
  // One night's pay is 60 workers * 150 = 9000, which leaves 91000. The second call finds
  // FactoryRun equal to the run number and changes nothing; run 2 takes another 9000, down to
  // 82000.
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
      {5, 1000, 1050}, {5, 0, 0},   {10, 50'000'000, 50'000'000}, {10, 49'999'999, 54'999'998}, {0, 1000, 1000},
      {3, -10, -10},   {9, 11, 11},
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
  // The default of -1 fails the next check if no rate was noted in the cursor.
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
  // The delete day itself counts as expired, since the step returns only while today is below it.
  // After clearing, the next day is 7 ahead, from the fixture's NewsKeepDays.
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
  // Today plus 32767 does not fit in 16 bits; unclamped it would wrap to a negative day, and the
  // news would then expire in every run.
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
  EXPECT_EQ(*lines,
            (std::vector<std::string>{"day,date,players,active,deleted,credits,bank,fighters,planets,cabal,teams",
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
