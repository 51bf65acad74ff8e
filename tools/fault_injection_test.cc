// The real programs killed at each of their file writes in turn.
//
// Each operation runs once under strace to list its writes to the game's
// files (a write, a truncation, a sync, an unlink on the files named below;
// for a file replaced whole, the new file's first call, its rename over the
// old one and the directory's sync), then, on a fresh copy of the same
// game, once for each of them with strace's fault injection: at that call
// the program receives SIGKILL before it is made, and the log of the run
// shows that the kill fell there. The next program to open the game
// (SLMAINT, which finds the day done or finishes it) then faces what the
// kill left, a replacement file among it, and the test checks what must
// hold at every point: credits and fighters conserved, each team's count
// equal to the players who carry its number, each message and news line
// once, each alias kept, no replacement file left by the next program.
//
// SLMAINT's day is killed at each of its first 50 writes to the small files
// and its journal, at every replacement of a file and at 30 more spread
// over the rest; STARLANE_FAULT_LONG=1 kills it at every one of them and of
// its writes to SLDATA.DAT and SLDATA.JNL too (thousands of runs).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "gamedb/config.h"
#include "gamedb/daily_figures.h"
#include "gamedb/messages.h"
#include "gamedb/name_index.h"
#include "gamedb/names.h"
#include "gamedb/news.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"
#include "testing/play_testing.h"

namespace starlane::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStrace = "/usr/bin/strace";
// The calls that change a file or put a change on disk, and the one that
// gives a new replacement file its mode before its first write.
constexpr const char* kWriteCalls =
    "write,pwrite64,writev,pwritev,pwritev2,ftruncate,truncate,rename,renameat,renameat2,unlink,unlinkat,fsync,"
    "fdatasync,fchmod";

bool LongForm() {
  const char* v = std::getenv("STARLANE_FAULT_LONG");
  return v != nullptr && std::string(v) == "1";
}

// The files whose writes are kill points: the small files, with the
// top-ten file SL2 replaces at a caller's exit and the daily figures
// SLMAINT replaces at the end of its day.
std::vector<std::string> SmallFiles() {
  return {kTeamFile, kNewsFile,    kPlayerMessageFile,      kRadioMessageFile,
          kNameFile, "SLNAME.BAK", GameConfig{}.topTenFile, kDailyFiguresFile};
}
// The small files and SLMAINT's journal, whose saves mark the day's progress.
std::vector<std::string> DayFiles() {
  std::vector<std::string> files = SmallFiles();
  files.push_back("SLMAINT.JNL");
  return files;
}
std::vector<std::string> AllFiles() {
  std::vector<std::string> files = SmallFiles();
  files.insert(files.end(), {kGameDataFile, kChangeJournalFile, "SLMAINT.JNL"});
  return files;
}

// One call that changed a game file, as strace logged it: a kill point.
struct FileWrite {
  int pid = 0;
  std::string call;
  int ordinal = 0;           // its number among its process's calls of its kind
  bool onFiles = false;      // numbered among those on the files and the directory alone
  std::string target;        // the files it touched, a replacement's random part as "*"
  bool replacement = false;  // it touched a replacement file before its rename
  std::string line;
};

// The quoted strings of a logged call's arguments: the paths of a call
// that takes paths.
std::vector<std::string> QuotedPaths(const std::string& args) {
  std::vector<std::string> paths;
  for (std::size_t at = args.find('"'); at != std::string::npos; at = args.find('"', at + 1)) {
    std::string path;
    for (++at; at < args.size() && args[at] != '"'; ++at) path += args[at] == '\\' ? args[++at] : args[at];
    paths.push_back(path);
  }
  return paths;
}

// Each call of kWriteCalls in a log of `strace -f -y`, numbered in its
// process, with the writes to `files` in the game directory, to a
// replacement of one of them (<name>.NEW-xxxxxx) or to the directory
// itself (its sync) picked out as kill points. The programs run in the
// game directory, so that a relative path names a file there.
//
// strace counts the calls of each kind apart, and a kill is set on a
// call's kind and number in its process. The calls on a descriptor are
// numbered among those on the files and the directory alone, the kill
// then traced with their paths: the number of writes to the caller's line
// varies from run to run (keys read one at a time or several), that of
// SLDATA.DAT's writes with the day's chances. A replacement file's name
// is new in each run, and strace matches a rename by its first path
// alone, the replacement's: the calls by path (a rename, an unlink) and
// the one that gives a new replacement its mode, before its first write,
// are numbered among all of their kind. The writes and the sync of a
// replacement are no kill points of their own: a kill there leaves the
// files as one at that call before them or at the rename after them.
class WriteLog {
 public:
  WriteLog(const std::string& log, const std::string& directory, const std::vector<std::string>& files)
      : directory_(fs::canonical(directory)), files_(files) {
    std::ifstream in(log);
    std::map<std::pair<int, std::string>, int> counts, fileCounts;
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      FileWrite w;
      std::string rest;
      if (!(fields >> w.pid) || !std::getline(fields >> std::ws, rest)) continue;
      if (rest.rfind("+++ killed by SIGKILL", 0) == 0) killed_ = w.pid;
      const auto open = rest.find('(');
      if (rest.rfind("<...", 0) == 0 || rest.rfind("+++", 0) == 0 || rest.rfind("---", 0) == 0 ||
          open == std::string::npos) {
        continue;
      }
      w.call = rest.substr(0, open);
      w.ordinal = ++counts[{w.pid, w.call}];
      w.line = line;
      const std::string args = rest.substr(open + 1);
      if (w.call.find("rename") == 0 || w.call.find("unlink") == 0 || w.call == "truncate") {
        for (const std::string& path : QuotedPaths(args)) Touch(w, directory_ / path);
      } else if (const auto fd = args.find('<'), close = args.find('>');
                 fd != std::string::npos && close > fd && fd == args.find_first_not_of("0123456789")) {
        Touch(w, fs::path(args.substr(fd + 1, close - fd - 1)));
      }
      w.onFiles =
          w.call.find("rename") != 0 && w.call.find("unlink") != 0 && w.call != "truncate" && w.call != "fchmod";
      if (w.onFiles && w.replacement) w.target.clear();
      if (w.onFiles && !w.target.empty()) w.ordinal = ++fileCounts[{w.pid, w.call}];
      if (w.call == "fchmod" && !w.replacement) w.target.clear();
      last_[w.pid] = w;
      if (!w.target.empty()) writes_.push_back(w);
    }
  }

  const std::vector<FileWrite>& Writes() const { return writes_; }
  // The last call of the process that was killed, if one was.
  std::optional<FileWrite> Killed() const {
    if (killed_ == 0 || last_.count(killed_) == 0) return std::nullopt;
    return last_.at(killed_);
  }

 private:
  void Touch(FileWrite& w, const fs::path& path) {
    const fs::path normal = path.lexically_normal();
    std::string name;
    if (normal == directory_) {
      name = "the directory";
    } else if (normal.parent_path() == directory_) {
      const std::string base = normal.filename().string();
      for (const std::string& f : files_) {
        if (base == f) name = f;
        if (base.rfind(f + ".NEW-", 0) == 0) {
          name = f + ".NEW-*";
          w.replacement = true;
        }
      }
    }
    if (name.empty()) return;
    w.target += (w.target.empty() ? "" : " -> ") + name;
  }

  fs::path directory_;
  std::vector<std::string> files_;
  std::vector<FileWrite> writes_;
  std::map<int, FileWrite> last_;
  int killed_ = 0;
};

