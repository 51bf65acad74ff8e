// The work of single commands, counted in system calls: D (the sector
// display), M (a move), P (a trade), the log-on of a known player (again
// that day, and first that day) and the exit's ranking, on a galaxy of 250
// and of 31,346 players (every slot in use), without and with the network
// setting; and the wake-ups of a caller idle at a prompt.
//
// The linker puts the wrappers below in place of the calls the game's
// libraries make (game/CMakeLists.txt: --wrap), so every pread, pwrite,
// read, write, fcntl (the record locks), poll and nanosleep is counted.
// Counters per command: record_reads (pread), record_writes (pwrite),
// lock_calls, line_writes (write to the caller's line), file_appends (write
// to a text file, such as the news), line_reads, polls. The caller's line is a socket; its output is flushed
// after each command as the next prompt's wait would.
//
// Goals: D and M at most 4 record reads each and no growth with the player
// count; a log-on at most 10 reads plus one range read; one write per screen
// sent; an idle caller at most one wake-up a second. The exit's ranking is
// counted too: a few range reads, and writes only for the links it changes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/door_internal.h"
#include "game/commands.h"
#include "gamedb/clock.h"
#include "gamedb/messages.h"
#include "gamedb/name_index.h"
#include "gamedb/names.h"
#include "gamedb/random.h"
#include "gamedb/route.h"
#include "gamedb/teams.h"
#include "gamedb/testing.h"
#include "testing/bench_figures.h"

namespace {

struct Calls {
  long reads = 0, writes = 0, fileReads = 0, fileWrites = 0, locks = 0, polls = 0;
  long bytesRead = 0;  // what the preads returned: the bytes read from the game's files
  long zeroPolls = 0;  // polls that look without waiting
  long appends = 0;    // write() to anything but the caller's line: the news file
  long waits = 0;      // polls that may wait, and sleeps: the wake-ups
};
Calls calls;
int callerLine = -1;  // the game's end of the caller's socket
// Read locks asked for on the bytes from `watchedOffset` (another node's
// record): what a display makes that node's next write wait behind.
long long watchedOffset = -1;
long watchedReadLocks = 0;

}  // namespace

extern "C" {
ssize_t __real_pread(int fd, void* buf, size_t n, off_t offset);
ssize_t __real_pwrite(int fd, const void* buf, size_t n, off_t offset);
ssize_t __real_read(int fd, void* buf, size_t n);
ssize_t __real_write(int fd, const void* buf, size_t n);
int __real_fcntl(int fd, int cmd, ...);
int __real_poll(pollfd* fds, nfds_t n, int timeout);
int __real_nanosleep(const timespec* t, timespec* left);

ssize_t __wrap_pread(int fd, void* buf, size_t n, off_t offset) {
  ++calls.fileReads;
  const ssize_t got = __real_pread(fd, buf, n, offset);
  if (got > 0) calls.bytesRead += got;
  return got;
}
ssize_t __wrap_pwrite(int fd, const void* buf, size_t n, off_t offset) {
  ++calls.fileWrites;
  return __real_pwrite(fd, buf, n, offset);
}
ssize_t __wrap_read(int fd, void* buf, size_t n) {
  ++calls.reads;
  return __real_read(fd, buf, n);
}
ssize_t __wrap_write(int fd, const void* buf, size_t n) {
  ++(fd == callerLine ? calls.writes : calls.appends);
  return __real_write(fd, buf, n);
}
int __wrap_fcntl(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_SETLK || cmd == F_SETLKW) {
    ++calls.locks;
    const auto* range = static_cast<const struct flock*>(arg);
    if (range->l_type == F_RDLCK && range->l_start == watchedOffset) ++watchedReadLocks;
  }
  return __real_fcntl(fd, cmd, arg);
}
int __wrap_poll(pollfd* fds, nfds_t n, int timeout) {
  ++calls.polls;
  if (timeout != 0) ++calls.waits;
  if (timeout == 0) ++calls.zeroPolls;
  return __real_poll(fds, n, timeout);
}
int __wrap_nanosleep(const timespec* t, timespec* left) {
  ++calls.waits;
  return __real_nanosleep(t, left);
}
}

