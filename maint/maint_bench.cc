// The daily run on a full galaxy in network mode (1000 sectors on a hex
// grid, 250 players, 100 planets with factories, 20 Cabal groups, pirate
// piles and guarded sectors), beside one locked read-modify-write pass over
// every record of the same file, timed in the same run. Goal: the run takes
// at most ten such passes ("passes" counter).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "gamedb/messages.h"
#include "gamedb/name_index.h"
#include "gamedb/random.h"
#include "gamedb/teams.h"
#include "gamedb/testing.h"
#include "maint/maintenance.h"

namespace starlane {
namespace {

namespace fs = std::filesystem;
// Player records are numbered from 2, so these occupy 2 to 251.
constexpr int kPlayers = 250;
constexpr int kColumns = 40, kRows = 25;

// Sectors are numbered row by row from 1, and a neighbour beyond the edge leaves its warp slot
// untouched. Sector 1 at (0, 0) gets Warp(1) = 2 and Warp(6) = 41. Directions d and d + 3 are
// opposites, which makes each link two-way.
void DrawGrid(GameData& data) {
  const int dx[6] = {1, 1, 0, -1, -1, 0}, dy[6] = {0, -1, -1, 0, 1, 1};
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      const int s = y * kColumns + x + 1;
      data.UpdateSector(s, [&](SectorRecord& r) {
        for (int d = 0; d < 6; ++d) {
          const int nx = x + dx[d], ny = y + dy[d];
          if (nx < 0 || nx >= kColumns || ny < 0 || ny >= kRows) continue;
          r.Warp(d + 1) = static_cast<std::int16_t>(ny * kColumns + nx + 1);
        }
      });
    }
  }
}

void Populate(GameData& data, int today, int players, bool halfInactive) {
  SeedRandom(7);
  data.UpdateGeneral([&](GeneralRecord& g) {
    g.StartYear = 26;
    g.MaxInactiveDays = 21;
    g.NewsKeepDays = 7;
    g.NewsDeleteDay = static_cast<std::int16_t>(today + 5);
    g.CabalRegeneration = 1000;
    g.CabalStrength = 3;
    g.CabalHQ = 980;
    g.CabalSecondary = 960;
    for (int i = 1; i <= 6; ++i) g.CabalBase(i) = static_cast<std::int16_t>(940 + i);
    g.CabalWanderers = 6;
    g.CabalAttackers = 12;
  });
  data.UpdateSector(980, [](SectorRecord& s) {
    s.Fighters = 4000;
    s.FighterOwner = kCabal;
  });
  data.UpdateCabalGroup(1, [](CabalGroup& g) { g.Location = 980; });
  for (int p = 2; p <= players + 1; ++p) {
    data.UpdatePlayer(p, [&](PlayerRecord& r) {
      r.Name = "Player " + std::to_string(p);
      r.NameLength = static_cast<std::int16_t>(r.Name.size());
      // Every second player beyond the inactivity limit, when asked.
      const int away = halfInactive && p % 2 == 1 ? 30 : RandomBetween(0, 10);
      r.LastDayOn = static_cast<std::int16_t>(today - away);
      r.Sector = static_cast<std::int16_t>(RandomBetween(8, 1000));
      r.Fighters = static_cast<std::int16_t>(RandomBetween(0, 3000));
      r.Holds = 30;
      r.Credits = RandomBetween(0, 200000);
      r.BankCredits = RandomBetween(0, 2'000'000);
      // One ship in ten was destroyed by the player in the next slot.
      if (p % 10 == 0) r.KilledBy = static_cast<std::int16_t>(p + 1);
    });
  }
  for (int n = 1; n <= 100; ++n) {
    const int sector = 8 + n * 9;
    data.UpdatePlanet(n, [&](PlanetRecord& planet) {
      planet.Name = "World " + std::to_string(n);
      planet.Owner = static_cast<std::int16_t>(RandomBetween(2, players + 1));
      planet.Sector = static_cast<std::int16_t>(sector);
      planet.ProdOre = planet.ProdOrganics = planet.ProdEquipment = 5;
      planet.FactoryActive = 1;
      planet.Workers = 100;
      planet.Salaries = 50;
      planet.FactoryCash = 10'000'000;
      planet.FactoryOre = planet.FactoryOrganics = planet.FactoryEquipment = 30000;
    });
    data.UpdateSector(sector, [n](SectorRecord& s) { s.Planet = static_cast<std::int16_t>(n); });
  }
  for (int i = 0; i < 150; ++i) {
    const int sector = RandomBetween(8, 1000);
    const bool pirates = i % 3 == 0;
    data.UpdateSector(sector, [&](SectorRecord& s) {
      if (s.Fighters != 0) return;
      s.Fighters = static_cast<std::int16_t>(RandomBetween(1, 3000));
      s.FighterOwner = static_cast<std::int16_t>(pirates ? kPirates : RandomBetween(2, players + 1));
    });
  }
}

// A galaxy of `players`, made in `dir`.
void MakeGalaxy(const std::string& dir, int players, bool halfInactive) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  FileOptions files;
  files.directory = dir;
  files.network = true;
  GameData data = testing::MakeBlankGame(files, players);
  DrawGrid(data);
  Populate(data, DayNumber(ReadClock(), 26), players, halfInactive);
  CreatePlayerMessageFile(files);
  CreateRadioMessageFile(files);
  CreateTeamFile(files);
  // The indexes a game keeps beside its records, as SLRI leaves them.
  data.RebuildLocationIndex();
  RebuildNameIndex(files, data);
}

