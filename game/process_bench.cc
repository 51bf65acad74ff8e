// The real SL2 on a galaxy of 250 and of 31,346 players (every slot in use,
// network mode), measured in one run: its start to the first prompt against
// a bare C++ program's (bare_prompt), the memory of callers idle at the main
// prompt (proportional set size, each caller's share of the pages it holds
// with others), and the peak memory of a whole visit, its quit's ranking
// included.
//
// Goals: the start at most 1.5 times that at 250 players; at most 1 MB per
// caller at 31,346 players; a visit's peak at most 1.5 times that at 250.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gamedb/name_index.h"
#include "gamedb/players.h"
#include "testing/bench_figures.h"
#include "testing/play_testing.h"

namespace starlane {
namespace {

using starlane::testing::Median;
using starlane::testing::ReportAtBothSizes;

using testing::GameDirectory;
using testing::Visit;

constexpr const char* kFirstPrompt = "Please input FIRST name? ";

// A galaxy made by SLRI with every slot in use, the ships spread over
// sectors 1 to 400, all of them on today.
std::unique_ptr<GameDirectory> FullGalaxy(int players) {
  testing::GalaxyOptions options;
  options.players = players;
  options.network = true;
  auto game = std::make_unique<GameDirectory>(options);
  GameData data = game->Data();
  const GeneralRecord general = data.GetGeneral();
  const int today = game->Today();
  data.UpdatePlayerRun(2, data.Map().PlayerCount(), [&](int p, DataRecord& raw) {
    PlayerRecord r = PlayerRecord::Decode(raw);
    GiveFreshShip(r, general, today);
    r.Name = "Pilot " + std::to_string(p);
    r.NameLength = static_cast<std::int16_t>(r.Name.size());
    r.Sector = static_cast<std::int16_t>(p % 400 + 1);
    raw = r.Encode();
  });
  // The names went in behind the name index: made again, as SLRI leaves it.
  RebuildNameIndex(game->Files(), data);
  return game;
}

// Milliseconds from the start of `program` to its first prompt.
double StartToPrompt(const GameDirectory& game, const std::string& program) {
  const auto start = std::chrono::steady_clock::now();
  auto run = testing::StartProgram(game, program, 0, {"/L"});
  if (!run->Line().WaitFor(kFirstPrompt)) return -1;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run->Signal(SIGKILL);
  run->WaitExit();
  return ms;
}

// The proportional set size of process `pid`, in kB.
double PssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  double value = 0;
  while (in >> key) {
    if (key == "Pss:") {
      in >> value;
      return value;
    }
  }
  return -1;
}

testing::VisitOptions Pilot(int record) {
  testing::VisitOptions o;
  o.first = "Pilot";
  o.last = std::to_string(record);
  return o;
}

// The mean PSS of `count` callers at the main prompt at once.
double PssPerCaller(const GameDirectory& game, int count) {
  std::vector<std::unique_ptr<Visit>> visits;
  for (int k = 0; k < count; ++k) {
    const int record = 2 + k;
    game.AddPlayer(record, "Pilot " + std::to_string(record), game.Today());
    visits.push_back(std::make_unique<Visit>(game, Pilot(record)));
    if (!visits.back()->See("Main Command")) return -1;
  }
  double total = 0;
  for (const auto& v : visits) total += PssKb(v->Pid());
  for (const auto& v : visits) v->Kill();
  return total / count;
}

// The peak resident memory (kB) of one visit: the log-on, D, and the quit
// with its ranking, in a process of its own so that the peak is this
// visit's alone.
double VisitPeakKb(const GameDirectory& game) {
  int report[2];
  if (::pipe(report) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    double peak = -1;
    {
      game.AddPlayer(2, "Pilot 2", game.Today());
      Visit v(game, Pilot(2));
      if (v.See("Main Command")) {
        v.Type("D");
        v.See("Warps lead to:");
        v.Type("Q");
        if (v.Answer("Are you sure ([Y]/N)? ", "") && v.Exit() == 0) {
          rusage usage{};
          ::getrusage(RUSAGE_CHILDREN, &usage);
          peak = static_cast<double>(usage.ru_maxrss);
        }
      }
    }
    (void)!::write(report[1], &peak, sizeof peak);
    _exit(0);
  }
  ::close(report[1]);
  double peak = -1;
  (void)!::read(report[0], &peak, sizeof peak);
  ::close(report[0]);
  ::waitpid(pid, nullptr, 0);
  return peak;
}

struct Figures {
  double startMs = 0, bareMs = 0, pssKb = 0, peakKb = 0;
};

Figures Measure(int players) {
  constexpr int kStarts = 7;
  constexpr int kCallers = 10;
  const auto game = FullGalaxy(players);
  Figures f;
  std::vector<double> sl2, bare;
  for (int i = 0; i < kStarts; ++i) {
    sl2.push_back(StartToPrompt(*game, "SL2"));
    bare.push_back(StartToPrompt(*game, "bare_prompt"));
  }
  f.startMs = Median(sl2);
  f.bareMs = Median(bare);
  f.pssKb = PssPerCaller(*game, kCallers);
  f.peakKb = VisitPeakKb(*game);
  return f;
}

void BM_ProgramAtPlayerCounts(benchmark::State& state) {
  for (auto _ : state) {
    const Figures few = Measure(250);
    const Figures many = Measure(31346);
    ReportAtBothSizes(state, "start_ms", few.startMs, many.startMs);
    state.counters["start_over_bare_250"] = few.startMs / few.bareMs;
    state.counters["start_over_bare_31346"] = many.startMs / many.bareMs;
    ReportAtBothSizes(state, "pss_kb_per_caller", few.pssKb, many.pssKb);
    ReportAtBothSizes(state, "visit_peak_kb", few.peakKb, many.peakKb);
  }
}
BENCHMARK(BM_ProgramAtPlayerCounts)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace starlane