namespace starlane {
namespace {

using starlane::testing::Median;
using starlane::testing::ReportAtBothSizes;

constexpr int kPilot = 2;
constexpr int kHome = 500;
constexpr const char* kPilotName = "Bench Pilot";
constexpr std::uint64_t kSalesSeed = 1;

// A galaxy of `players` slots, all in use, on a ring of 1000 sectors; the
// pilot in sector 500 beside a trading port with four other ships, the
// others spread over sectors 1 to 400.
void MakeGalaxy(const testing::TempDir& dir, int players, int today) {
  GameData data = testing::MakeBlankGame(dir.Options(), players);
  GeneralRecord g = data.GetGeneral();
  g.TurnsPerDay = 100;
  g.InitialFighters = 30;
  g.CabalHQ = 999;
  g.LastMaintenanceDay = static_cast<std::int16_t>(today);
  g.SalesAllowed = 1;
  data.PutGeneral(g);
  for (int s = 1; s <= 1000; ++s) {
    SectorRecord r;
    r.Warp1 = static_cast<std::int16_t>(s % 1000 + 1);
    r.Warp4 = static_cast<std::int16_t>((s + 998) % 1000 + 1);
    if (s == kHome) r.Port = 1;
    data.PutSector(s, r);
  }
  PortRecord port;
  port.Name = "Bench Port";
  port.NameLength = 10;
  port.Class = 1;
  port.Ore = 500;
  port.ProdOre = 100;
  port.MaxChangeOre = -20;  // buys ore
  port.Organics = 500;
  port.ProdOrganics = 100;
  port.MaxChangeOrganics = 20;  // sells organics
  port.UpdateDay = static_cast<std::int16_t>(today);
  data.PutPort(1, port);
  for (int p = 2; p <= players + 1; ++p) {
    PlayerRecord r;
    r.Name = p == kPilot ? kPilotName : "Player " + std::to_string(p);
    r.NameLength = static_cast<std::int16_t>(r.Name.size());
    r.Sector = static_cast<std::int16_t>(p <= kPilot + 4 ? kHome : p % 400 + 1);
    r.LastDayOn = static_cast<std::int16_t>(today);
    r.TurnsLeft = 30000;
    r.Fighters = 30;
    r.Holds = 50;
    r.Ore = 20;
    r.Credits = 100000;
    data.PutPlayer(p, r);
  }
  CreatePlayerMessageFile(dir.Options());
  CreateRadioMessageFile(dir.Options());
  CreateTeamFile(dir.Options());
  CreateNameFile(dir.Options());
  // The name index as SLRI leaves it beside the records.
  RebuildNameIndex(dir.Options(), data);
}

// One caller on a socket, logged in as the pilot.
struct Bench {
  Bench(int players, bool network) {
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
    callerLine = pair[0];
    InitDoorSession(session, DoorProgram::kGame);
    session.run.line = MakeStreamLine(pair[0]);
    session.run.line->Activate();
    session.clock.sessionDeadline = kNoDeadline;
    session.caller.directExit = true;
    session.run.gameDirectory = dir.path();
    session.caller.userFullName = kPilotName;
    game = std::make_unique<Game>(session);
    game->today = DayNumber(ReadClock(), 26);
    MakeGalaxy(dir, players, game->today);
    game->files = dir.Options(network);
    game->config.network = network ? 1 : 0;
    game->data = GameData::Open(game->files);
    game->general = game->data.GetGeneral();
    game->warps = LoadWarpTable(game->data);
    game->player = kPilot;
    game->playerName = kPilotName;
  }
  ~Bench() {
    game.reset();
    session.run.line.reset();
    ::close(pair[0]);
    ::close(pair[1]);
  }
  // The caller types `keys` (they wait on the socket for the game).
  void Type(const std::string& keys) { ::send(pair[1], keys.data(), keys.size(), 0); }
  void Drain() { Shown(); }
  // What the caller received since the last look.
  std::string Shown() {
    std::string shown;
    char sink[65536];
    for (ssize_t n; (n = ::recv(pair[1], sink, sizeof sink, MSG_DONTWAIT)) > 0;)
      shown.append(sink, static_cast<std::size_t>(n));
    return shown;
  }