// A write to SLDATA.DAT or to a journal. Their number in SLMAINT's day
// varies with its chances (the Cabal's moves, the journal's saves among
// them); those to the small files, their replacements and the directory
// do not.
bool Varying(const FileWrite& write) {
  return write.call.find("write") != std::string::npos &&
         (write.target == kGameDataFile || write.target == kChangeJournalFile || write.target == "SLMAINT.JNL");
}

// A call counted after a varying write of its kind (a small file's pwrite64
// after SLDATA.DAT's): its number varies with them.
bool CountedAfterVarying(const FileWrite& write, const std::vector<FileWrite>& writes) {
  for (const FileWrite& earlier : writes) {
    if (&earlier == &write) return false;
    if (earlier.call == write.call && Varying(earlier)) return true;
  }
  return false;
}

// strace counting every call of kWriteCalls into `log`.
std::vector<std::string> Counter(const std::string& log) {
  return {kStrace, "-f", "-qq", "-y", "-s", "64", "-o", log, "-e", std::string("trace=") + kWriteCalls};
}

// strace killing the program at `write` (one of the writes to `files`).
std::vector<std::string> Killer(const GameDirectory& game, const std::vector<std::string>& files,
                                const FileWrite& write, const std::string& log) {
  std::vector<std::string> w = {kStrace, "-f",
                                "-qq",   "-y",
                                "-s",    "64",
                                "-o",    log,
                                "-e",    "trace=" + write.call,
                                "-e",    "inject=" + write.call + ":signal=KILL:when=" + std::to_string(write.ordinal)};
  if (write.onFiles) {
    const fs::path directory = fs::canonical(game.Path());
    w.insert(w.end(), {"-P", directory.string()});
    for (const std::string& f : files) w.insert(w.end(), {"-P", (directory / f).string()});
  }
  return w;
}

// The renames of a replacement over `file` among `writes`.
int Replacing(const std::vector<FileWrite>& writes, const std::string& file) {
  return static_cast<int>(std::count_if(writes.begin(), writes.end(), [&](const FileWrite& w) {
    return w.call.find("rename") == 0 && w.target == file + ".NEW-* -> " + file;
  }));
}

// The replacement files left in the game directory.
std::set<std::string> Replacements(const GameDirectory& game) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(game.Path())) {
    if (e.path().filename().string().find(".NEW-") != std::string::npos) names.insert(e.path().filename().string());
  }
  return names;
}

// A copy of a game directory's files, put back before each run.
class Snapshot {
 public:
  explicit Snapshot(const GameDirectory& game) : game_(game), path_(harness::MakeTestDirectory("starlane-snap")) {
    for (const auto& e : fs::directory_iterator(game.Path())) {
      if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(path_) / e.path().filename());
    }
  }
  ~Snapshot() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  void Restore() const {
    for (const auto& e : fs::directory_iterator(game_.Path())) {
      if (e.is_regular_file() && !fs::exists(fs::path(path_) / e.path().filename())) fs::remove(e.path());
    }
    for (const auto& e : fs::directory_iterator(path_)) {
      fs::copy_file(e.path(), fs::path(game_.Path()) / e.path().filename(), fs::copy_options::overwrite_existing);
    }
  }

 private:
  const GameDirectory& game_;
  std::string path_;
};

using Operation = std::function<void(const GameDirectory&, const std::vector<std::string>& wrapper)>;
using Check = std::function<void(const GameDirectory&, const std::string& when)>;

// The next program: SLMAINT /M on the same day, which opens the game (and
// finishes the day when a killed run left it short).
void NextProgram(const GameDirectory& game, int day) {
  auto next = StartProgram(game, "SLMAINT", day, {"/M"});
  ASSERT_EQ(next->WaitExit(), 0) << next->Line().Output();
}

