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
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <memory>
#include <string>

#include "door/door.h"
#include "door/door_internal.h"
#include "game/commands.h"
#include "gamedb/clock.h"
#include "gamedb/messages.h"
#include "gamedb/names.h"
#include "gamedb/random.h"
#include "gamedb/route.h"
#include "gamedb/teams.h"
#include "gamedb/testing.h"

namespace {

struct Calls {
  long reads = 0, writes = 0, fileReads = 0, fileWrites = 0, locks = 0, polls = 0;
  long appends = 0;  // write() to anything but the caller's line: the news file
  long waits = 0;    // polls that may wait, and sleeps: the wake-ups
};
Calls calls;
int callerLine = -1;  // the game's end of the caller's socket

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
  return __real_pread(fd, buf, n, offset);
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
  if (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_SETLK || cmd == F_SETLKW) ++calls.locks;
  return __real_fcntl(fd, cmd, arg);
}
int __wrap_poll(pollfd* fds, nfds_t n, int timeout) {
  ++calls.polls;
  if (timeout != 0) ++calls.waits;
  return __real_poll(fds, n, timeout);
}
int __wrap_nanosleep(const timespec* t, timespec* left) {
  ++calls.waits;
  return __real_nanosleep(t, left);
}
}

namespace starlane {
namespace {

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
}

// One caller on a socket, logged in as the pilot.
struct Bench {
  Bench(int players, bool network) {
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
    callerLine = pair[0];
    InitDoorSession(session, DoorProgram::kGame);
    session.line = MakeStreamLine(pair[0]);
    session.line->Activate();
    session.sessionDeadline = kNoDeadline;
    session.directExit = 1;
    session.gameDirectory = dir.path();
    session.userFullName = kPilotName;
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
    session.line.reset();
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
    for (ssize_t n; (n = ::recv(pair[1], sink, sizeof sink, MSG_DONTWAIT)) > 0;) shown.append(sink, static_cast<std::size_t>(n));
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
    bench.session.lineCount = 0;
    calls = {};
    try {
      command(*bench.game);
    } catch (const DoorExit&) {
      door_internal::FlushLine(bench.session);
      const std::string shown = bench.Shown();
      state.SkipWithError(("the command ended the run: " + shown.substr(shown.size() > 300 ? shown.size() - 300 : 0)).c_str());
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
  bench.session.keyboardTimeout = "0.05";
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

}  // namespace
}  // namespace starlane