  testing::TempDir dir;
  bool ranked = false;  // the exit's ranking has run once
  int pair[2] = {-1, -1};
  DoorSession session;
  std::unique_ptr<Game> game;
};

// Runs `command` once per iteration and reports its system calls.
template <class Prepare, class Command>
void CountCalls(benchmark::State& state, Prepare prepare, Command command) {
  Bench bench(static_cast<int>(state.range(0)), state.range(1) != 0);
  Calls total;
  for (auto _ : state) {
    prepare(bench);
    bench.session.flow.lineCount = 0;
    calls = {};
    try {
      command(*bench.game);
    } catch (const DoorExit&) {
      door_internal::FlushLine(bench.session);
      const std::string shown = bench.Shown();
      state.SkipWithError(
          ("the command ended the run: " + shown.substr(shown.size() > 300 ? shown.size() - 300 : 0)).c_str());
      return;
    }
    door_internal::FlushLine(bench.session);  // as the next prompt's wait
    total.fileReads += calls.fileReads;
    total.fileWrites += calls.fileWrites;
    total.locks += calls.locks;
    total.writes += calls.writes;
    total.appends += calls.appends;
    total.reads += calls.reads;
    total.polls += calls.polls;
    total.bytesRead += calls.bytesRead;
    bench.Drain();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["record_reads"] = static_cast<double>(total.fileReads) / n;
  state.counters["record_writes"] = static_cast<double>(total.fileWrites) / n;
  state.counters["lock_calls"] = static_cast<double>(total.locks) / n;
  state.counters["line_writes"] = static_cast<double>(total.writes) / n;
  state.counters["file_appends"] = static_cast<double>(total.appends) / n;
  state.counters["line_reads"] = static_cast<double>(total.reads) / n;
  state.counters["polls"] = static_cast<double>(total.polls) / n;
  state.counters["bytes_read"] = static_cast<double>(total.bytesRead) / n;
}

void Players(benchmark::internal::Benchmark* b) {
  for (int players : {250, 31346}) {
    for (int network : {0, 1}) b->Args({players, network});
  }
  b->ArgNames({"players", "network"})->Unit(benchmark::kMillisecond);
}

void AtHome(Bench& b) {
  b.game->data.UpdatePlayer(kPilot, [](PlayerRecord& r) {
    r.Sector = kHome;
    r.TurnsLeft = 30000;  // a long run of moves never runs out of turns
  });
}

void BM_DisplayCommand(benchmark::State& state) {
  CountCalls(state, AtHome, [](Game& game) { DisplayCommand(game); });
}
BENCHMARK(BM_DisplayCommand)->Apply(Players);

// A move from sector 500 to 501.
void BM_MoveCommand(benchmark::State& state) {
  CountCalls(
      state,
      [](Bench& b) {
        AtHome(b);
        b.Type(std::to_string(kHome + 1) + "\r");
      },
      [](Game& game) { MoveCommand(game); });
}
BENCHMARK(BM_MoveCommand)->Apply(Players);

// Docking at the trading port: sells 10 ore at a price the port takes at
// once, then buys no organics.
void BM_PortCommand(benchmark::State& state) {
  CountCalls(
      state,
      [](Bench& b) {
        b.game->data.UpdatePlayer(kPilot, [](PlayerRecord& r) {
          r.Sector = kHome;
          r.TurnsLeft = 30000;
          r.Ore = 20;
        });
        b.Type("10\r50\r0\r");
      },
      [](Game& game) { PortCommand(game); });
}
BENCHMARK(BM_PortCommand)->Apply(Players);

// The log-on of the pilot, who has played today already.
void BM_LogOn(benchmark::State& state) {
  CountCalls(
      state,
      [](Bench& b) {
        AtHome(b);
        b.game->sessionLock.reset();
        b.game->player = 0;
      },
      [](Game& game) { LogOn(game); });
}
BENCHMARK(BM_LogOn)->Apply(Players);

// The pilot's first log-on of the day: the day's turns, the day's sales and
// the lottery offer (declined) as well. The clock stands still and the
// draws start from one seed, so that every log-on announces the same sales
// (more of them would fill the page and bring the paging prompt).
void BM_FirstLogOnOfDay(benchmark::State& state) {
  const ClockReading now = ReadClock();
  SetTestClock([now] { return now; });
  CountCalls(
      state,
      [](Bench& b) {
        const int yesterday = b.game->today - 1;
        b.game->data.UpdatePlayer(kPilot, [yesterday](PlayerRecord& r) {
          r.Sector = kHome;
          r.LastDayOn = static_cast<std::int16_t>(yesterday);
        });
        b.game->sessionLock.reset();
        b.game->player = 0;
        b.game->onToday = false;
        SeedRandom(kSalesSeed);
        b.Type("N\r");
      },
      [](Game& game) { LogOn(game); });
  SetTestClock({});
}
BENCHMARK(BM_FirstLogOnOfDay)->Apply(Players);

// The ranking at every exit and the top-ten file it rewrites; the ranks are
// those of the run before (the second exit of a quiet day), so no link is
// written again.
void BM_ExitRanking(benchmark::State& state) {
  CountCalls(
      state,
      [](Bench& b) {
        if (!b.ranked) WriteTopTen(*b.game);
        b.ranked = true;
        b.Drain();
      },
      [](Game& game) { WriteTopTen(game); });
}
BENCHMARK(BM_ExitRanking)->Apply(Players);

// A caller idle at a prompt until the keyboard time-out (three seconds):
// the wake-ups (waits in poll or sleeps) per second.
void BM_IdleCaller(benchmark::State& state) {
  Bench bench(250, false);
  bench.session.clock.keyboardTimeout = "0.05";
  long wakeUps = 0;
  for (auto _ : state) {
    calls = {};
    try {
      InputLine(bench.session, "Command? ");
    } catch (const DoorExit&) {
    }
    wakeUps += calls.waits;
  }
  state.counters["wake_ups_per_s"] = static_cast<double>(wakeUps) / (3.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_IdleCaller)->Iterations(1)->Unit(benchmark::kSecond);

// --- 250 against 31,346 players in one run ---

// D, M and the log-on at one player count, in network mode: bytes read
// from the game's files, looks at the line, and D's median time.
struct Figures {
  double displayBytes = 0, moveBytes = 0, logOnBytes = 0, displayPolls = 0, displayMedianMs = 0;
  double firstQuitCalls = 0;  // every counted system call of the exit's ranking after the daily run
};

long AllCalls(const Calls& c) {
  return c.reads + c.writes + c.fileReads + c.fileWrites + c.locks + c.polls + c.appends;
}

// Every slot's rank as the daily run leaves it for the game's first exit:
// values of another formula, so that the exit writes every link again.
void RankedByTheDailyRun(Bench& b) {
  b.game->data.UpdatePlayerRun(2, b.game->data.Map().PlayerCount(), [](int p, DataRecord& r) {
    r.SetLong(PlayerRecord::kRankValueLongSlot, p);
    r.SetInt(PlayerRecord::kRankNextSlot, 0);
  });
}

Figures Measure(int players) {
  constexpr int kRounds = 201;
  Bench b(players, true);
  Figures f;
  std::vector<double> times;
  for (int i = 0; i < kRounds; ++i) {
    AtHome(b);
    b.session.flow.lineCount = 0;
    calls = {};
    const auto start = std::chrono::steady_clock::now();
    DisplayCommand(*b.game);
    door_internal::FlushLine(b.session);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    f.displayBytes += static_cast<double>(calls.bytesRead) / kRounds;
    f.displayPolls += static_cast<double>(calls.zeroPolls) / kRounds;
    b.Drain();
  }
  f.displayMedianMs = Median(times);
  for (int i = 0; i < kRounds; ++i) {
    AtHome(b);
    b.Type(std::to_string(kHome + 1) + "\r");
    b.session.flow.lineCount = 0;
    calls = {};
    MoveCommand(*b.game);
    door_internal::FlushLine(b.session);
    f.moveBytes += static_cast<double>(calls.bytesRead) / kRounds;
    b.Drain();
  }
  for (int i = 0; i < kRounds; ++i) {
    AtHome(b);
    b.game->sessionLock.reset();
    b.game->player = 0;
    b.session.flow.lineCount = 0;
    calls = {};
    LogOn(*b.game);
    door_internal::FlushLine(b.session);
    f.logOnBytes += static_cast<double>(calls.bytesRead) / kRounds;
    b.Drain();
  }
  constexpr int kQuits = 5;
  for (int i = 0; i < kQuits; ++i) {
    RankedByTheDailyRun(b);
    b.session.flow.lineCount = 0;
    calls = {};
    WriteTopTen(*b.game);
    door_internal::FlushLine(b.session);
    f.firstQuitCalls += static_cast<double>(AllCalls(calls)) / kQuits;
    b.Drain();
  }
  return f;
}

// Goals: bytes read per D, M and log-on at most 1.5 times those at 250
// players; D's median time at most 1.3 times; at most 2 looks at the line
// per screen; the first exit of the day (every link written again) at most
// 10 times the system calls.
void BM_PlayerCountRatios(benchmark::State& state) {
  for (auto _ : state) {
    const Figures few = Measure(250);
    const Figures many = Measure(31346);
    ReportAtBothSizes(state, "d_bytes", few.displayBytes, many.displayBytes);
    ReportAtBothSizes(state, "m_bytes", few.moveBytes, many.moveBytes);
    ReportAtBothSizes(state, "logon_bytes", few.logOnBytes, many.logOnBytes);
    ReportAtBothSizes(state, "d_polls", few.displayPolls, many.displayPolls);
    ReportAtBothSizes(state, "d_median_ms", few.displayMedianMs, many.displayMedianMs);
    ReportAtBothSizes(state, "first_quit_calls", few.firstQuitCalls, many.firstQuitCalls);
  }
}
BENCHMARK(BM_PlayerCountRatios)->Iterations(1)->Unit(benchmark::kSecond);

// One of the callers beside the mover: its own node on the same files,
// redisplaying D back to back until `stop` is closed. It writes a byte to
// `ready` once its first display is on the line, and at its end the number
// of read locks it took on the mover's record to `tally`.
[[noreturn]] void DisplayAgainAndAgain(const std::string& directory, int pilot, int ready, int stop, int tally) {
  watchedOffset = static_cast<long long>(kPilot - 1) * kDataRecordLength;
  watchedReadLocks = 0;
  int pair[2];
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
  DoorSession session;
  InitDoorSession(session, DoorProgram::kGame);
  session.run.line = MakeStreamLine(pair[0]);
  session.run.line->Activate();
  session.clock.sessionDeadline = kNoDeadline;
  session.run.gameDirectory = directory;
  Game game(session);
  FileOptions files;
  files.directory = directory;
  files.network = true;
  game.files = files;
  game.config.network = 1;
  game.data = GameData::Open(files);
  game.general = game.data.GetGeneral();
  game.warps = LoadWarpTable(game.data);
  game.player = pilot;
  char sink[65536];
  for (bool first = true;; first = false) {
    pollfd p{stop, POLLIN, 0};
    if (__real_poll(&p, 1, 0) > 0) break;
    session.flow.lineCount = 0;
    DisplayCommand(game);
    door_internal::FlushLine(session);
    while (::recv(pair[1], sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
    if (first && ::write(ready, "r", 1) != 1) break;
  }
  const long locks = watchedReadLocks;
  if (::write(tally, &locks, sizeof locks) != static_cast<ssize_t>(sizeof locks)) _exit(1);
  _exit(0);
}

// The processors this process may run on.
std::vector<int> OwnCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  }
  return cpus;
}

void RunOn(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int c : cpus) CPU_SET(c, &set);
  ::sched_setaffinity(0, sizeof set, &set);
}

struct MoveTimes {
  double medianMs = 0, worstMs = 0;
  std::vector<double> roundWorstMs;  // the worst move of each round
  double medianOfRoundWorstMs = 0;
  // Moves over the 2 ms floor: those that gave up the processor (waited for
  // a lock or the disk) and those the scheduler took it from.
  int slow = 0, slowWaited = 0, slowPreempted = 0;
  long displayLocksOfMover = 0;  // read locks the displays took on the mover's record
  bool allDisplaying = true;     // false: a display node never showed its first screen
};

constexpr double kFloorMs = 2;

// The pilot moves back and forth between two sectors while 40 other nodes
// redisplay D in the sector it leaves and enters; kRounds rounds of kMoves
// moves once every node shows its first display. With `ownCpu` the mover
// runs on a processor of its own and the displays on the others, which
// leaves in its times what the files and their locks cost it, without the
// waits for a processor that 41 busy processes on fewer cores bring.
MoveTimes MoverBesideDisplays(int players, bool ownCpu = false) {
  constexpr int kDisplayers = 40;
  constexpr int kRounds = 7;
  constexpr int kMoves = 400;
  Bench b(players, true);
  // Cloaked, so that their screens hold the few other ships; every D still
  // reads the records of all of them.
  for (int p = kPilot + 1; p <= kPilot + kDisplayers; ++p) {
    b.game->data.UpdatePlayer(p, [](PlayerRecord& r) {
      r.Sector = kHome;
      r.Cloaked = 1;
    });
  }
  const std::vector<int> cpus = OwnCpus();
  if (ownCpu && cpus.size() < 2) return {};
  int stop[2], ready[2], tally[2];
  if (::pipe(stop) != 0) return {};
  if (::pipe(ready) != 0) return {};
  if (::pipe(tally) != 0) return {};
  std::vector<pid_t> nodes;
  for (int k = 1; k <= kDisplayers; ++k) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(stop[1]);
      ::close(ready[0]);
      ::close(tally[0]);
      if (ownCpu) RunOn({cpus.begin() + 1, cpus.end()});
      try {
        DisplayAgainAndAgain(b.dir.path(), kPilot + k, ready[1], stop[0], tally[1]);
      } catch (...) {
        _exit(2);
      }
    }
    nodes.push_back(pid);
  }
  ::close(stop[0]);
  ::close(ready[1]);
  ::close(tally[1]);
  if (ownCpu) RunOn({cpus.front()});
  // A node that fails ends without its byte: waited for a minute at most.
  MoveTimes t;
  char byte;
  for (int up = 0; up < kDisplayers && t.allDisplaying; ++up) {
    pollfd p{ready[0], POLLIN, 0};
    t.allDisplaying = __real_poll(&p, 1, 60000) == 1 && ::read(ready[0], &byte, 1) == 1;
  }
  std::vector<double> times;
  for (int round = 0; round < kRounds && t.allDisplaying; ++round) {
    double worst = 0;
    for (int i = 0; i < kMoves; ++i) {
      const int here = b.game->data.GetPlayer(kPilot).Sector;
      // A worm hole may throw the ship elsewhere: back home, untimed.
      if (here != kHome && here != kHome + 1) AtHome(b);
      const int to = b.game->data.GetPlayer(kPilot).Sector == kHome ? kHome + 1 : kHome;
      b.Type(std::to_string(to) + "\r");
      b.session.flow.lineCount = 0;
      rusage before{}, after{};
      ::getrusage(RUSAGE_THREAD, &before);
      const auto start = std::chrono::steady_clock::now();
      MoveCommand(*b.game);
      door_internal::FlushLine(b.session);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      ::getrusage(RUSAGE_THREAD, &after);
      times.push_back(ms);
      worst = std::max(worst, ms);
      if (ms > kFloorMs) {
        ++t.slow;
        if (after.ru_nvcsw > before.ru_nvcsw) ++t.slowWaited;
        if (after.ru_nivcsw > before.ru_nivcsw) ++t.slowPreempted;
      }
      b.Drain();
    }
    t.roundWorstMs.push_back(worst);
  }
  ::close(stop[1]);
  for (long locks = 0; ::read(tally[0], &locks, sizeof locks) == static_cast<ssize_t>(sizeof locks);) {
    t.displayLocksOfMover += locks;
  }
  for (const pid_t pid : nodes) ::waitpid(pid, nullptr, 0);
  ::close(ready[0]);
  ::close(tally[0]);
  if (ownCpu) RunOn(cpus);
  if (times.empty()) return t;
  t.medianMs = Median(times);
  t.worstMs = *std::max_element(times.begin(), times.end());
  t.medianOfRoundWorstMs = Median(t.roundWorstMs);
  return t;
}

std::string RoundsText(const MoveTimes& t) {
  std::string text;
  char one[32];
  for (const double ms : t.roundWorstMs) {
    std::snprintf(one, sizeof one, "%s%.2f", text.empty() ? "" : " ", ms);
    text += one;
  }
  return text;
}

// Goals at 31,346 slots: the worst move at most 10 times the median (the
// median counted as at least 2 ms), under 0.5 s, the median at most 25 ms.
// Each round's worst move is in the label; worst_over_median compares the
// worst of all rounds, round_worst_over_median the median of the rounds'
// worst. slow counts the moves over 2 ms; slow_waited those that waited for
// a lock or the disk (gave up the processor), slow_preempted those that had
// the processor taken from them; display_locks_of_mover the read locks the
// 40 displays took on the mover's record, each a wait for its next write.
void BM_MoverBesideFortyDisplays(benchmark::State& state) {
  for (auto _ : state) {
    const MoveTimes few = MoverBesideDisplays(250);
    const MoveTimes many = MoverBesideDisplays(31346);
    if (!few.allDisplaying || !many.allDisplaying) {
      state.SkipWithError("a display node did not start");
      return;
    }
    ReportAtBothSizes(state, "move_median_ms", few.medianMs, many.medianMs);
    ReportAtBothSizes(state, "move_worst_ms", few.worstMs, many.worstMs);
    ReportAtBothSizes(state, "round_worst_median_ms", few.medianOfRoundWorstMs, many.medianOfRoundWorstMs);
    state.counters["worst_over_median_31346"] = many.worstMs / std::max(kFloorMs, many.medianMs);
    state.counters["round_worst_over_median_31346"] = many.medianOfRoundWorstMs / std::max(kFloorMs, many.medianMs);
    state.counters["slow_31346"] = many.slow;
    state.counters["slow_waited_31346"] = many.slowWaited;
    state.counters["slow_preempted_31346"] = many.slowPreempted;
    state.counters["display_locks_of_mover_31346"] = static_cast<double>(many.displayLocksOfMover);
    state.SetLabel("rounds' worst ms, 250: " + RoundsText(few) + "; 31346: " + RoundsText(many));
  }
}
BENCHMARK(BM_MoverBesideFortyDisplays)->Iterations(1)->Unit(benchmark::kSecond);

// The same at 31,346 slots with the mover on a processor of its own.
void BM_MoverBesideFortyDisplaysOnItsOwnCpu(benchmark::State& state) {
  for (auto _ : state) {
    if (OwnCpus().size() < 2) {
      state.SkipWithError("needs two processors");
      return;
    }
    const MoveTimes many = MoverBesideDisplays(31346, true);
    if (!many.allDisplaying) {
      state.SkipWithError("a display node did not start");
      return;
    }
    state.counters["move_median_ms_31346"] = many.medianMs;
    state.counters["move_worst_ms_31346"] = many.worstMs;
    state.counters["round_worst_median_ms_31346"] = many.medianOfRoundWorstMs;
    state.counters["slow_31346"] = many.slow;
    state.counters["slow_waited_31346"] = many.slowWaited;
    state.counters["slow_preempted_31346"] = many.slowPreempted;
    state.counters["display_locks_of_mover_31346"] = static_cast<double>(many.displayLocksOfMover);
    state.SetLabel("rounds' worst ms: " + RoundsText(many));
  }
}
BENCHMARK(BM_MoverBesideFortyDisplaysOnItsOwnCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace starlane