// The galaxy, made once; each run works on a fresh copy.
const std::string& Template() {
  static const testing::TempDir holder;
  static const std::string directory = [] {
    const std::string dir = holder.path() + "/template";
    MakeGalaxy(dir, kPlayers, false);
    return dir;
  }();
  return directory;
}

FileOptions FreshCopy(const testing::TempDir& dir, const std::string& from = Template()) {
  for (const auto& entry : fs::directory_iterator(from)) {
    fs::copy_file(entry.path(), fs::path(dir.path()) / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
  return dir.Options(true);
}

// Uses the steady clock, so that setting the system time does not distort a measurement.
double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time (user and system) that `work` takes: on a busy
// machine it leaves out the waits for a processor.
double CpuSecondsOf(const std::function<void()>& work) {
  const auto now = [] {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  const double start = now();
  work();
  return now() - start;
}

// One locked read-modify-write of every record of the file.
void LockedPass(GameData& data) {
  // The change is empty, so the records keep their contents and the pass can precede the run on
  // the same files.
  for (int n = 1; n <= data.Map().lastPlanetRecord; ++n) data.UpdateRecord(n, [](DataRecord&) {});
}

// The locked pass is timed by hand while the benchmark's clock is paused, so it counts in the
// ratio but not in the reported time. Runs totalling 0.6 s beside passes totalling 0.1 s give a
// counter of 6.
void BM_DailyRun(benchmark::State& state) {
  double runs = 0, passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Declared before m and journal, so it is destroyed after them.
    testing::TempDir dir;
    Maintenance m;
    // Each iteration needs its own copy: the run stamps the day, and a second one on the same
    // files would return kAlreadyDone at once.
    m.files = FreshCopy(dir);
    m.config.network = 1;
    m.data = GameData::Open(m.files);
    m.today = DayNumber(ReadClock(), m.data.GetGeneral().StartYear);
    Journal journal(m.files);
    m.journal = &journal;
    passes += SecondsOf([&] { LockedPass(m.data); });
    state.ResumeTiming();
    runs += SecondsOf([&] { RunDailyMaintenance(m); });
  }
  state.counters["passes"] = passes > 0 ? runs / passes : 0;  // the run's time in locked passes
}
BENCHMARK(BM_DailyRun)->Unit(benchmark::kMillisecond);

// One copy serves all iterations, because a pass leaves the records as they were.
void BM_LockedPassOverEveryRecord(benchmark::State& state) {
  testing::TempDir dir;
  GameData data = GameData::Open(FreshCopy(dir));
  for (auto _ : state) LockedPass(data);
}
BENCHMARK(BM_LockedPassOverEveryRecord)->Unit(benchmark::kMillisecond);

// The run with every second player inactive (so deleted) at 5,000 and
// 10,000 players, in locked passes over the same file (the median of five
// runs). Goal: at most ten
// at each count, and exactly the inactive deleted, with nothing of theirs
// left in a sector or a killer's field (else the benchmark reports an error).
void BM_DailyRunHalfInactive(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  const testing::TempDir holder;
  const std::string galaxy = holder.path() + "/galaxy";
  MakeGalaxy(galaxy, players, true);
  // Each run beside its own pass; the median of the runs' ratios, which a
  // busy machine moves least.
  std::vector<double> ratios, cpuRatios;
  int deleted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    testing::TempDir dir;
    Maintenance m;
    m.files = FreshCopy(dir, galaxy);
    m.config.network = 1;
    m.data = GameData::Open(m.files);
    m.today = DayNumber(ReadClock(), m.data.GetGeneral().StartYear);
    Journal journal(m.files);
    m.journal = &journal;
    double pass = 0, run = 0;
    const double passCpu = CpuSecondsOf([&] { pass = SecondsOf([&] { LockedPass(m.data); }); });
    state.ResumeTiming();
    const double runCpu = CpuSecondsOf([&] { run = SecondsOf([&] { RunDailyMaintenance(m); }); });
    state.PauseTiming();
    ratios.push_back(pass > 0 ? run / pass : 0);
    cpuRatios.push_back(passCpu > 0 ? runCpu / passCpu : 0);
    deleted = 0;
    const std::vector<PlayerRecord> after = m.data.GetPlayers();
    const auto inactive = [](int p) { return p % 2 == 1; };  // as Populate made them
    for (int p = 2; p <= players + 1; ++p) {
      const PlayerRecord& r = after[static_cast<std::size_t>(p)];
      deleted += r.InUse() ? 0 : 1;
      if (r.InUse() == inactive(p)) state.SkipWithError(("slot " + std::to_string(p) + " deleted wrongly").c_str());
      if (r.KilledBy > 0 && inactive(r.KilledBy)) state.SkipWithError("a ship killed by a deleted player");
    }
    for (const SectorRecord& sector : m.data.GetSectors()) {
      if (sector.FighterOwner > 1 && inactive(sector.FighterOwner)) state.SkipWithError("a sector of a deleted player");
    }
    state.ResumeTiming();
  }
  for (auto* r : {&ratios, &cpuRatios}) std::sort(r->begin(), r->end());
  state.counters["passes"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  state.counters["cpu_passes"] = cpuRatios.empty() ? 0 : cpuRatios[cpuRatios.size() / 2];
  state.counters["free_slots_after"] = deleted;  // the inactive half of the slots
}
BENCHMARK(BM_DailyRunHalfInactive)->Arg(5000)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace starlane
