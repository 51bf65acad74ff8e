// The real SLMAINT on a galaxy made by the real SLRI: its screen, its end
// with "/M" and its hand-over to SL2 and back, two runs at once, runs killed
// at any point, a hang-up, and the error trap.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gamedb/daily_figures.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"
#include "testing/play_testing.h"

namespace starlane {
namespace {

using harness::MissingInOrder;
using harness::StripAnsi;
using testing::GameDirectory;
using testing::StartProgram;
using testing::WithDailyRunInGame;

// Gives the player records from 2 to the last one the same balance, so that one formula in
// ExpectInterestPaidOnce fits them all.
void SetAllBanks(const GameDirectory& game, std::int32_t credits) {
  GameData data = game.Data();
  for (int p = 2; p <= data.Map().lastPlayerRecord; ++p) {
    data.UpdatePlayer(p, [credits](PlayerRecord& r) { r.BankCredits = credits; });
  }
}

// Every slot's bank after one day's interest on 1000 at the day's rate.
void ExpectInterestPaidOnce(const GameDirectory& game, const std::string& when) {
  const GameData data = game.Data();
  // The rate is read from the file after the run, not assumed. At a rate of 5, for example, 1000
  // credits must have become 1050; a slot left out would still hold 1000, and one paid twice would
  // hold more than 1050.
  const int rate = data.GetGeneral().InterestRate;
  for (int p = 2; p <= data.Map().lastPlayerRecord; ++p) {
    ASSERT_EQ(data.GetPlayer(p).BankCredits, 1000 + 10 * rate) << "slot " << p << " " << when;
  }
}

TEST(Slmaint, RunsTheDayShowsItsStepsAndEndsWithM) {
  GameDirectory game(WithDailyRunInGame());
  game.AddPlayer(2, "Old One", game.Today() - 30);
  game.AddPlayer(3, "Stays Here", game.Today());
  game.AddPlayer(5, "Old Two", game.Today() - 40);
  auto run = StartProgram(game, "SLMAINT", 0, {"/M"});
  ASSERT_EQ(run->WaitExit(), 0) << run->Line().Output();
  const std::string raw = run->Line().Output();
  const std::string shown = StripAnsi(raw);
  EXPECT_EQ(
      MissingInOrder(shown,
                     {"             Starlane maintence program", "This program is run once per day.",
                      "Compressing Message Base's", "Deleting Galactic Newspaper", "Deleting inactive players",
                      "Deleting Old One...", "Deleting Old Two...", "Calculating Fighter Factory Production",
                      "Posting Interest into FIRST INTERGALACTIC savings accounts", "Todays interest is",
                      "Setting Cabal Bounty for Today", " - The Pirates are now pummeling and pillaging the players...",
                      "Cabal Maintenance may take several minutes, Please be patient.", "Moving the Cabal...",
                      "Moving Cabal Group 2 from Sector", "Cabal Defense force in Sector",
                      "Secondary Defense force in Sector", "Ranking players.", "Moving Cabal Group 20 from Sector"}),
      "")
      << shown;
  EXPECT_NE(raw.find("\x1b[25;24H"), std::string::npos);
  EXPECT_NE(raw.find("Starlane Maintenance Program 6.31"), std::string::npos);

  const GeneralRecord g = game.Data().GetGeneral();
  EXPECT_EQ(g.LastMaintenanceDay, game.Today(0));
  EXPECT_GE(g.FighterPrice, 91);
  EXPECT_LE(g.FighterPrice, 110);
  EXPECT_GE(g.CabalBounty, 31);
  EXPECT_LE(g.CabalBounty, 80);
  EXPECT_EQ(g.NewsDeleteDay, game.Today(0) + 7);
  EXPECT_NE(game.ReadFile("SLMESG.DAT").find("    Cabal report:"), std::string::npos);
  EXPECT_EQ(MissingInOrder(game.ReadFile("SLMESG.DAT"),
                           {"  - Old One deleted from game\r\n  - Old Two deleted from game\r\n", "    Cabal report:"}),
            "");
  EXPECT_EQ(shown.find("Deleting Stays Here..."), std::string::npos);
  EXPECT_TRUE(game.Data().GetPlayer(3).InUse());

  auto again = StartProgram(game, "SLMAINT", 0, {"/M"});
  ASSERT_EQ(again->WaitExit(), 0);
  EXPECT_NE(StripAnsi(again->Line().Output()).find("Today's maintenance has already been run."), std::string::npos);
  EXPECT_EQ(game.Data().GetGeneral().MaintenanceRun, g.MaintenanceRun) << "no second day's run";
}

// A game file changed behind the location index (a backup restored over it
// in place): the sector's ships show again after the sysop's /REINDEX, a
// rebuild alone that runs no day; so does each day's run.
TEST(Slmaint, ReindexShowsTheShipsAgainOfAGameFileRestoredInPlace) {
  GameDirectory game(WithDailyRunInGame());
  const auto listed = [&](int sector) {
    std::vector<int> records;
    for (const Occupant& o : game.Data().Occupants(sector)) records.push_back(o.record);
    return records;
  };
  const auto restore = [&](int record, int sector) {
    GameData data = game.Data();
    PlayerRecord p = data.GetPlayer(record);
    p.Name = "Restored";
    p.NameLength = 8;
    p.Sector = static_cast<std::int16_t>(sector);
    p.LastDayOn = static_cast<std::int16_t>(game.Today(0));  // not deleted as inactive
    data.File().Put(record, p.Encode().bytes);
  };
  ASSERT_TRUE(listed(77).empty()) << "SLRI made the index";
  restore(3, 77);
  ASSERT_TRUE(listed(77).empty()) << "nothing told the index";
  const int day = game.Data().GetGeneral().LastMaintenanceDay;
  auto run = StartProgram(game, "SLMAINT", 0, {"/REINDEX"});
  ASSERT_EQ(run->WaitExit(), 0) << run->Line().Output();
  EXPECT_NE(StripAnsi(run->Line().Output()).find("The location index is rebuilt."), std::string::npos)
      << run->Line().Output();
  EXPECT_EQ(listed(77), std::vector<int>{3});
  EXPECT_EQ(game.Data().GetGeneral().LastMaintenanceDay, day) << "no day was run";

  // The Cabal rests, so that it attacks no ship the rebuilt index shows it.
  game.Data().UpdateGeneral([](GeneralRecord& g) { g.CabalHQ = 0; });
  restore(4, 3);
  auto daily = StartProgram(game, "SLMAINT", 0, {"/M"});
  ASSERT_EQ(daily->WaitExit(), 0) << daily->Line().Output();
  const std::vector<int> union3 = listed(3);
  EXPECT_NE(std::find(union3.begin(), union3.end(), 4), union3.end()) << "the day's run made the index again";
}

// SLMAINT without SL2 beside it: the hand-over that ends its run fails, and
// the failure is logged in ERRORS.DOR after the day's run.
TEST(Slmaint, AHandOverToAMissingGameIsLogged) {
  GameDirectory game(WithDailyRunInGame());
  // SLMAINT looks for SL2 in its own directory, so a copy in an otherwise empty one can't find it.
  // The galaxy stays in the game's directory, where the day's run still works normally.
  const std::string alone = game.Path() + "/alone";
  std::filesystem::create_directory(alone);
  std::filesystem::copy_file(std::string(STARLANE_BIN_DIR) + "/SLMAINT", alone + "/SLMAINT");
  // Without "/M" the program doesn't end by itself after the run but goes on to the hand-over.
  harness::Program run(harness::SpawnOnDay(game.Path(), 1, alone + "/SLMAINT", {"/L"}));
  harness::Channel& screen = run.Line();
  ASSERT_TRUE(screen.WaitFor(alone + "/SL2: No such file or directory")) << StripAnsi(screen.Output());
  EXPECT_EQ(run.WaitExit(), 1);
  // The data is synced and closed before the hand-over, so its failure must not undo the finished
  // day.
  EXPECT_EQ(game.Data().GetGeneral().LastMaintenanceDay, game.Today(1));
  const std::string log = game.ReadFile("ERRORS.DOR");
  // A result of 0 from rfind with start 0 means that the log begins with this text, so no other
  // error was logged before it.
  EXPECT_EQ(log.rfind("Untrapped SL2(SUB1) Error>  53 Line>  64008", 0), 0u) << log;
}

TEST(Slmaint, HandsOverFromSl2AndBackWithTheSameCommandLine) {
  GameDirectory game(WithDailyRunInGame());
  auto run = StartProgram(game, "SL2", 1, {"/L"});
  harness::Channel& screen = run->Line();
  ASSERT_TRUE(screen.WaitFor("Please input FIRST name? "));
  screen.Send("John\r");
  ASSERT_TRUE(screen.WaitFor("Please input LAST name? "));
  screen.Send("Smith\r");
  ASSERT_TRUE(screen.WaitFor("Running maintenance program...")) << StripAnsi(screen.Output());
  ASSERT_TRUE(screen.WaitFor("This program is run once per day.")) << StripAnsi(screen.Output());
  ASSERT_TRUE(screen.WaitFor("Moving the Cabal...")) << StripAnsi(screen.Output());
  // SL2 again, started as "SL2 /L": it asks the local names once more.
  ASSERT_TRUE(screen.WaitFor("Please input FIRST name? ")) << StripAnsi(screen.Unmatched());
  EXPECT_EQ(game.Data().GetGeneral().LastMaintenanceDay, game.Today(1));
  screen.Send("John\r");
  ASSERT_TRUE(screen.WaitFor("Please input LAST name? "));
  screen.Send("Smith\r");
  ASSERT_TRUE(screen.WaitFor("Starlane Version 2  Release 6.30"));
  ASSERT_TRUE(screen.WaitFor("Searching my records for your name.")) << StripAnsi(screen.Unmatched());
  // Cut at the last release banner, because the output of the first SL2 rightly holds the
  // hand-over text. The banner was waited for above, so rfind finds it.
  const std::string second = StripAnsi(screen.Output().substr(screen.Output().rfind("Release 6.30")));
  EXPECT_EQ(second.find("Running maintenance program..."), std::string::npos) << "the day is done: no second hand-over";
  // SL2 is still in the middle of its log-on, so it is ended by a signal and its exit status isn't
  // checked.
  run->Signal(SIGTERM);
  run->WaitExit();
}

TEST(Slmaint, ACallerHandedOverSeesNothingOfTheRun) {
  GameDirectory game(WithDailyRunInGame());
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // SL2 starts.
  std::ofstream(game.Path() + "/DOOR32.SYS")
      << "2\r\n-1\r\n38400\r\nTest Board\r\n7\r\nJane Doe\r\nJane Doe\r\n100\r\n60\r\n0\r\n3\r\n";
  auto run = StartProgram(game, "SL2", 1, {"3"}, harness::LineKind::kSocket);
  harness::Channel& caller = run->Line();
  ASSERT_TRUE(caller.WaitFor("Running maintenance program...")) << StripAnsi(caller.Output());
  // The banner and the search for the name come after the maintenance text, so by then the run is
  // over and SL2 is back on the same line. Only then does the search below cover the whole run.
  ASSERT_TRUE(caller.WaitFor("Starlane Version 2  Release 6.30")) << StripAnsi(caller.Output());
  ASSERT_TRUE(caller.WaitFor("Searching my records for your name.")) << StripAnsi(caller.Output());
  EXPECT_EQ(game.Data().GetGeneral().LastMaintenanceDay, game.Today(1));
  // The run's report is the sysop's: none of it reached the caller.
  for (const char* text : {"This program is run once per day.", "Moving the Cabal...", "Todays interest is"}) {
    EXPECT_EQ(caller.Output().find(text), std::string::npos) << text;
  }
  caller.Close();
  run->WaitExit();
}

TEST(Slmaint, TwoRunsAtOnceMakeOneDay) {
  // A network galaxy, since two programs work on it at once.
  GameDirectory game(WithDailyRunInGame(10, true));
  SetAllBanks(game, 1000);
  const int runBefore = game.Data().GetGeneral().MaintenanceRun;
  auto first = StartProgram(game, "SLMAINT", 1, {"/M"});
  auto second = StartProgram(game, "SLMAINT", 1, {"/M"});
  ASSERT_EQ(first->WaitExit(), 0);
  ASSERT_EQ(second->WaitExit(), 0);
  const std::string done = "Today's maintenance has already been run.";
  // Either process may get the run lock first, so the test counts the messages instead of
  // expecting one from a given process. The one that waited finds the day done once it holds the
  // lock; a count of 0 would mean that both ran the day, 2 that neither did.
  const int told = (StripAnsi(first->Line().Output()).find(done) != std::string::npos ? 1 : 0) +
                   (StripAnsi(second->Line().Output()).find(done) != std::string::npos ? 1 : 0);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(game.Data().GetGeneral().MaintenanceRun, runBefore + 1);
  ExpectInterestPaidOnce(game, "after two runs at once");
}

// Adds up the fighters in sectors the Cabal owns, wherever its groups have moved, so moves alone
// leave the total unchanged and only fighters made or lost alter it.
long long CabalFighters(const GameDirectory& game) {
  const GameData data = game.Data();
  long long total = 0;
  for (int s = 1; s <= data.Map().SectorCount(); ++s) {
    const SectorRecord r = data.GetSector(s);
    if (r.FighterOwner == kCabal) total += r.Fighters;
  }
  return total;
}

// Each day's run adds its line of figures to SLDAILY.CSV after the header;
// a run that finds the day done adds none.
TEST(Slmaint, EachDaysRunAddsOneLineOfFigures) {
  GameDirectory game(WithDailyRunInGame());
  game.AddPlayer(2, "Ann Able", game.Today());
  game.ChangePlayer(2, [](PlayerRecord& p) { p.BankCredits = 0; });
  // The game as each day's run left it.
  std::vector<long long> cabal, credits;
  for (const int day : {0, 1, 1}) {
    auto run = StartProgram(game, "SLMAINT", day, {"/M"});
    ASSERT_EQ(run->WaitExit(), 0) << run->Line().Output();
    if (cabal.size() == static_cast<std::size_t>(day + 1)) continue;  // the day found done
    cabal.push_back(CabalFighters(game));
    credits.push_back(game.Player(2).Credits);
  }
  const auto lines = ReadTextLines(game.Path() + "/SLDAILY.CSV");
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 3u);
  EXPECT_EQ((*lines)[0], DailyFiguresHeader());
  const std::vector<DailyFigures> days = ReadDailyFigures(game.Files());
  ASSERT_EQ(days.size(), 2u);
  for (int day = 0; day < 2; ++day) {
    const DailyFigures& f = days[static_cast<std::size_t>(day)];
    EXPECT_EQ(f.day, game.Today(day));
    EXPECT_EQ(f.date, DateText(testing::FakeNoon(day)));
    EXPECT_EQ(f.players, 1);
    EXPECT_EQ(f.credits, credits[static_cast<std::size_t>(day)]) << "Ann's credits on board";
    EXPECT_EQ(f.cabal, cabal[static_cast<std::size_t>(day)]) << "the Cabal as the day's run left it";
  }
}

// A new galaxy holds no fighters but the Cabal's 4000 at its headquarters,
// and no planet: the first day's Cabal only regenerates (1000) and moves,
// so it must end the day with 5000, however often the run was cut short.
TEST(Slmaint, ARunKilledAnywhereThenRunAgainPaysInterestAndMovesTheCabalOnce) {
  ASSERT_EQ(CabalFighters(GameDirectory(WithDailyRunInGame(250))), 4000);
  const char* killPoints[] = {
      "Compressing Message Base's",
      "Deleting inactive players",
      "Posting Interest into FIRST INTERGALACTIC savings accounts",
      "Todays interest is",
      " - The Pirates are now pummeling",
      "Moving the Cabal...",
      "Secondary Defense force in Sector",
      "Moving Cabal Group 5 from",
      "Ranking players.",
      "Moving Cabal Group 14 from",
      "Moving Cabal Group 20 from",
      "Writing the day's figures to SLDAILY.CSV",
  };
  for (const char* point : killPoints) {
    GameDirectory game(WithDailyRunInGame(250));
    SetAllBanks(game, 1000);
    const int runBefore = game.Data().GetGeneral().MaintenanceRun;
    auto killed = StartProgram(game, "SLMAINT", 1, {"/M"});
    ASSERT_TRUE(killed->Line().WaitFor(point)) << point;
    killed->Signal(SIGKILL);
    killed->WaitExit();
    auto rerun = StartProgram(game, "SLMAINT", 1, {"/M"});
    ASSERT_EQ(rerun->WaitExit(), 0) << point;
    const GeneralRecord g = game.Data().GetGeneral();
    EXPECT_EQ(g.LastMaintenanceDay, game.Today(1)) << point;
    EXPECT_EQ(g.MaintenanceRun, runBefore + 1) << point << ": the rerun went on with the same day";
    ExpectInterestPaidOnce(game, std::string("killed at ") + point);
    EXPECT_EQ(CabalFighters(game), 5000) << "killed at " << point;
    const std::vector<DailyFigures> days = ReadDailyFigures(game.Files());
    ASSERT_EQ(days.size(), 1u) << "killed at " << point << ": one line for the day";
    EXPECT_EQ(days[0].day, game.Today(1)) << point;
    EXPECT_EQ(days[0].cabal, 5000) << point << ": the figures of the day's end";
  }
}

TEST(Slmaint, AHangUpAfterTheHandOverDoesNotStopTheRun) {
  GameDirectory game(WithDailyRunInGame(250));
  // As SL2 hands a caller's session over: the caller's line is standard I/O.
  auto run = StartProgram(game, "SLMAINT", 1, {"3", "/F"});
  // The deadline turns a journal that never appears into a failed assertion instead of an endless
  // loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!game.Exists("SLMAINT.JNL") && std::chrono::steady_clock::now() < deadline) {
    run->Pump(10);
  }
  // The journal is opened only after the run lock is taken, so its file shows that the hang-up
  // below comes after the start-up and not before it.
  ASSERT_TRUE(game.Exists("SLMAINT.JNL"));
  run->Line().Close();  // the caller hangs up: SIGHUP
  // The exit status is left open: without "/M" the run ends by handing over to SL2, whose caller
  // has gone. What counts is that the day was completed.
  run->WaitExit();
  EXPECT_EQ(game.Data().GetGeneral().LastMaintenanceDay, game.Today(1));
}

