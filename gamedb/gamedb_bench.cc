#include <benchmark/benchmark.h>

#include "gamedb/game_data.h"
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

}  // namespace
}  // namespace starlane
