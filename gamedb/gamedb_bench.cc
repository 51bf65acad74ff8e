#include <benchmark/benchmark.h>

#include "gamedb/game_data.h"
#include "gamedb/rankings.h"
#include "gamedb/route.h"
#include "gamedb/testing.h"

namespace starlane {
namespace {

void BM_GetRecord(benchmark::State& state) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(state.range(0) != 0), 10);
  for (auto _ : state) benchmark::DoNotOptimize(data.GetPlayer(5));
}
BENCHMARK(BM_GetRecord)->Arg(0)->Arg(1);

void BM_PutRecord(benchmark::State& state) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(state.range(0) != 0), 10);
  PlayerRecord p = data.GetPlayer(5);
  for (auto _ : state) data.PutPlayer(5, p);
}
BENCHMARK(BM_PutRecord)->Arg(0)->Arg(1);

void BM_LockedUpdate(benchmark::State& state) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(true), 10);
  for (auto _ : state) data.UpdatePlayer(5, [](PlayerRecord& r) { r.Credits += 1; });
}
BENCHMARK(BM_LockedUpdate);

// The ranking every exit runs: `range(0)` player slots, all in use, in
// network mode (one locked update per player).
void BM_RankPlayers(benchmark::State& state) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(true), static_cast<int>(state.range(0)));
  for (int p = 2; p <= data.Map().lastPlayerRecord; ++p) {
    data.UpdatePlayer(p, [p](PlayerRecord& r) {
      r.NameLength = 4;
      r.Fighters = static_cast<std::int16_t>(p % 97);
    });
  }
  for (auto _ : state) benchmark::DoNotOptimize(RankPlayers(data, RankFormula::kGame));
}
BENCHMARK(BM_RankPlayers)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// A galaxy-sized graph: 1000 sectors on a 40 x 25 hex grid with six warps
// each, one in seven of them one-way, so a search from a corner to the far
// corner visits nearly every sector.
WarpTable GridGalaxy() {
  constexpr int kColumns = 40, kRows = 25;
  WarpTable warps(kColumns * kRows + 1);
  const int dx[6] = {1, 1, 0, -1, -1, 0}, dy[6] = {0, -1, -1, 0, 1, 1};
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      const int s = y * kColumns + x + 1;
      for (int d = 0; d < 6; ++d) {
        const int nx = x + dx[d], ny = y + dy[d];
        if (nx < 0 || nx >= kColumns || ny < 0 || ny >= kRows || (s + d) % 7 == 3) continue;
        warps[static_cast<std::size_t>(s)][static_cast<std::size_t>(d)] =
            static_cast<std::int16_t>(ny * kColumns + nx + 1);
      }
    }
  }
  return warps;
}

// The shared search with its course and progress calls.
void BM_FindPath(benchmark::State& state) {
  const WarpTable warps = GridGalaxy();
  if (!FindPath(warps, 1, 1000).found) state.SkipWithError("sector 1000 cannot be reached");
  int dots = 0;
  for (auto _ : state) benchmark::DoNotOptimize(FindPath(warps, 1, 1000, [&] { ++dots; }));
  benchmark::DoNotOptimize(dots);
}
BENCHMARK(BM_FindPath);

// The yardstick: a bare breadth-first search over the same array into
// buffers allocated once, with no course built.
void BM_BareBreadthFirst(benchmark::State& state) {
  const WarpTable warps = GridGalaxy();
  std::vector<std::int16_t> cameFrom(warps.size()), queue(warps.size());
  for (auto _ : state) {
    std::fill(cameFrom.begin(), cameFrom.end(), 0);
    std::size_t head = 0, tail = 0;
    queue[tail++] = 1;
    cameFrom[1] = -1;
    while (head < tail && cameFrom[1000] == 0) {
      for (const std::int16_t w : warps[static_cast<std::size_t>(queue[head])]) {
        if (w > 0 && cameFrom[static_cast<std::size_t>(w)] == 0) {
          cameFrom[static_cast<std::size_t>(w)] = queue[head];
          queue[tail++] = w;
        }
      }
      ++head;
    }
    benchmark::DoNotOptimize(cameFrom.data());
  }
}
BENCHMARK(BM_BareBreadthFirst);

}  // namespace
}  // namespace starlane
