// The idle loop's processor time: a session waits at a prompt on a real
// socket for about three seconds, until its keyboard time-out ends it. The
// counters give the CPU time used as a share of the wall time; waiting in
// poll should cost next to nothing.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

#include "door/door.h"

namespace starlane {
namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_IdleInputLine(benchmark::State& state) {
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
      state.SkipWithError("socketpair");
      return;
    }
    DoorSession session;
    InitDoorSession(session, DoorProgram::kGame);
    session.run.line = MakeStreamLine(pair[0]);
    session.run.line->Activate();
    session.clock.sessionDeadline = kNoDeadline;
    session.clock.keyboardTimeout = "0.05";  // three seconds
    session.caller.directExit = true;
    session.caller.localOption = false;
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    try {
      InputLine(session, "Command? ");
    } catch (const DoorExit&) {
    }
    cpu += CpuSeconds() - cpuStart;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    session.run.line.reset();
    ::close(pair[0]);
    ::close(pair[1]);
  }
  state.counters["wall_s"] = wall;
  state.counters["cpu_ms"] = cpu * 1000;
  state.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
}
BENCHMARK(BM_IdleInputLine)->Iterations(1)->Unit(benchmark::kSecond);

// Output of a listing line to the caller: colour, counting and the send.
void BM_SendLine(benchmark::State& state) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
    state.SkipWithError("socketpair");
    return;
  }
  DoorSession session;
  InitDoorSession(session, DoorProgram::kGame);
  session.run.line = MakeStreamLine(pair[0]);
  session.run.line->Activate();
  session.terminal.ansi = true;
  char sink[4096];
  for (auto _ : state) {
    session.flow.lineCount = 0;
    SendLine(session, "Sector  123  Port  45  Fighters  1000", 3);
    while (::recv(pair[1], sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
  }
  session.run.line.reset();
  ::close(pair[0]);
  ::close(pair[1]);
}
BENCHMARK(BM_SendLine);

}  // namespace
}  // namespace starlane
