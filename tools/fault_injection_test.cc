// The real programs killed at each of their file writes in turn.
//
// Each operation runs once under strace to count its writes to the game's
// files (pwrite, write, rename, truncate, unlink on the files named below),
// then, on a fresh copy of the same game, once for each of them with
// strace's fault injection: at write N the program receives SIGKILL before
// the write is made. The next program to open the game (SLMAINT, which
// finds the day done or finishes it) then faces what the kill left, and the
// test checks what must hold at every point: credits and fighters
// conserved, each team's count equal to the players who carry its number,
// each message and news line once, each alias kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>
#include <sstream>

#include "door/play_testing.h"
#include "gamedb/messages.h"
#include "gamedb/names.h"
#include "gamedb/news.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStrace = "/usr/bin/strace";
constexpr const char* kWrites = "trace=pwrite64,write,writev,rename,renameat,renameat2,ftruncate,unlink,unlinkat";

// The files whose writes are kill points.
std::vector<std::string> SmallFiles() {
  return {kTeamFile, kNewsFile, kPlayerMessageFile, kRadioMessageFile, kNameFile, "SLNAME.BAK"};
}
std::vector<std::string> AllFiles() {
  std::vector<std::string> files = SmallFiles();
  files.insert(files.end(), {kGameDataFile, kChangeJournalFile, "SLMAINT.JNL"});
  return files;
}

// strace with its options: counting into `log` (at 0), or killing at write `at`.
std::vector<std::string> Tracer(const GameDirectory& game, const std::vector<std::string>& files, int at,
                                const std::string& log) {
  std::vector<std::string> w = {kStrace, "-f", "-qq", "-o", log, "-e", kWrites};
  for (const std::string& f : files) w.insert(w.end(), {"-P", game.Path() + "/" + f});
  if (at > 0) w.insert(w.end(), {"-e", std::string("inject=") + (kWrites + 6) + ":signal=KILL:when=" + std::to_string(at)});
  return w;
}

int CountedWrites(const std::string& log) {
  std::ifstream in(log);
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("resumed>") == std::string::npos && line.find("+++") == std::string::npos &&
        line.find("---") == std::string::npos) {
      ++count;
    }
  }
  return count;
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

// Runs `operation` killed at each of its writes to `files`, each time on a
// fresh copy of the game, then the next program, then `check`. Returns the
// number of kill points.
int KillAtEachWrite(const GameDirectory& game, int day, const std::vector<std::string>& files,
                    const Operation& operation, const Check& check) {
  const Snapshot snapshot(game);
  const std::string log = harness::MakeTestDirectory("starlane-trace") + "/writes";
  operation(game, Tracer(game, files, 0, log));
  const int writes = CountedWrites(log);
  check(game, "without a kill");
  for (int at = 1; at <= writes && !::testing::Test::HasFatalFailure(); ++at) {
    snapshot.Restore();
    operation(game, Tracer(game, files, at, log));
    NextProgram(game, day);
    check(game, "killed at write " + std::to_string(at) + " of " + std::to_string(writes));
  }
  fs::remove_all(fs::path(log).parent_path());
  return writes;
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
  const int points = KillAtEachWrite(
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
  EXPECT_GE(points, 4);  // two changes of two records each, at the least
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

}  // namespace
}  // namespace starlane::testing
