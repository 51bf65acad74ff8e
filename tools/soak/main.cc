// soak: plays many nodes of the real SL2 at once on one network-mode galaxy
// made by the real SLRI, then checks the game file against what the callers
// were told.
//
//   soak [--nodes N] [--seconds S | --minutes M] [--seed K] [--maintenance R | --no-maintenance] [--think MS]
//   [--contenders C | --no-contenders] [--keep] [--verbose]
//
// While the callers play, the daily run SLMAINT runs R times (2 unless
// given), as a BBS event would, each time with the last maintenance day set
// back one day so that it runs a whole day again. Its Cabal rests (no
// roaming groups, no regeneration, the secondary force at the headquarters)
// so that the fighters stay accounted for; its pirates sail. The sysop
// works in SLEDIT meanwhile, changing fields of the players (tools/soak/sysop.h).
//
// Exit status 0 when every visit ended well and every invariant holds; the
// game directory of a failed soak is kept for a look.
#include <poll.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "gamedb/clock.h"
#include "gamedb/port_update.h"
#include "gamedb/text.h"
#include "tools/soak/checks.h"
#include "tools/soak/contention.h"
#include "tools/soak/soak.h"
#include "tools/soak/sysop.h"

namespace starlane::soak {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxNodes = 35;  // node characters 1-9 and A-Z
// After the soak's time, callers finish what they do and quit within this.
constexpr auto kGrace = std::chrono::seconds(120);

struct Settings {
  int nodes = 8;
  std::chrono::seconds length{20};
  unsigned seed = 1;
  int maintenanceRuns = 2;
  int think = 250;
  int contenders = 2;
  bool keep = false;
  bool verbose = false;
};

[[noreturn]] void Usage(const std::string& why) {
  std::cerr << "soak: " << why
            << "\nusage: soak [--nodes N] [--seconds S | --minutes M] [--seed K] [--maintenance R | --no-maintenance] "
               "[--think MS] [--contenders C | --no-contenders] [--keep] [--verbose]\n";
  std::exit(2);
}

long long NumberArgument(int argc, char** argv, int& i) {
  if (i + 1 >= argc) Usage(std::string(argv[i]) + " needs a number");
  const auto n = ParseWholeNumber(argv[++i]);
  if (!n || *n < 1 || *n > 100000) Usage(std::string("not a usable number: ") + argv[i]);
  return *n;
}

Settings ParseArguments(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--nodes") {
      s.nodes = static_cast<int>(NumberArgument(argc, argv, i));
      if (s.nodes > kMaxNodes) Usage("at most " + std::to_string(kMaxNodes) + " nodes");
    } else if (a == "--seconds") {
      s.length = std::chrono::seconds(NumberArgument(argc, argv, i));
    } else if (a == "--minutes") {
      s.length = std::chrono::minutes(NumberArgument(argc, argv, i));
    } else if (a == "--seed") {
      s.seed = static_cast<unsigned>(NumberArgument(argc, argv, i));
    } else if (a == "--maintenance") {
      s.maintenanceRuns = static_cast<int>(NumberArgument(argc, argv, i));
    } else if (a == "--no-maintenance") {
      s.maintenanceRuns = 0;
    } else if (a == "--contenders") {
      s.contenders = static_cast<int>(NumberArgument(argc, argv, i));
      if (s.contenders > 8) Usage("at most 8 contenders");
    } else if (a == "--no-contenders") {
      s.contenders = 0;
    } else if (a == "--think") {
      s.think = static_cast<int>(NumberArgument(argc, argv, i));
    } else if (a == "--keep") {
      s.keep = true;
    } else if (a == "--verbose") {
      s.verbose = true;
    } else {
      Usage("unknown argument " + a);
    }
  }
  return s;
}

// A new game directory with the shipped data files and a galaxy from SLRI:
// WildCat drop files (DORINFOn.DEF, one per node), maintenance left to the
// BBS, network mode.
constexpr const char* kEditorPassword = "soak editor password";

