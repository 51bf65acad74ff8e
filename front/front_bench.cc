// The hosting's figures, on the real SLFRONT listening server: how soon a
// caller is answered while N hostile connections sit silent, and the memory
// each waiting connection costs the server.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "front/listening_front.h"

namespace starlane {
namespace {

using Clock = std::chrono::steady_clock;

// N silent connections, each from an address of its own; then a caller's
// wait for "Your name: ".
void BM_CallerAnsweredWhileSilentConnectionsWait(benchmark::State& state) {
  HostedGame game;
  const auto silent = static_cast<int>(state.range(0));
  ListeningFront server(game, {"/LOGON=300", "/WAITING=10000"});
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < silent; ++i) {
    held.push_back(std::make_unique<RawClient>("127.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250),
                                               server.TelnetPort()));
  }
  double worst = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    RawClient caller("127.0.0.2", server.TelnetPort());
    if (!caller.See("Your name: ")) {
      state.SkipWithError("the caller was not answered");
      return;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["worst_ms"] = worst * 1000;
  state.counters["silent"] = silent;
}
BENCHMARK(BM_CallerAnsweredWhileSilentConnectionsWait)
    ->Arg(0)
    ->Arg(20)
    ->Arg(200)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The server's resident memory for N connections waiting at the name prompt,
// per connection.
void BM_MemoryPerWaitingConnection(benchmark::State& state) {
  HostedGame game;
  const auto count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ListeningFront server(game, {"/LOGON=300", "/WAITING=10000"}, true);
    {
      RawClient warm("127.0.0.2", server.TelnetPort());
      warm.See("Your name: ");
    }
    const long before = server.RssKiB();
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < count; ++i) {
      held.push_back(std::make_unique<RawClient>("127.2." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250),
                                                 server.TelnetPort()));
      held.back()->See("Your name: ");
    }
    const long after = server.RssKiB();
    state.counters["KiB_per_connection"] = static_cast<double>(after - before) / count;
    state.counters["rss_KiB"] = static_cast<double>(after);
  }
}
BENCHMARK(BM_MemoryPerWaitingConnection)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace starlane
