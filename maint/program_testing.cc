/*
 * Gives a test its own copy of a newly initialized galaxy and starts the built programs in it on a
 * chosen day. SLRI runs on the first request for a slot count and network flag; later requests
 * copy that template, so what a test writes stays in its own directory. Programs are only started
 * here: the test waits for them and then reads the files they left.
 */
#include "maint/program_testing.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace starlane::testing {
namespace fs = std::filesystem;
namespace {

std::string BinPath(const std::string& program) {
  const std::string path = std::string(STARLANE_BIN_DIR) + "/" + program;
  if (!fs::exists(path)) throw std::runtime_error(path + " is not built: the tests need the real program");
  return path;
}

std::string MakeTempDirectory() { return harness::MakeTestDirectory("slmaint-test"); }

// The answers of a normal set-up; maintenance left to the game (N).
void RunInitializer(const std::string& directory, int players, bool network) {
  harness::RunInitializer(directory, STARLANE_DATA_DIR, BinPath("SLRI"),
                          {"y", "editor secret", std::to_string(players), "SL2RANK.DAT", "5", "N", "30", "8",
                           "DOOR32.SYS", "N", network ? "Y" : "N"});
}

// One galaxy per kind, made once and copied for each test.
struct Templates {
  std::map<std::pair<int, bool>, std::string> made;
  // Runs when the test process exits; the error_code form keeps a failed removal from throwing out
  // of the destructor.
  ~Templates() {
    std::error_code ec;
    for (const auto& [key, directory] : made) fs::remove_all(directory, ec);
  }
};

// The reference stays valid when other kinds are added, because std::map does not move its
// elements.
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

// Uses the start year in the galaxy's own file, as SLMAINT does, so the result can be compared
// with LastMaintenanceDay.
int MaintGameDirectory::Today(int day) const { return DayNumber(harness::FakeNoon(day), Data().GetGeneral().StartYear); }

// Binary mode keeps the bytes as written; a file that can't be opened gives an empty string.
std::string MaintGameDirectory::ReadFile(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool MaintGameDirectory::Exists(const std::string& name) const { return fs::exists(path_ + "/" + name); }

std::unique_ptr<harness::Program> StartProgram(const MaintGameDirectory& game, const std::string& program, int day,
                                               const std::vector<std::string>& args, harness::LineKind line) {
  harness::SpawnOptions o = harness::SpawnOnDay(game.Path(), day, BinPath(program), args);
  o.line = line;
  return std::make_unique<harness::Program>(o);
}

}  // namespace starlane::testing