std::string MakeGame(int players) {
  // Under the build tree, not the shared /tmp: a clean-up of old soaks there
  // by someone else would pull the game files away from under the callers.
  fs::create_directories(STARLANE_SOAK_PARENT);
  std::string directory = (fs::path(STARLANE_SOAK_PARENT) / "slsoak.XXXXXX").string();
  if (::mkdtemp(directory.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  for (const auto& entry : fs::directory_iterator(STARLANE_DATA_DIR)) {
    fs::copy_file(entry.path(), fs::path(directory) / entry.path().filename());
  }
  const std::vector<std::string> answers = {
      "y", kEditorPassword, std::to_string(players), "SL2RANK.DAT", "5", "N", "60", "3", "DORINFO1.DEF", "Y", "Y"};
  harness::SpawnOptions o;
  o.program = std::string(STARLANE_BIN_DIR) + "/SLRI";
  o.directory = directory;
  o.line = harness::LineKind::kPipes;
  harness::Program slri(o);
  std::string input;
  for (const std::string& a : answers) input += a + "\n";
  slri.Line().Send(input);
  if (slri.WaitExit() != 0) throw std::runtime_error("SLRI failed:\n" + slri.Line().Output() + slri.Errors().Output());
  return directory;
}

// The sysop's settings for a busy game: callers with money and turns enough
// to play the whole soak, fighters for sale, a bounty on the Cabal, and every
// trading port with three days of stock, stamped now so that it does not
// grow while the soak runs.
void PrepareGame(GameData& data) {
  data.UpdateGeneral([](GeneralRecord& g) {
    g.TurnsPerDay = 20000;
    g.InitialCredits = 30000;
    g.InitialFighters = 50;
    g.FighterPrice = 20;
    g.CabalBounty = 5;
    // The daily runs' Cabal rests (see the top of this file).
    g.CabalWanderers = 0;
    g.CabalAttackers = 0;
    g.CabalRegeneration = 0;
    g.CabalSecondary = g.CabalHQ;
  });
  const ClockReading now = ReadClock();
  const int today = DayNumber(now, data.GetGeneral().StartYear);
  for (int n = 1; n <= data.Map().PortCount(); ++n) {
    data.UpdatePort(n, [&](PortRecord& p) {
      if (p.Class == 0) return;
      p.Ore = ClampInt16(3 * p.ProdOre);
      p.Organics = ClampInt16(3 * p.ProdOrganics);
      p.Equipment = ClampInt16(3 * p.ProdEquipment);
      p.OreFraction = p.OrganicsFraction = p.EquipmentFraction = 0;
      p.UpdateDay = ClampInt16(today);
      p.UpdateMinute = ClampInt16(MinuteOfDay(now));
    });
  }
}

bool Sells(const PortRecord& p, int t) {
  const int prod[] = {p.ProdOre, p.ProdOrganics, p.ProdEquipment};
  const int change[] = {p.MaxChangeOre, p.MaxChangeOrganics, p.MaxChangeEquipment};
  return prod[t] > 0 && change[t] > 0;
}

bool Buys(const PortRecord& p, int t) {
  const int prod[] = {p.ProdOre, p.ProdOrganics, p.ProdEquipment};
  const int change[] = {p.MaxChangeOre, p.MaxChangeOrganics, p.MaxChangeEquipment};
  return prod[t] > 0 && change[t] < 0;
}

// The arena: the space dock nearest sector 1 and the two trading ports near
// it that make the shortest round from the dock, one selling what the other
// buys, with the ways between them. The callers meet there.
std::vector<int> ChooseArena(const Galaxy& g, const Snapshot& s) {
  int dock = 0;
  std::size_t best = SIZE_MAX;
  for (int sector = 8; sector <= g.map.SectorCount(); ++sector) {
    const int port = g.portOf[static_cast<std::size_t>(sector)];
    if (port == 0 || g.portClass[static_cast<std::size_t>(port)] != 0) continue;
    const std::size_t length = g.Way(1, sector).size();
    if (length > 0 && length < best) {
      best = length;
      dock = sector;
    }
  }
  if (dock == 0) throw std::runtime_error("the galaxy has no space dock outside the Union");
  std::vector<int> near;
  for (int sector = 8; sector <= g.map.SectorCount(); ++sector) {
    const int port = g.portOf[static_cast<std::size_t>(sector)];
    const std::size_t length = g.Way(dock, sector).size();
    if (port > 0 && g.portClass[static_cast<std::size_t>(port)] != 0 && length > 0 && length <= 6)
      near.push_back(sector);
  }
  std::vector<int> round;
  best = SIZE_MAX;
  for (int a : near) {
    for (int b : near) {
      const PortRecord& pa = s.ports[static_cast<std::size_t>(g.portOf[static_cast<std::size_t>(a)])];
      const PortRecord& pb = s.ports[static_cast<std::size_t>(g.portOf[static_cast<std::size_t>(b)])];
      bool trade = false;
      for (int t = 0; t < 3; ++t) trade = trade || (Sells(pa, t) && Buys(pb, t));
      if (a == b || !trade) continue;
      std::vector<int> way = g.Way(dock, a);
      for (int w : {b, dock}) {
        const std::vector<int> leg = g.Way(way.back(), w);
        if (leg.empty()) {
          way.clear();
          break;
        }
        way.insert(way.end(), leg.begin() + 1, leg.end());
      }
      if (!way.empty() && way.size() < best) {
        best = way.size();
        round = way;
      }
    }
  }
  if (round.empty()) round = {dock};
  std::set<int> arena;
  for (int sector : round) {
    if (!g.IsUnion(sector)) arena.insert(sector);
  }
  return {arena.begin(), arena.end()};
}

Galaxy ReadGalaxy(const GameData& data, const Snapshot& s) {
  Galaxy g;
  g.map = data.Map();
  g.initialFighters = s.general.InitialFighters;
  g.warps.resize(s.sectors.size());
  g.outsideWays.resize(s.sectors.size());
  g.portOf.resize(s.sectors.size());
  for (std::size_t n = 1; n < s.sectors.size(); ++n) {
    for (int d = 1; d <= 6; ++d) {
      const int warp = s.sectors[n].Warp(d);
      g.warps[n][static_cast<std::size_t>(d - 1)] = warp;
      // The patrol may refuse a way back into the Union, so routes keep out of it.
      const bool intoUnion = g.IsUnion(warp) && !g.IsUnion(static_cast<int>(n));
      g.outsideWays[n][static_cast<std::size_t>(d - 1)] = static_cast<std::int16_t>(intoUnion ? 0 : warp);
    }
    g.portOf[n] = g.map.IsPort(s.sectors[n].Port) ? s.sectors[n].Port : 0;
  }
  g.portClass.resize(s.ports.size());
  for (std::size_t n = 1; n < s.ports.size(); ++n) g.portClass[n] = s.ports[n].Class;
  g.arena = ChooseArena(g, s);
  return g;
}

// The daily runs during the soak: SLMAINT /M in the game directory, each
// started after the last maintenance day was set back one day.
class MaintenanceRuns {
 public:
  MaintenanceRuns(const std::string& directory, GameData& data, int runs, std::chrono::seconds length)
      : directory_(directory), data_(data) {
    const Clock::time_point start = Clock::now();
    for (int i = 1; i <= runs; ++i) due_.push_back(start + length * i / (runs + 1));
  }

  // Starts a run that is due, and collects one that ended. False once all are done.
  bool Poll(Clock::time_point now) {
    if (running_) {
      running_->Pump(0);
      if (!running_->Exited()) return true;
      Collect();
    }
    if (next_ < due_.size() && now >= due_[next_]) Start();
    return running_ != nullptr || next_ < due_.size();
  }
  int Descriptor() const { return running_ ? running_->Line().Descriptor() : -1; }
  void Finish() {
    while (running_) {
      running_->Pump(50);
      if (running_->Exited()) Collect();
    }
  }

  int Completed() const { return completed_; }
  const std::vector<std::string>& Failures() const { return failures_; }

 private:
  void Start() {
    ++next_;
    const int today = DayNumber(ReadClock(), data_.GetGeneral().StartYear);
    data_.UpdateGeneral([today](GeneralRecord& g) { g.LastMaintenanceDay = ClampInt16(today - 1); });
    harness::SpawnOptions o;
    o.program = std::string(STARLANE_BIN_DIR) + "/SLMAINT";
    o.args = {"/M"};
    o.directory = directory_;
    o.line = harness::LineKind::kPipes;
    running_ = std::make_unique<harness::Program>(o);
    std::cout << "soak: daily run " << next_ << " started" << std::endl;
  }
  void Collect() {
    const auto status = running_->WaitExit();
    const std::string shown = harness::StripAnsi(running_->Line().Output());
    if (status != 0 || shown.find("Today's maintenance has already been run.") != std::string::npos) {
      failures_.push_back("daily run " + std::to_string(next_) + " ended with status " +
                          (status ? std::to_string(*status) : std::string("?")) + ":\n" + shown);
    } else {
      ++completed_;
    }
    running_.reset();
  }

  std::string directory_;
  GameData& data_;
  std::vector<Clock::time_point> due_;
  std::size_t next_ = 0;
  std::unique_ptr<harness::Program> running_;
  int completed_ = 0;
  std::vector<std::string> failures_;
};

// Plays every node until the time is up, then until each has quit.
void Play(std::vector<Caller>& callers, MaintenanceRuns& maintenance, SysopEditor& sysop, std::chrono::seconds length) {
  const Clock::time_point end = Clock::now() + length;
  std::vector<bool> running(callers.size(), true);
  for (;;) {
    const Clock::time_point now = Clock::now();
    const bool ending = now >= end;
    if (ending && now >= end + kGrace) {
      for (Caller& c : callers) c.Stop();
      sysop.Stop();
      maintenance.Finish();
      return;
    }
    std::vector<pollfd> fds;
    bool any = maintenance.Poll(now);
    if (maintenance.Descriptor() >= 0) fds.push_back({maintenance.Descriptor(), POLLIN, 0});
    any = sysop.Poll(now, ending) || any;
    if (sysop.Descriptor() >= 0) fds.push_back({sysop.Descriptor(), POLLIN, 0});
    for (std::size_t i = 0; i < callers.size(); ++i) {
      if (running[i]) running[i] = callers[i].Poll(now, ending);
      any = any || running[i];
      if (running[i] && callers[i].Descriptor() >= 0) fds.push_back({callers[i].Descriptor(), POLLIN, 0});
    }
    if (!any) return;
    ::poll(fds.data(), fds.size(), 20);
  }
}

int Run(const Settings& settings) {
  SoakOptions options;
  options.sl2 = std::string(STARLANE_BIN_DIR) + "/SL2";
  options.length = settings.length;
  options.verbose = settings.verbose;
  options.think = settings.think;
  options.directory = MakeGame(settings.nodes * 10);
  FileOptions files;
  files.directory = options.directory;
  files.network = true;
  GameData data = GameData::Open(files);
  PrepareGame(data);
  const Snapshot start = TakeSnapshot(data, files);
  const Galaxy galaxy = ReadGalaxy(data, start);

  std::cout << "soak: " << settings.nodes << " nodes for " << settings.length.count() << " s, "
            << settings.maintenanceRuns << " daily runs, in " << options.directory << "; arena";
  for (int s : galaxy.arena) std::cout << ' ' << s;
  std::cout << std::endl;

  std::vector<Caller> callers;
  callers.reserve(static_cast<std::size_t>(settings.nodes));
  for (int node = 1; node <= settings.nodes; ++node) {
    callers.emplace_back(node, galaxy, options, settings.seed * 1000 + static_cast<unsigned>(node));
  }
  const int runBefore = data.GetGeneral().MaintenanceRun;
  Contenders contenders(files, galaxy, settings.contenders, settings.length);
  MaintenanceRuns maintenance(options.directory, data, settings.maintenanceRuns, settings.length);
  // New players take the first free records: the callers' ships are among the first.
  const int busyRecords = std::min(data.Map().lastPlayerRecord, 1 + 2 * settings.nodes);
  SysopEditor sysop(options.directory, kEditorPassword, busyRecords, settings.seed);
  Play(callers, maintenance, sysop, settings.length);
  const std::vector<std::string> contention = contenders.Finish();

  Accounts books;
  std::vector<std::string> failures;
  std::vector<std::string> names;
  for (const Caller& c : callers) {
    books.Merge(c.Books());
    failures.insert(failures.end(), c.Failures().begin(), c.Failures().end());
    names.insert(names.end(), c.Names().begin(), c.Names().end());
  }
  books.Merge(sysop.Books());
  failures.insert(failures.end(), sysop.Failures().begin(), sysop.Failures().end());
  failures.insert(failures.end(), contention.begin(), contention.end());
  books.fighters["destroyed in ship fights, not yet reported"] -= UnreportedShipFightLosses(files);
  const Snapshot after = TakeSnapshot(data, files);
  std::vector<std::string> broken = CheckGame(start, after, books, names);
  failures.insert(failures.end(), maintenance.Failures().begin(), maintenance.Failures().end());
  const int today = DayNumber(ReadClock(), after.general.StartYear);
  if (settings.maintenanceRuns > 0) {
    // Each daily run made one day: its run number once, the day stamped.
    if (after.general.MaintenanceRun != runBefore + maintenance.Completed() ||
        maintenance.Completed() != settings.maintenanceRuns || after.general.LastMaintenanceDay != today) {
      broken.push_back("daily runs: " + std::to_string(maintenance.Completed()) + " of " +
                       std::to_string(settings.maintenanceRuns) + " completed, run number " +
                       std::to_string(runBefore) + " -> " + std::to_string(after.general.MaintenanceRun) +
                       ", last maintenance day " + std::to_string(after.general.LastMaintenanceDay));
    }
  }
  if (std::ifstream errors(fs::path(options.directory) / "ERRORS.DOR"); errors) {
    std::stringstream text;
    text << errors.rdbuf();
    broken.push_back("ERRORS.DOR was written:\n" + text.str());
  }

  std::cout << "actions:";
  for (const auto& [name, n] : books.actions) std::cout << "  " << name << " " << n;
  std::cout << "\nevents:";
  for (const auto& [name, n] : books.events) std::cout << "  " << name << " " << n;
  std::cout << "\nfighters:";
  for (const auto& [cause, n] : books.fighters) std::cout << "  " << cause << " " << n;
  long long dealt = 0, failed = 0;
  for (const auto& [key, n] : books.dealt) dealt += n;
  for (const auto& [key, n] : books.failed) failed += n;
  std::cout << "\nport units: " << dealt << " traded, " << failed << " in failed haggles\n";
  std::cout << "contenders: " << settings.contenders << ", " << contenders.Updates()
            << " updates of the arena's records\n";
  for (const std::string& f : failures) std::cout << "FAILED VISIT " << f << "\n";
  for (const std::string& b : broken) std::cout << "BROKEN " << b << "\n";
  const bool ok = failures.empty() && broken.empty();
  if (ok && !settings.keep) {
    std::error_code ec;
    fs::remove_all(options.directory, ec);
  } else {
    std::cout << "the game directory is kept: " << options.directory << "\n";
  }
  std::cout << (ok ? "soak: passed" : "soak: FAILED") << std::endl;
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace starlane::soak

int main(int argc, char** argv) {
  try {
    return starlane::soak::Run(starlane::soak::ParseArguments(argc, argv));
  } catch (const std::exception& e) {
    std::cerr << "soak: " << e.what() << "\n";
    return 2;
  }
}
