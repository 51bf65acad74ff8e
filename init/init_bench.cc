// Speed of a whole SLRI run, in process, with the answers on a string stream.
// A normal run is dominated by the editor password's hash; the
// non-destructive run does all the rest of the work: placement, the map, the
// scan and every record.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "gamedb/testing.h"
#include "init/console.h"
#include "init/initializer.h"
#include "init/placement.h"

namespace starlane {
namespace {

namespace fs = std::filesystem;
const std::string kData = STARLANE_DATA_DIR;
const char* kNormalAnswers = "y\nsecret\n10\nSL2RANK.DAT\n5\nN\n30\n0\nMESSAGES\nN\nN\nN\n";

int RunWith(const testing::TempDir& dir, const std::string& answers, bool nonDestructive) {
  std::istringstream in(answers);
  std::ostringstream out;
  Console console(in, out, false, false, false);
  InitOptions options;
  options.files = dir.Options();
  options.nonDestructive = nonDestructive;
  return RunInitializer(console, options);
}

void InstallData(const testing::TempDir& dir) {
  for (const char* name : {"TEMPLATE.SL2", "PORTINIT.SL2"}) {
    fs::copy_file(kData + "/" + name, dir.File(name), fs::copy_options::overwrite_existing);
  }
}

void BM_NormalRun(benchmark::State& state) {
  testing::TempDir dir;
  InstallData(dir);
  for (auto _ : state) {
    if (RunWith(dir, kNormalAnswers, false) != 0) state.SkipWithError("the run failed");
  }
}
BENCHMARK(BM_NormalRun)->Unit(benchmark::kMillisecond);

void BM_NonDestructiveRun(benchmark::State& state) {
  testing::TempDir dir;
  InstallData(dir);
  if (RunWith(dir, kNormalAnswers, false) != 0) state.SkipWithError("the first run failed");
  fs::copy_file(dir.File("SLDATA.DAT"), dir.File("SLDATA.OLD"));
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(dir.File("SLDATA.BAK"));
    fs::copy_file(dir.File("SLDATA.OLD"), dir.File("SLDATA.DAT"), fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    if (RunWith(dir, "y\n", true) != 0) state.SkipWithError("the run failed");
  }
}
BENCHMARK(BM_NonDestructiveRun)->Unit(benchmark::kMillisecond);

void BM_PlaceSectors(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PlaceSectors());
}
BENCHMARK(BM_PlaceSectors)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace starlane
