// The live galaxy picture drawn while a caller moves: a galaxy made by the
// real SLRI in network mode, 250 players with fighters in sectors, and a
// mover whose every move is the game's locked work of a move (its player
// record updated, the new sector and the players' locations read). The
// worst move alone and the worst move while another file description
// reads and draws the picture over and over ("worst_move_us"); the drawing
// holds no lock while Graphviz works, so the two should stay close.
// A whole picture, read and drawn, is timed as well.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gamedb/random.h"
#include "picture/galaxy_picture.h"
#include "testing/play_testing.h"

namespace starlane {
namespace {

constexpr int kPlayers = 250;

testing::GameDirectory& Galaxy() {
  static testing::GameDirectory* game = [] {
    auto* g = new testing::GameDirectory(testing::GalaxyOptions{kPlayers, false, true, true});
    GameData data = g->Data();
    SeedRandom(11);
    for (int p = 2; p <= kPlayers + 1; ++p) {
      g->AddPlayer(p, "Player " + std::to_string(p), g->Today());
      data.UpdatePlayer(p, [&](PlayerRecord& r) { r.Team = static_cast<std::int16_t>(p % 5 == 0 ? p % 7 + 1 : 0); });
      for (int k = 0; k < 3; ++k) {
        data.UpdateSector(RandomNumber(993) + 7, [&](SectorRecord& s) {
          s.Fighters = static_cast<std::int16_t>(RandomNumber(900));
          s.FighterOwner = static_cast<std::int16_t>(p);
        });
      }
    }
    return g;
  }();
  return *game;
}

void Move(GameData& data, int player, int step) {
  const int sector = step % 990 + 8;
  data.UpdatePlayer(player, [&](PlayerRecord& r) {
    r.LastSector = r.Sector;
    r.Sector = static_cast<std::int16_t>(sector);
  });
  benchmark::DoNotOptimize(data.GetSector(sector));
  benchmark::DoNotOptimize(data.GetPlayers());
}

void RunMoves(benchmark::State& state, bool drawing) {
  testing::GameDirectory& game = Galaxy();
  std::atomic<bool> stop = false;
  std::atomic<long> pictures = 0;
  std::thread painter;
  if (drawing) {
    painter = std::thread([&] {
      const GameData data = game.Data();
      while (!stop) {
        benchmark::DoNotOptimize(DrawGalaxySvg(ReadGalaxyPicture(game.Files(), data, true)));
        ++pictures;
      }
    });
  }
  GameData data = game.Data();
  double worst = 0;
  int step = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Move(data, 2 + step % kPlayers, step);
    ++step;
    worst =
        std::max(worst, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  stop = true;
  if (painter.joinable()) painter.join();
  state.counters["worst_move_us"] = worst;
  state.counters["pictures"] = static_cast<double>(pictures);
}

void BM_MoveAlone(benchmark::State& state) { RunMoves(state, false); }
void BM_MoveWhileThePictureIsDrawn(benchmark::State& state) { RunMoves(state, true); }
BENCHMARK(BM_MoveAlone)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_MoveWhileThePictureIsDrawn)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_LivePicture(benchmark::State& state) {
  testing::GameDirectory& game = Galaxy();
  const GameData data = game.Data();
  for (auto _ : state) benchmark::DoNotOptimize(DrawGalaxySvg(ReadGalaxyPicture(game.Files(), data, true)));
}
BENCHMARK(BM_LivePicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace starlane
