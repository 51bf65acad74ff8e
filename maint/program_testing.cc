#include "maint/program_testing.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace starlane::testing {
namespace fs = std::filesystem;
namespace {

using namespace std::chrono;

constexpr auto kBaseDay = sys_days{year{2030} / March / 10};

std::string BinPath(const std::string& program) {
  const std::string path = std::string(STARLANE_BIN_DIR) + "/" + program;
  if (!fs::exists(path)) throw std::runtime_error(path + " is not built: the tests need the real program");
  return path;
}

// The clock library of faketime, preloaded into each program.
std::string FaketimeLibrary() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/faketime/libfaketime.so.1", "/usr/local/lib/faketime/libfaketime.so.1"}) {
    if (fs::exists(path)) return path;
  }
  throw std::runtime_error("faketime is not installed: the tests move days with it");
}

std::string FakeTime(int day) {
  const ClockReading noon = NoonOfDay(day);
  char text[64];
  std::snprintf(text, sizeof text, "@%04d-%02d-%02d %02d:00:00", noon.year, noon.month, noon.day, noon.hour);
  return text;
}

harness::SpawnOptions Spawn(const std::string& directory, int day, const std::string& program,
                            const std::vector<std::string>& args) {
  harness::SpawnOptions o;
  o.program = BinPath(program);
  o.args = args;
  o.directory = directory;
  o.env = {{"LC_ALL", "C"},
           {"LANG", "C"},
           {"ASAN_OPTIONS", "verify_asan_link_order=0"},
           {"LD_PRELOAD", FaketimeLibrary()},
           {"FAKETIME", FakeTime(day)}};
  return o;
}

std::string MakeTempDirectory() {
  std::string pattern = (fs::temp_directory_path() / "slmaint-test.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void RunInitializer(const std::string& directory, int players, bool network) {
  for (const auto& entry : fs::directory_iterator(STARLANE_DATA_DIR)) {
    fs::copy_file(entry.path(), fs::path(directory) / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
  // The answers of a normal set-up; maintenance left to the game (N).
  const std::vector<std::string> answers = {"y", "editor secret", std::to_string(players), "SL2RANK.DAT", "5", "N",
                                            "30", "8", "DOOR32.SYS", "N", network ? "Y" : "N"};
  harness::SpawnOptions o = Spawn(directory, 0, "SLRI", {});
  o.line = harness::LineKind::kPipes;
  harness::Program slri(o);
  std::string input;
  for (const std::string& a : answers) input += a + "\n";
  slri.Line().Send(input);
  if (slri.WaitExit() != 0) throw std::runtime_error("SLRI failed: " + slri.Line().Output() + slri.Errors().Output());
}

// One galaxy per kind, made once and copied for each test.
struct Templates {
  std::map<std::pair<int, bool>, std::string> made;
  ~Templates() {
    std::error_code ec;
    for (const auto& [key, directory] : made) fs::remove_all(directory, ec);
  }
};

const std::string& Template(int players, bool network) {
  static Templates templates;
  auto& directory = templates.made[{players, network}];
  if (directory.empty()) {
    directory = MakeTempDirectory();
    RunInitializer(directory, players, network);
  }
  return directory;
}

}  // namespace

ClockReading NoonOfDay(int day) {
  const year_month_day d{kBaseDay + days{day}};
  ClockReading noon;
  noon.year = static_cast<int>(d.year());
  noon.month = static_cast<int>(static_cast<unsigned>(d.month()));
  noon.day = static_cast<int>(static_cast<unsigned>(d.day()));
  noon.hour = 12;
  return noon;
}

MaintGameDirectory::MaintGameDirectory(int players, bool network) : path_(MakeTempDirectory()), network_(network) {
  fs::copy(Template(players, network), path_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

MaintGameDirectory::~MaintGameDirectory() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

FileOptions MaintGameDirectory::Files() const {
  FileOptions o;
  o.directory = path_;
  o.network = network_;
  return o;
}

int MaintGameDirectory::Today(int day) const { return DayNumber(NoonOfDay(day), Data().GetGeneral().StartYear); }

std::string MaintGameDirectory::ReadFile(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool MaintGameDirectory::Exists(const std::string& name) const { return fs::exists(path_ + "/" + name); }

std::unique_ptr<harness::Program> StartProgram(const MaintGameDirectory& game, const std::string& program, int day,
                                               const std::vector<std::string>& args, harness::LineKind line) {
  harness::SpawnOptions o = Spawn(game.Path(), day, program, args);
  o.line = line;
  return std::make_unique<harness::Program>(o);
}

}  // namespace starlane::testing