// An exclusive lock on `length` bytes at `start` of a file of the game, held
// by the test as another program would hold it.
class HeldLock {
 public:
  HeldLock(const std::string& path, off_t start, off_t length)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_start = start;
    fl.l_len = length;
    EXPECT_EQ(::fcntl(fd_, F_OFD_SETLK, &fl), 0) << path;
  }
  ~HeldLock() { Release(); }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The first caller of a day waits for the day's run: a run already under way
// on another node (its run lock held), or the caller's own run stopped at a
// player record another node holds (the game reads none before the run). A hang-up then ends the caller's door at once,
// on every kind of line, while the run still cannot go on; the run finishes
// the day once it can, with no caller.
TEST(Slmaint, AHangUpWhileTheFirstCallerWaitsForTheRunEndsTheDoor) {
  struct Case {
    const char* name;
    bool recordHeld;  // else the run lock
    harness::LineKind line;
    int handle = -1;
  } cases[] = {
      {"a run under way, socket", false, harness::LineKind::kSocket},
      {"a run under way, pseudo-terminal", false, harness::LineKind::kTerminal},
      {"a run under way, DOOR32.SYS socket", false, harness::LineKind::kSocket, 5},
      {"a record held, socket", true, harness::LineKind::kSocket},
  };
  for (const Case& c : cases) {
    GameDirectory game(WithDailyRunInGame(10, c.recordHeld));
    game.AddPlayer(2, "Jane Doe", game.Today());
    game.WriteDoor32("Jane Doe", false, false, "DOOR32.SYS", c.handle);
    auto held = c.recordHeld
                    ? std::make_unique<HeldLock>(game.Path() + "/SLDATA.DAT", kDataRecordLength, kDataRecordLength)
                    : std::make_unique<HeldLock>(game.Path() + "/SLMAINT.LCK", 0, 0);
    testing::VisitOptions o = testing::Caller();
    o.day = 1;
    o.args = {"3"};
    o.line = c.line;
    o.lineDescriptor = c.handle;
    testing::Visit v(game, o);
    ASSERT_TRUE(v.See("Running maintenance program...")) << c.name << "\n" << v.Shown();
    v.HangUp();
    EXPECT_TRUE(v.Exit().has_value()) << c.name << ": the door waits for the run";
    EXPECT_NE(game.Data().GetGeneral().LastMaintenanceDay, game.Today(1)) << c.name << ": the run could not go on";
    held->Release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (game.Data().GetGeneral().LastMaintenanceDay != game.Today(1) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(game.Data().GetGeneral().LastMaintenanceDay, game.Today(1)) << c.name << ": the day was run";
    // The run lets its lock go once it has closed its files.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    const int fd = ::open((game.Path() + "/SLMAINT.LCK").c_str(), O_RDWR | O_CLOEXEC);
    ::fcntl(fd, F_OFD_SETLKW, &fl);
    ::close(fd);
    EXPECT_EQ(game.Player(2).OnLine, 0) << c.name;
  }
}

TEST(Slmaint, ErrorTrap) {
  {
    GameDirectory game(WithDailyRunInGame());
    // Without the galaxy file there is nothing to maintain: the error is logged, shown on the
    // screen and ends the program with status 1.
    std::filesystem::remove(game.Path() + "/SLDATA.DAT");
    auto run = StartProgram(game, "SLMAINT", 1, {"/M"});
    EXPECT_EQ(run->WaitExit(), 1);
    EXPECT_NE(game.ReadFile("ERRORS.DOR").find("Untrapped SL2(SUB1) Error>  53 Line>  1001"), std::string::npos)
        << game.ReadFile("ERRORS.DOR");
    EXPECT_NE(StripAnsi(run->Line().Output()).find("An untrapped error has been recorded to ERRORS.DOR."),
              std::string::npos);
  }
  {
    GameDirectory game(WithDailyRunInGame());
    // A missing SL2.DAT is not fatal, unlike SLDATA.DAT: the program reports it, takes the default
    // settings and still completes the day with status 0.
    std::filesystem::remove(game.Path() + "/SL2.DAT");
    auto run = StartProgram(game, "SLMAINT", 1, {"/M"});
    EXPECT_EQ(run->WaitExit(), 0);
    EXPECT_NE(StripAnsi(run->Line().Output()).find("SL2.DAT file missing. Using SL2 default info."), std::string::npos);
    EXPECT_EQ(game.Data().GetGeneral().LastMaintenanceDay, game.Today(1));
  }
}

// A program stopped while it replaced a small file leaves the new file
// beside the old one. The day's run removes such files once they are old
// enough that no program can still be writing one, and names them in
// ERRORS.DOR; a young one, and files of other names, stay.
TEST(Slmaint, RemovesTheReplacementFilesThatStoppedProgramsLeft) {
  GameDirectory game;
  // The programs' clock, and the file times they see, are moved by the same
  // offset: a file's age is its age on the real clock.
  const std::time_t now = std::time(nullptr);
  struct Left {
    std::string name;
    int minutesOld;
    bool removed;
  };
  const std::vector<Left> files = {
      {"SLPMSG.DAT.NEW-a1B2c3", 11, true}, {"SLNAME.DAT.NEW-zzzzzz", 60 * 24, true},
      {"SLRMSG.DAT.NEW-d4E5f6", 2, false},  // another program may be writing it
      {"SLMESG.DAT.NEW-short", 60, false},  // not a name a replacement gets
      {"NOTES.NEW-a1B2c3.TXT", 60, false},
  };
  for (const Left& f : files) {
    game.WriteFile(f.name, "partly written");
    const timespec when{now - f.minutesOld * 60, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, (game.Path() + "/" + f.name).c_str(), times, 0), 0) << f.name;
  }
  ASSERT_EQ(StartProgram(game, "SLMAINT", 1, {"/M"})->WaitExit(), 0);
  const std::string log = game.Exists("ERRORS.DOR") ? game.ReadFile("ERRORS.DOR") : "";
  for (const Left& f : files) {
    EXPECT_EQ(game.Exists(f.name), !f.removed) << f.name;
    EXPECT_EQ(log.find(f.name + " was left by a program that was stopped: removed") != std::string::npos, f.removed)
        << f.name << "\n"
        << log;
  }
  EXPECT_EQ(game.Data().GetGeneral().LastMaintenanceDay, game.Today(1));
}

}  // namespace
}  // namespace starlane