// The writes to kill at, of `writes`: every one, or in the short form of
// a long operation the first `first`, every one that writes, renames or
// syncs a replacement file, and `spread` more spread evenly over the rest.
std::vector<int> KillPoints(const std::vector<FileWrite>& writes, int first, int spread) {
  std::vector<int> points;
  const int count = static_cast<int>(writes.size());
  for (int at = 1; at <= count; ++at) {
    const FileWrite& w = writes[static_cast<std::size_t>(at - 1)];
    const bool replacing = w.replacement || w.target == "the directory";
    if (at <= first || LongForm() || replacing || (at - first) % std::max(1, (count - first) / spread) == 0) {
      points.push_back(at);
    }
  }
  return points;
}

// The kill points of an operation (numbers in its list of writes).
using PointChoice = std::function<std::vector<int>(const std::vector<FileWrite>& writes)>;

// Runs `operation` once to list its writes to `files`, then killed at each
// of those `choose` picks, each time on a fresh copy of the game, then the
// next program, then `check`. A kill before a replacement's rename leaves
// the replacement file behind; the next program must finish without
// leaving one of its own, and the checks show that it read none. Returns
// the writes.
std::vector<FileWrite> KillAtEachWrite(const GameDirectory& game, int day, const std::vector<std::string>& files,
                                       const Operation& operation, const Check& check, const PointChoice& choose) {
  const Snapshot snapshot(game);
  const std::string log = harness::MakeTestDirectory("starlane-trace") + "/writes";
  operation(game, Counter(log));
  const std::vector<FileWrite> writes = WriteLog(log, game.Path(), files).Writes();
  check(game, "without a kill");
  EXPECT_EQ(Replacements(game), std::set<std::string>{}) << "without a kill";
  for (int at : choose(writes)) {
    if (::testing::Test::HasFatalFailure()) break;
    const FileWrite& write = writes.at(static_cast<std::size_t>(at - 1));
    const std::string when = "killed at write " + std::to_string(at) + " of " + std::to_string(writes.size()) + " (" +
                             write.call + " #" + std::to_string(write.ordinal) + " on " + write.target + ")";
    snapshot.Restore();
    operation(game, Killer(game, files, write, log));
    const std::optional<FileWrite> killed = WriteLog(log, game.Path(), files).Killed();
    if (Varying(write)) {
      // The number of these follows the day's chances: the kill falls at
      // another of them, or past the run's end.
      EXPECT_TRUE(!killed || (killed->call == write.call && Varying(*killed)))
          << when << ": the kill fell at " << killed->line;
    } else if (CountedAfterVarying(write, writes)) {
      // Its number moves with the varying writes before it: the kill falls
      // at another call of its kind, or past the run's end.
      EXPECT_TRUE(!killed || killed->call == write.call) << when << ": the kill fell at " << killed->line;
    } else {
      EXPECT_TRUE(killed && killed->call == write.call && killed->ordinal == write.ordinal &&
                  killed->target == write.target)
          << when << ": the kill fell at " << (killed ? killed->line : std::string("no call")) << "\nexpected at "
          << write.line;
    }
    const std::set<std::string> left = Replacements(game);
    if (write.replacement) {
      EXPECT_FALSE(left.empty()) << when << ": no replacement file left";
    }
    NextProgram(game, day);
    check(game, when);
    const std::set<std::string> after = Replacements(game);
    EXPECT_TRUE(std::includes(left.begin(), left.end(), after.begin(), after.end()))
        << when << ": the next program left a replacement file of its own";
  }
  fs::remove_all(fs::path(log).parent_path());
  return writes;
}

std::vector<FileWrite> KillAtEachWrite(const GameDirectory& game, int day, const std::vector<std::string>& files,
                                       const Operation& operation, const Check& check, int first = 1 << 30,
                                       int spread = 1) {
  return KillAtEachWrite(game, day, files, operation, check,
                         [=](const std::vector<FileWrite>& writes) { return KillPoints(writes, first, spread); });
}

class FaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  }
};

// A network-mode game whose day is done, with John Smith (record 2) and
// his mate Bob Mate (record 3) in team 1, in sector 1, each with 20,000
// credits and 100 fighters, and Carl Free (record 4) in no team.
struct TeamGame {
  GameDirectory game{[] {
    GalaxyOptions o;
    o.network = true;
    return o;
  }()};
  TeamGame() {
    game.AddPlayer(2, "John Smith", game.Today() - 1);
    game.AddPlayer(3, "Bob Mate", game.Today() - 1);
    game.AddPlayer(4, "Carl Free", game.Today() - 1);
    CreateTeamFile(game.Files());
    CreateTeam(game.Files(), "Hawks", "hawk", 3);
    for (int p : {2, 3, 4}) {
      game.ChangePlayer(p, [p](PlayerRecord& r) {
        r.Credits = 20'000;
        r.Fighters = 100;
        r.Team = p == 4 ? 0 : 1;
      });
    }
    UpdateTeam(game.Files(), 1, [](TeamRecord& t) { t.Members = 2; });
    const int today = game.Today();
    game.ChangeGeneral([today](GeneralRecord& g) { g.LastMaintenanceDay = static_cast<std::int16_t>(today); });
  }
};

