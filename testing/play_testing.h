// Helpers of the tests that run the real programs: a game directory with a
// galaxy made by the real SLRI, the records read and changed through gamedb,
// and one visit of SL2 (or SLEDIT) on the door harness, as the local sysop
// (a pseudo-terminal) or as a remote caller (DOOR32.SYS and a socket).
//
// Every program runs under faketime at a fixed day, so that the tests can
// move days: day 0 is the day the galaxy was made.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gamedb/clock.h"
#include "gamedb/config.h"
#include "gamedb/game_data.h"
#include "testing/harness.h"
#include "testing/program_runs.h"
#include "testing/screen_model.h"

namespace starlane::testing {

// The main prompt of a caller who is neither the sysop nor using ANSI.
inline constexpr const char* kMainPrompt = "Main Command (A,B,C,D,F,G,I,K,L,M,P,Q,R,S,T,Z,?)? ";

struct GalaxyOptions {
  int players = 10;
  bool aliases = false;
  bool network = false;          // several nodes: records locked
  bool externalDailyRun = true;  // the daily run left to SLMAINT (N: the game's first caller runs it)
};

inline GalaxyOptions WithAliases(int players = 10) {
  GalaxyOptions o;
  o.players = players;
  o.aliases = true;
  return o;
}

// A galaxy whose daily run the game's first caller of the day starts.
inline GalaxyOptions WithDailyRunInGame(int players = 10, bool network = false) {
  GalaxyOptions o;
  o.players = players;
  o.network = network;
  o.externalDailyRun = false;
  return o;
}

// A temporary game directory; removed with the object.
class GameDirectory {
 public:
  explicit GameDirectory(const GalaxyOptions& options = {});
  ~GameDirectory();
  GameDirectory(const GameDirectory&) = delete;
  GameDirectory& operator=(const GameDirectory&) = delete;

  const std::string& Path() const { return path_; }
  FileOptions Files() const;
  GameData Data() const { return GameData::Open(Files()); }
  // The day number SL2 computes on `day` days after the galaxy was made.
  int Today(int day = 0) const;

  PlayerRecord Player(int record) const { return Data().GetPlayer(record); }
  void ChangePlayer(int record, const std::function<void(PlayerRecord&)>& change) const;
  void ChangeSector(int sector, const std::function<void(SectorRecord&)>& change) const;
  void ChangeGeneral(const std::function<void(GeneralRecord&)>& change) const;
  void ChangeConfig(const std::function<void(GameConfig&)>& change) const;
  // A player in use with a ship, as a log-on leaves one.
  void AddPlayer(int record, const std::string& name, int lastDay) const;

  // DOOR32.SYS for a remote caller on standard I/O (or `file`, with the
  // directories it needs); with a `handle`, on that inherited socket.
  void WriteDoor32(const std::string& name, bool sysop, bool ansi, const std::string& file = "DOOR32.SYS",
                   int handle = -1) const;
  // DOOR.SYS with `port` on line 1 ("COM0:STDIO", "COM1:") for `name`
  // (user record 1, the sysop, with `sysop`).
  void WriteDoorSys(const std::string& port, const std::string& name, bool sysop = false) const;

  std::string ReadFile(const std::string& name) const;
  // The last line of a text file that holds more than blanks, without its
  // ANSI sequences and trailing blanks (a line of a screen to look for in
  // the output).
  std::string LastLineOf(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& text) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  bool network_;
};

// "@2030-03-10 12:00:00" shifted by `day` days: the fake clock of a run,
// and the same moment as a clock reading.
using harness::FakeNoon;
using harness::FakeTime;

struct VisitOptions {
  bool local = true;           // the sysop at the keyboard (/L) or a caller on DOOR32.SYS
  bool localDropFile = false;  // with `local`: no /L, a drop file that says local names the sysop
  int day = 0;                 // days after the galaxy was made
  std::string first = "John";
  std::string last = "Smith";
  std::vector<std::string> args;  // more SL2 options
  std::string program;            // empty = the SL2 that was built
  // A caller's line: the socket of a telnet BBS, or the pseudo-terminal or
  // pipes of a BBS that runs its doors on standard I/O.
  harness::LineKind line = harness::LineKind::kSocket;
  int lineDescriptor = -1;  // kSocket: the socket at this descriptor, standard I/O /dev/null
  std::vector<std::pair<std::string, std::string>> env;  // more environment
  // Exit() presses a key at the last screen, as a caller who has read it.
  bool keyAtFarewell = true;
  // A command that runs the program (a tracer and its options); the
  // program's path and arguments follow it.
  std::vector<std::string> wrapper;
};

inline VisitOptions OnDay(int day) {
  VisitOptions o;
  o.day = day;
  return o;
}

// A caller from the BBS (DOOR32.SYS, written by GameDirectory::WriteDoor32).
inline VisitOptions Caller() {
  VisitOptions o;
  o.local = false;
  return o;
}

// A tmpfs of `kibibytes` mounted over the game directory, holding its files,
// for runs on a disk that fills up or turns read-only. Mounting needs root:
// Mounted() is false elsewhere (the test skips).
class SmallDisk {
 public:
  SmallDisk(const GameDirectory& game, int kibibytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }
  // Takes every free byte (the file FILLER), or gives them back.
  void Fill() const;
  void Free() const;
  bool MakeReadOnly() const;

 private:
  std::string path_;
  bool mounted_ = false;
};

// `program` from the build ("SLMAINT", "SL2"), in `game`, on `day`, with
// `args`; on a pseudo-terminal unless `line` says otherwise.
std::unique_ptr<harness::Program> StartProgram(const GameDirectory& game, const std::string& program, int day,
                                               const std::vector<std::string>& args,
                                               harness::LineKind line = harness::LineKind::kTerminal,
                                               const std::vector<std::string>& wrapper = {});

// One run of SL2. Texts are matched on the output with the ANSI sequences and
// CRs removed, in order: each See() starts after the previous match. The
// paging prompt is answered with Enter while a text is awaited.
class Visit {
 public:
  Visit(const GameDirectory& game, const VisitOptions& options = {});

  // Waits for `text`; false (with the output so far in the failure message of
  // the caller's EXPECT) when it does not come.
  bool See(const std::string& text);
  // Waits for whichever of `texts` comes first; its index, or none.
  std::optional<std::size_t> SeeOneOf(const std::vector<std::string>& texts);
  // Types an answer and Enter.
  void Type(const std::string& answer);
  // Sends bytes as they stand (a function key's sequence).
  void Press(const std::string& bytes) { Screen().Send(bytes); }
  // Waits for `text`, then answers.
  bool Answer(const std::string& text, const std::string& answer);
  // The caller hangs up.
  void HangUp() { Screen().Close(); }
  // The node dies at once (kill -9), leaving its files as they are.
  void Kill();
  // The exit status; nothing when the program has not ended within `timeout`.
  std::optional<int> Exit(std::chrono::milliseconds timeout = harness::kDefaultTimeout);
  // The program's process.
  pid_t Pid() const { return program_->Pid(); }
  // What the program wrote to standard error (pipes and socket lines only).
  std::string Errors() { return program_->Errors().Output(); }
  // Everything shown so far, plain, and as sent.
  std::string Shown();
  const std::string& Raw();

 private:
  harness::Channel& Screen() { return program_->Line(); }
  void ContinuePages(const std::string& shown);
  std::unique_ptr<harness::Program> program_;
  std::size_t seen_ = 0;
  std::size_t pages_ = 0;
};

using harness::MissingInOrder;
using harness::ShownWhileWaiting;
using harness::Terminal;

}  // namespace starlane::testing