// John Smith's visit from the BBS, as far as the kill lets it go: each
// answer waits for its question, and a visit that was killed stops there.
void Play(const GameDirectory& game, const std::string& name, const std::vector<std::string>& wrapper,
          const std::vector<std::pair<std::string, std::string>>& dialogue) {
  game.WriteDoor32(name, false, false);
  VisitOptions o = Caller();
  o.wrapper = wrapper;
  Visit v(game, o);
  if (!v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) return;
  for (const auto& [question, answer] : dialogue) {
    if (!v.Answer(question, answer)) return;
  }
  if (!v.Answer(kMainPrompt, "Q")) return;
  if (!v.Answer("Are you sure ([Y]/N)? ", "")) return;
  v.Exit();
}

int TeamMembers(const GameData& data, int team) {
  int members = 0;
  for (const PlayerRecord& r : data.GetPlayers()) members += r.InUse() && r.Team == team ? 1 : 0;
  return members;
}

constexpr const char* kTeamPrompt = "Team Command (1,2,3,4,5,6,7,8,?)? ";

TEST_F(FaultInjection, ATeamTransferOfCreditsAndFightersIsWholeOrNotAtAll) {
  TeamGame t;
  const std::vector<FileWrite> writes = KillAtEachWrite(
      t.game, 0, AllFiles(),
      [](const GameDirectory& game, const std::vector<std::string>& wrapper) {
        Play(game, "John Smith", wrapper,
             {{kMainPrompt, "T"},
              {kTeamPrompt, "5"},
              {"Transfer Credits to another Team member [N]? ", "Y"},
              {"Transfer Credits to Bob Mate (Y/[N])? ", "Y"},
              {"How many Credits do you wish to Transfer? ", "1000"},
              {kTeamPrompt, "6"},
              {"Transfer Fighters to another Team member [N]? ", "Y"},
              {"Transfer Fighters to Bob Mate (Y/[N])? ", "Y"},
              {"How many Fighters do you wish to Transfer? ", "30"},
              {kTeamPrompt, "1"}});
      },
      [](const GameDirectory& game, const std::string& when) {
        const GameData data = game.Data();
        const PlayerRecord john = data.GetPlayer(2), bob = data.GetPlayer(3);
        EXPECT_EQ(john.Credits + bob.Credits, 40'000) << when;
        EXPECT_TRUE(john.Credits == 20'000 || john.Credits == 19'000) << when << ": " << john.Credits;
        EXPECT_EQ(john.Fighters + bob.Fighters, 200) << when;
        EXPECT_TRUE(john.Fighters == 100 || john.Fighters == 70) << when << ": " << john.Fighters;
        if (when == "without a kill") {
          EXPECT_EQ(john.Credits, 19'000);
          EXPECT_EQ(john.Fighters, 70);
        }
      });
  EXPECT_GE(writes.size(), 4u);  // two changes of two records each, at the least
}

TEST_F(FaultInjection, AJoinAndAQuitKeepTheTeamsCountRight) {
  TeamGame t;
  KillAtEachWrite(
      t.game, 0, AllFiles(),
      [](const GameDirectory& game, const std::vector<std::string>& wrapper) {
        Play(game, "Carl Free", wrapper,
             {{kMainPrompt, "T"},
              {"Team Command (1,2,3,?)? ", "3"},
              {"What Team number do you wish to join (0=quit)? ", "1"},
              {"Please enter Password to Join Team? ", "hawk"},
              {kTeamPrompt, "4"},
              {"Are you sure you wish to quit your Team [N]? ", "Y"},
              {"Team Command (1,2,3,?)? ", "1"}});
      },
      [](const GameDirectory& game, const std::string& when) {
        const GameData data = game.Data();
        EXPECT_EQ(GetTeam(game.Files(), 1).Members, TeamMembers(data, 1)) << when;
        if (when == "without a kill") {
          EXPECT_NE(game.ReadFile(kNewsFile).find("Carl Free Joined Team 1"), std::string::npos);
          EXPECT_EQ(data.GetPlayer(4).Team, 0);
          EXPECT_EQ(data.GetPlayer(4).DayQuitTeam, game.Today());
        }
      });
}

// John Smith (100 fighters, 20 holds, no bank credits) destroys Carl Free
// (5 fighters, 20 holds of ore, 30,000 credits in all) and salvages 30 %
// of his credits and INT(20 / 4) + 1 holds of ore, all in one change of
// the two ships. Bob Mate is away, so that Carl is the only ship offered.
TEST_F(FaultInjection, AShipDestroyedAndSalvagedChangesBothShipsOrNeither) {
  TeamGame t;
  t.game.ChangePlayer(3, [](PlayerRecord& r) { r.Sector = 2; });
  t.game.ChangePlayer(2, [](PlayerRecord& r) {
    r.BankCredits = 0;
    r.Holds = 20;
    r.Ore = r.Organics = r.Equipment = 0;
  });
  t.game.ChangePlayer(4, [](PlayerRecord& r) {
    r.Fighters = 5;
    r.BankCredits = 10'000;
    r.Holds = 20;
    r.Ore = 20;
    r.Organics = r.Equipment = 0;
  });
  const std::vector<FileWrite> writes = KillAtEachWrite(
      t.game, 0, AllFiles(),
      [](const GameDirectory& game, const std::vector<std::string>& wrapper) {
        Play(game, "John Smith", wrapper,
             {{kMainPrompt, "A"},
              {"Attack Carl Free ([Y]/N)? ", "Y"},
              {"How many fighters do you wish to use [0]? ", "100"}});
      },
      [](const GameDirectory& game, const std::string& when) {
        const GameData data = game.Data();
        const PlayerRecord john = data.GetPlayer(2), carl = data.GetPlayer(4);
        const bool destroyed = carl.KilledBy != 0;
        if (when == "without a kill") {
          EXPECT_TRUE(destroyed);
        }
        if (!destroyed) {
          EXPECT_EQ(carl.Fighters, 5) << when;
          EXPECT_EQ(carl.Sector, 1) << when;
          EXPECT_EQ(carl.AttackedBy, 0) << when;
          EXPECT_EQ(john.Fighters, 100) << when << ": fighters lost in a fight that left no trace";
          EXPECT_EQ(john.BankCredits, 0) << when << ": salvage from a ship not destroyed";
          EXPECT_EQ(john.Holds, 20) << when;
          EXPECT_EQ(john.Ore, 0) << when;
          return;
        }
        EXPECT_EQ(carl.KilledBy, 2) << when;
        EXPECT_EQ(carl.Sector, 0) << when;
        EXPECT_EQ(carl.Fighters, 0) << when;
        EXPECT_EQ(carl.AttackedBy, 2) << when;
        // The five defenders all fell, and John lost what it cost him, never
        // all that he committed.
        EXPECT_TRUE(john.Fighters > 0 && john.Fighters <= 100) << when << ": " << john.Fighters;
        EXPECT_EQ(john.BankCredits, 9'000) << when << ": a ship destroyed without its salvage";
        EXPECT_EQ(john.Holds, 26) << when;
        EXPECT_EQ(john.Ore, 6) << when;
        EXPECT_EQ(john.Organics + john.Equipment, 0) << when;
      });
  EXPECT_GE(writes.size(), 2u);  // the two ships' change, at the least
}

// SLEDIT, as far as the kill lets it go: the sysop logs in, answers the
// newspaper's "Delete this list" with `deleteNews`, gives the main menu's
// `command` (if any), goes through `dialogue` and leaves from the main menu.
void Edit(const GameDirectory& game, const std::vector<std::string>& wrapper, const std::string& command,
          const std::vector<std::pair<std::string, std::string>>& dialogue, const std::string& deleteNews = "") {
  VisitOptions o;
  o.program = std::string(STARLANE_BIN_DIR) + "/SLEDIT";
  o.wrapper = wrapper;
  Visit v(game, o);
  const auto menu = [&] {
    return v.See("SLEDIT Main functions (?=help)") &&
           v.SeeOneOf({"Well? ", "What now! ", "John say? ", "Speak: "}).has_value();
  };
  if (!v.Answer("Password please: ", "editor secret") || !v.Answer("Delete this list (Y/[N])? ", deleteNews) ||
      !menu()) {
    return;
  }
  if (!command.empty()) {
    v.Type(command);
    for (const auto& [question, answer] : dialogue) {
      if (!v.Answer(question, answer)) return;
    }
    if (!menu()) return;
  }
  v.Type("X");
  v.Exit();
}

// The sysop's team changes in SLEDIT's user editor: Carl Free put in team
// 1 (a quit of no team and a join), then out of it again.
TEST_F(FaultInjection, TheEditorsTeamChangesKeepTheTeamsCountRight) {
  TeamGame t;
  KillAtEachWrite(
      t.game, 0, AllFiles(),
      [](const GameDirectory& game, const std::vector<std::string>& wrapper) {
        const char* command = "User Editor Command (A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,!,?=List)? ";
        Edit(game, wrapper, "U",
             {{"[ENTER] - Exit User Editor: ", "4"},
              {command, "N"},
              {"Team Number for this user? ", "1"},
              {command, "M"},
              {"Team User: NO", ""},
              {"[ENTER] - Exit User Editor: ", ""}});
      },
      [](const GameDirectory& game, const std::string& when) {
        const GameData data = game.Data();
        EXPECT_EQ(GetTeam(game.Files(), 1).Members, TeamMembers(data, 1)) << when;
        if (when == "without a kill") {
          EXPECT_EQ(data.GetPlayer(4).Team, 0);
        }
      });
}

// A planet created in SLEDIT's planet editor: planet 1 named and placed in
// an empty sector, and the sector pointing to it, in one change.
TEST_F(FaultInjection, APlanetCreatedInTheEditorIsInItsSectorOrNowhere) {
  TeamGame t;
  int sector = 0;
  {
    const GameData data = t.game.Data();
    for (int s = 8; s <= data.Map().SectorCount() && sector == 0; ++s) {
      const SectorRecord r = data.GetSector(s);
      if (r.Planet == 0 && r.Port == 0 && s != data.GetGeneral().CabalHQ) sector = s;
    }
    ASSERT_NE(sector, 0);
    ASSERT_EQ(data.GetPlanet(1).TrimmedName(), "");
  }
  const std::vector<FileWrite> writes = KillAtEachWrite(
      t.game, 0, AllFiles(),
      [sector](const GameDirectory& game, const std::vector<std::string>& wrapper) {
        const char* command = "Planet Editor Command (?=help)? ";
        Edit(game, wrapper, "L",
             {{"[ENTER] - Exit Planet Editor: ", "1"},
              {command, "!"},
              {"Planet Name? ", "new eden"},
              {"Which Sector do you wish to put it in: ", std::to_string(sector)},
              {command, ""},
              {"[ENTER] - Exit Planet Editor: ", ""}});
      },
      [sector](const GameDirectory& game, const std::string& when) {
        const GameData data = game.Data();
        const PlanetRecord planet = data.GetPlanet(1);
        const int link = data.GetSector(sector).Planet;
        if (when == "without a kill") {
          EXPECT_EQ(link, 1);
        }
        if (link == 0) {
          EXPECT_EQ(planet.TrimmedName(), "") << when << ": a planet in no sector";
          EXPECT_EQ(planet.Sector, 0) << when;
          EXPECT_EQ(planet.Owner, 0) << when;
          return;
        }
        EXPECT_EQ(link, 1) << when;
        EXPECT_EQ(planet.TrimmedName(), "New Eden") << when << ": a sector pointing to an unused planet";
        EXPECT_EQ(planet.Sector, sector) << when;
        EXPECT_EQ(planet.Owner, 1) << when;
      });
  EXPECT_GE(writes.size(), 2u);  // the sector and the planet, at the least
}

// A new caller at a full alias game records the name, is refused and takes
// it back (SLNAME.DAT rebuilt): every other player's alias stays mapped.
TEST_F(FaultInjection, ARefusedNewCallerLeavesEveryAliasMapped) {
  GameDirectory game(WithAliases(3));
  const std::vector<std::pair<std::string, std::string>> players = {
      {"Ann Able", "Red Baron"}, {"Bob Baker", "Blue Max"}, {"Cid Cole", "Star Gazer"}};
  for (std::size_t i = 0; i < players.size(); ++i) {
    game.AddPlayer(static_cast<int>(i) + 2, players[i].second, game.Today());
    AddName(game.Files(), players[i].first, players[i].second);
  }
  const std::vector<FileWrite> writes = KillAtEachWrite(
      game, 0, AllFiles(),
      [](const GameDirectory& g, const std::vector<std::string>& wrapper) {
        VisitOptions o;
        o.first = "Fay";
        o.last = "Late";
        o.wrapper = wrapper;
        Visit v(g, o);
        if (v.Answer("Do you wish to use an Alias? ([Y]/N) ", "n")) v.Exit();
      },
      [&](const GameDirectory& g, const std::string& when) {
        for (const auto& [real, alias] : players) EXPECT_EQ(LookUpAlias(g.Files(), real), alias) << when;
        EXPECT_EQ(LookUpAlias(g.Files(), "Dummy"), "Dummy") << when;
        if (when == "without a kill") {
          EXPECT_FALSE(LookUpAlias(g.Files(), "Fay Late").has_value());
        }
      });
  EXPECT_GE(writes.size(), 2u);  // the name recorded, and the file rebuilt
  EXPECT_EQ(Replacing(writes, kNameFile), 1) << "SLNAME.DAT rebuilt once";
}

// A day's run with work in every small file: the message compaction (a
// read message among live ones, a free radio slot), three inactive players
// to delete, two of them in a team, with messages, radio messages, sector
// fighters, a kill and aliases, and the day's news lines. Old Timer
// (record 3, last on 30 days ago), Far Away (5, 40 days) and Lost Soul (6,
// 25 days) are deleted; John Smith (2) and Carl Free (4) stay.
constexpr int kFarAwaysSector = 500;
constexpr int kLostSoulsSector = 501;

struct DayGame {
  GameDirectory game{WithAliases()};
  DayGame() {
    const FileOptions files = game.Files();
    game.AddPlayer(2, "John Smith", game.Today());
    game.AddPlayer(3, "Old Timer", game.Today() - 30);
    game.AddPlayer(4, "Carl Free", game.Today());
    game.AddPlayer(5, "Far Away", game.Today() - 40);
    game.AddPlayer(6, "Lost Soul", game.Today() - 25);
    for (const auto& [real, alias] :
         {std::pair("John Real", "John Smith"), std::pair("Old Real", "Old Timer"), std::pair("Carl Real", "Carl Free"),
          std::pair("Far Real", "Far Away"), std::pair("Lost Real", "Lost Soul")}) {
      AddName(files, real, alias);
    }
    CreateTeamFile(files);
    CreateTeam(files, "Hawks", "hawk", 2);
    for (int p : {2, 3, 5}) game.ChangePlayer(p, [](PlayerRecord& r) { r.Team = 1; });
    UpdateTeam(files, 1, [](TeamRecord& t) { t.Members = 3; });
    game.ChangePlayer(4, [](PlayerRecord& r) { r.KilledBy = 6; });  // Carl was killed by Lost Soul
    for (const auto& [sector, owner] : {std::pair(kFarAwaysSector, 5), std::pair(kLostSoulsSector, 6)}) {
      game.ChangeSector(sector, [owner](SectorRecord& r) {
        r.Fighters = 40;
        r.FighterOwner = static_cast<std::int16_t>(owner);
      });
    }
    RecordFighterLoss(files, 2, 3, 5);  // to John by Old: kept, by -98
    RecordFighterLoss(files, 3, 2, 7);  // to Old: cleared
    RecordFighterLoss(files, 4, 2, 1);  // read below
    RecordFighterLoss(files, 2, 4, 9);  // to John by Carl: kept
    RecordFighterLoss(files, 5, 6, 3);  // to Far by Lost: cleared
    RecordFighterLoss(files, 4, 6, 2);  // to Carl by Lost: kept, by -98
    TakePlayerMessages(files, 4);
    RecordFighterLoss(files, 4, 6, 2);  // the same again, unread
    const ClockReading now = harness::FakeNoon(0);
    SendRadioMessage(files, 2, 3, "Hello", "Radio for John", now, game.Today());
    SendRadioMessage(files, 4, 2, "Free", "Radio to free", now, game.Today());
    SendRadioMessage(files, 3, 2, "Bye", "Radio for Old", now, game.Today());
    SendRadioMessage(files, 4, 2, "Kept", "Radio for Carl", now, game.Today());
    SendRadioMessage(files, 5, 6, "Far", "Radio for Far", now, game.Today());
    SendRadioMessage(files, 6, 4, "Lost", "Radio for Lost", now, game.Today());
    // The newspaper is not due for emptying, so that the day's lines stay.
    const int today = game.Today();
    game.ChangeGeneral([today](GeneralRecord& g) { g.NewsDeleteDay = static_cast<std::int16_t>(today + 30); });
    UpdateRadioMessage(files, 3,
                       DecodeRadioMessage(RecordFile::Open(files, kRadioMessageFile, kRadioMessageLength).Get(3)),
                       [](RadioMessage& m) { m.Active = 0; });
  }
};

long Occurrences(const std::string& text, const std::string& part) {
  long n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

void CheckDay(const GameDirectory& game, const std::string& when) {
  const FileOptions files = game.Files();
  const GameData data = game.Data();
  EXPECT_EQ(data.GetGeneral().LastMaintenanceDay, game.Today(1)) << when;
  for (int p : {3, 5, 6}) EXPECT_FALSE(data.GetPlayer(p).InUse()) << when << ": player " << p;
  for (int p : {2, 4}) EXPECT_TRUE(data.GetPlayer(p).InUse()) << when << ": player " << p;
  EXPECT_EQ(data.GetPlayer(4).KilledBy, kDeletedPlayer) << when;
  // Their fighters went to the pirates (whom the Cabal may have fought since).
  for (const auto& [sector, owner] : {std::pair(kFarAwaysSector, 5), std::pair(kLostSoulsSector, 6)}) {
    EXPECT_NE(data.GetSector(sector).FighterOwner, owner) << when << ": sector " << sector;
  }

  // Each live message once: the two to John, none to Old Timer.
  RecordFile pm = RecordFile::Open(files, kPlayerMessageFile, kPlayerMessageLength);
  const int lastMessage = DecodePlayerMessage(pm.Get(1)).To;
  std::map<std::tuple<int, int, int>, int> live;
  for (int n = 2; n <= lastMessage; ++n) {
    const PlayerMessage m = DecodePlayerMessage(pm.Get(n));
    if (m.Type != 0) ++live[{m.To, m.ByWhom, m.Count}];
  }
  EXPECT_EQ((live[{2, -98, 5}]), 1) << when;
  EXPECT_EQ((live[{2, 4, 9}]), 1) << when;
  EXPECT_EQ((live[{4, -98, 2}]), 1) << when;
  EXPECT_EQ(live.size(), 3u) << when;
  for (const auto& [message, count] : live) {
    EXPECT_EQ(count, 1) << when << ": a message to " << std::get<0>(message) << " twice";
    for (int p : {3, 5, 6}) {
      EXPECT_NE(std::get<0>(message), p) << when << ": a message to a deleted player";
      EXPECT_NE(std::get<1>(message), p) << when << ": a message by a deleted player";
    }
  }
  RecordFile rm = RecordFile::Open(files, kRadioMessageFile, kRadioMessageLength);
  std::map<std::string, int> radio;
  const int lastRadio = DecodeRadioMessage(rm.Get(1)).Active;
  for (int n = 2; n <= lastRadio; ++n) {
    const RadioMessage m = DecodeRadioMessage(rm.Get(n));
    if (m.Active != 0) ++radio[TrimRight(m.Subject)];
  }
  EXPECT_EQ(radio["Hello"], 1) << when;
  EXPECT_EQ(radio["Kept"], 1) << when;
  for (const char* gone : {"Bye", "Free", "Far", "Lost"}) EXPECT_EQ(radio[gone], 0) << when << ": " << gone;

  // The day's news lines once each, the deletions in record order.
  const std::string news = game.ReadFile(kNewsFile);
  EXPECT_EQ(Occurrences(news, "Maintenance program ran"), 1) << when << "\n" << news;
  std::size_t previous = 0;
  for (const char* name : {"Old Timer", "Far Away", "Lost Soul"}) {
    const std::string line = std::string("  - ") + name + " deleted from game";
    EXPECT_EQ(Occurrences(news, line), 1) << when << "\n" << news;
    EXPECT_GT(news.find(line), previous) << when << ": " << name << " out of order\n" << news;
    previous = news.find(line);
  }
  EXPECT_EQ(Occurrences(news, "    Cabal report:"), 1) << when << "\n" << news;

  // The ships found by name and in their sectors, the deleted ones nowhere.
  for (const auto& [name, record] : {std::pair("John Smith", 2), std::pair("Carl Free", 4), std::pair("Old Timer", 0),
                                     std::pair("Far Away", 0), std::pair("Lost Soul", 0)}) {
    EXPECT_EQ(FindPlayerNamed(files, data, name), record) << when << ": " << name;
  }
  for (int s = 1; s <= data.Map().SectorCount(); ++s) {
    for (const Occupant& o : data.Occupants(s)) EXPECT_TRUE(o.record == 2 || o.record == 4) << when << ": " << o.record;
  }

  // The aliases of the players kept, and the team's count.
  EXPECT_EQ(LookUpAlias(files, "John Real"), "John Smith") << when;
  EXPECT_EQ(LookUpAlias(files, "Carl Real"), "Carl Free") << when;
  for (const char* gone : {"Old Real", "Far Real", "Lost Real"})
    EXPECT_EQ(LookUpAlias(files, gone), std::nullopt) << when;
  EXPECT_EQ(GetTeam(files, 1).Members, 1) << when;
  EXPECT_EQ(GetTeam(files, 1).Members, TeamMembers(data, 1)) << when;
}

// The writes up to the first whose text holds `mark` (as strace shows it).
std::vector<int> WritesUpTo(const std::vector<FileWrite>& writes, const std::string& mark) {
  std::vector<int> points;
  for (const FileWrite& w : writes) {
    points.push_back(static_cast<int>(points.size()) + 1);
    if (w.line.find(mark) != std::string::npos) break;
  }
  return points;
}

// The day's deletions killed at every write to any game file and the
// indexes, up to the
// journal's save of the step after them: after each kill and the rerun,
// the three players are deleted once, with everything of theirs.
TEST_F(FaultInjection, TheDaysDeletionsKilledAtEveryWriteAreFinishedOnceByTheRerun) {
  DayGame d;
  std::size_t points = 0;
  std::vector<std::string> files = AllFiles();
  files.insert(files.end(), {kNameIndexFile, kLocationIndexFile});
  KillAtEachWrite(
      d.game, 1, files,
      [](const GameDirectory& game, const std::vector<std::string>& wrapper) {
        auto run = StartProgram(game, "SLMAINT", 1, {"/M"}, harness::LineKind::kTerminal, wrapper);
        run->WaitExit();
      },
      CheckDay,
      [&](const std::vector<FileWrite>& writes) {
        // Step 4 of the journal, the on-line marks, follows the deletions.
        const std::vector<int> chosen = WritesUpTo(writes, "\\nstep 4\\n");
        points = chosen.size();
        return chosen;
      });
  EXPECT_GE(points, 30u);  // three deletions and their passes, at the least
}

TEST_F(FaultInjection, TheDaysRunKilledAtAnyWriteAndRunAgainLeavesEachMessageAndNewsLineOnce) {
  DayGame d;
  const std::vector<FileWrite> writes = KillAtEachWrite(
      d.game, 1, LongForm() ? AllFiles() : DayFiles(),
      [](const GameDirectory& game, const std::vector<std::string>& wrapper) {
        auto run = StartProgram(game, "SLMAINT", 1, {"/M"}, harness::LineKind::kTerminal, wrapper);
        run->WaitExit();
      },
      CheckDay, 50, 30);
  EXPECT_GE(writes.size(), 6u);
  for (const char* file : {kPlayerMessageFile, kRadioMessageFile, kNameFile, "SLNAME.BAK"}) {
    EXPECT_GE(Replacing(writes, file), 1) << file << " replaced";
  }
}

// The lines of `lines` that `news` holds.
long Kept(const std::string& news, const std::vector<std::string>& lines) {
  long kept = 0;
  for (const std::string& line : lines) kept += Occurrences(news, line + "\r\n");
  return kept;
}

// The sysop deletes the newspaper's lines shown at SLEDIT's start: the
// file is replaced without them, all at once, before the editor notes its
// own start there.
TEST_F(FaultInjection, TheEditorsNewsDeletionTakesEveryLineShownOrNone) {
  TeamGame t;
  const std::vector<std::string> shown = {"First line shown", "Second line shown", "Third line shown"};
  for (const std::string& line : shown) AppendNewsUnconditionally(t.game.Files(), line);
  const std::vector<FileWrite> writes = KillAtEachWrite(
      t.game, 0, AllFiles(),
      [](const GameDirectory& game, const std::vector<std::string>& wrapper) { Edit(game, wrapper, "", {}, "Y"); },
      [&](const GameDirectory& game, const std::string& when) {
        const std::string news = game.ReadFile(kNewsFile);
        const long kept = Kept(news, shown);
        const long entered = Occurrences(news, "*** Editor entered ***");
        EXPECT_TRUE(kept == 0 || kept == 3) << when << "\n" << news;
        EXPECT_LE(entered, 1) << when << "\n" << news;
        if (entered == 1) {
          EXPECT_EQ(kept, 0) << when << ": the editor went on before the lines were deleted\n" << news;
        }
        if (when == "without a kill") {
          EXPECT_EQ(kept, 0) << news;
          EXPECT_EQ(entered, 1) << news;
        }
      });
  EXPECT_EQ(Replacing(writes, kNewsFile), 1);
}

// SLMAINT's day on the newspaper's expiry day: the next expiry day is set
// first, then the file replaced by an empty one, so that after a kill and
// the rerun the old lines are all there (kept a period longer) or none.
TEST_F(FaultInjection, TheNewspaperEmptiedOnItsDayKeepsEveryOldLineOrNone) {
  TeamGame t;
  const std::vector<std::string> old = {"An old line", "Another old line"};
  for (const std::string& line : old) AppendNewsUnconditionally(t.game.Files(), line);
  const int day = t.game.Today(1);
  t.game.ChangeGeneral([day](GeneralRecord& g) {
    g.NewsDeleteDay = static_cast<std::int16_t>(day);
    g.NewsKeepDays = 7;
  });
  const std::vector<FileWrite> writes = KillAtEachWrite(
      t.game, 1, DayFiles(),
      [](const GameDirectory& game, const std::vector<std::string>& wrapper) {
        auto run = StartProgram(game, "SLMAINT", 1, {"/M"}, harness::LineKind::kTerminal, wrapper);
        run->WaitExit();
      },
      [&](const GameDirectory& game, const std::string& when) {
        const std::string news = game.ReadFile(kNewsFile);
        const GeneralRecord general = game.Data().GetGeneral();
        EXPECT_EQ(general.LastMaintenanceDay, day) << when;
        EXPECT_EQ(general.NewsDeleteDay, day + 7) << when;
        EXPECT_TRUE(Kept(news, old) == 0 || Kept(news, old) == 2) << when << "\n" << news;
        if (when == "without a kill") {
          EXPECT_EQ(Kept(news, old), 0) << news;
        }
      },
      10, 10);
  EXPECT_EQ(Replacing(writes, kNewsFile), 1);
}

}  // namespace
}  // namespace starlane::testing
