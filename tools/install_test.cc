// Installing as a sysop does: cmake --install of this build into a
// temporary prefix, and the Debian package cpack makes of it. A game made
// from the installed copy (its SLRI, the data files it shipped) is played
// by a caller, with the hand-overs to the installed SLMAINT and SLEDIT.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "gamedb/clock.h"
#include "gamedb/game_data.h"
#include "testing/harness.h"
#include "testing/program_runs.h"

namespace starlane {
namespace {

namespace fs = std::filesystem;
using harness::LineKind;
using harness::Program;
using harness::SpawnOptions;
using harness::StripAnsi;

const std::vector<std::string> kPrograms = {"SL2", "SLEDIT", "SLMAINT", "SLRI", "SLFRONT"};

// A temporary directory, removed with the object.
struct TempDirectory {
  std::string path = harness::MakeTestDirectory("sl2install");
  ~TempDirectory() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Runs `program` with `args` in `directory`; its exit status, its output in `output`.
int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
               std::string& output) {
  SpawnOptions o;
  o.program = program;
  o.args = args;
  o.directory = directory;
  o.line = LineKind::kPipes;
  Program run(o);
  const auto status = run.WaitExit(std::chrono::minutes(4));
  output = run.Line().Output() + run.Errors().Output();
  return status.value_or(-1);
}

void Install(const std::string& prefix) {
  std::string output;
  ASSERT_EQ(RunProgram(STARLANE_CMAKE, {"--install", STARLANE_BUILD_DIR, "--prefix", prefix}, prefix, output), 0)
      << output;
}

// Every file under `root`, as a path relative to it.
std::set<std::string> FilesUnder(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

// What the install must place: each program, each data file of the tree,
// and the README.
std::set<std::string> ExpectedFiles() {
  std::set<std::string> files;
  for (const std::string& p : kPrograms) files.insert("bin/" + p);
  for (const auto& entry : fs::directory_iterator(STARLANE_DATA_DIR)) {
    files.insert("share/starlane/" + entry.path().filename().string());
  }
  files.insert("share/doc/starlane/README.md");
  return files;
}

TEST(Install, PlacesTheProgramsTheDataFilesAndTheDocuments) {
  TempDirectory prefix;
  Install(prefix.path);
  EXPECT_EQ(FilesUnder(prefix.path), ExpectedFiles());
  for (const std::string& p : kPrograms) {
    struct stat st {};
    ASSERT_EQ(::stat((prefix.path + "/bin/" + p).c_str(), &st), 0) << p;
    EXPECT_NE(st.st_mode & S_IXOTH, 0u) << p << " can be run by the BBS's user";
  }
  std::ifstream shipped(prefix.path + "/share/starlane/TEMPLATE.SL2", std::ios::binary);
  std::ifstream tree(std::string(STARLANE_DATA_DIR) + "/TEMPLATE.SL2", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(shipped), {}),
            std::string(std::istreambuf_iterator<char>(tree), {}));
}

// The package holds the files of the install under /opt/starlane.
TEST(Install, TheDebianPackageHoldsTheSameFilesUnderOptStarlane) {
  TempDirectory out;
  std::string output;
  ASSERT_EQ(
      RunProgram(STARLANE_CPACK,
                 {"-G", "DEB", "-B", out.path, "--config", std::string(STARLANE_BUILD_DIR) + "/CPackConfig.cmake"},
                 STARLANE_BUILD_DIR, output),
      0)
      << output;
  std::string deb;
  for (const auto& entry : fs::directory_iterator(out.path)) {
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  }
  ASSERT_FALSE(deb.empty()) << output;
  std::string listing;
  ASSERT_EQ(RunProgram("/usr/bin/dpkg-deb", {"--contents", deb}, out.path, listing), 0) << listing;
  std::set<std::string> files;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] != '-') continue;  // directories and links
    const std::string path = line.substr(line.rfind(' ') + 1);
    ASSERT_TRUE(path.starts_with("./opt/starlane/")) << line;
    files.insert(path.substr(std::string("./opt/starlane/").size()));
  }
  EXPECT_EQ(files, ExpectedFiles());
  std::string info;
  ASSERT_EQ(RunProgram("/usr/bin/dpkg-deb", {"--field", deb, "Package", "Depends"}, out.path, info), 0) << info;
  EXPECT_NE(info.find("Package: starlane"), std::string::npos) << info;
  EXPECT_NE(info.find("libsodium23"), std::string::npos) << info;
  // SLRI, SLEDIT and SLFRONT draw the galaxy with Graphviz's library.
  EXPECT_NE(info.find("libgvc6"), std::string::npos) << info;
  EXPECT_NE(info.find("libcgraph6"), std::string::npos) << info;
}

// The README's set-up from the installed copy: the data files copied into a
// new game directory, the installed SLRI run there, the door command of the
// BBS. The first caller of the day is handed over to the installed SLMAINT
// and back, the sysop's E to the installed SLEDIT and T back.
TEST(Install, AGameMadeFromTheInstalledCopyPlays) {
  TempDirectory prefix;
  Install(prefix.path);
  TempDirectory game;
  harness::RunInitializer(game.path, prefix.path + "/share/starlane", prefix.path + "/bin/SLRI",
                          {"y", "editor secret", "10", "SL2RANK.DAT", "5", "N", "30", "8", "DOOR32.SYS", "N", "Y"});
  std::ofstream(game.path + "/DOOR32.SYS")
      << "2\r\n-1\r\n38400\r\nTest Board\r\n1\r\nJohn Smith\r\nJohn Smith\r\n100\r\n60\r\n0\r\n1\r\n";

  SpawnOptions o = harness::SpawnOnDay(game.path, 1, prefix.path + "/bin/SL2", {"1"});
  o.line = LineKind::kSocket;
  Program sl2(o);
  harness::Channel& line = sl2.Line();
  // Waits for `text`; a listing's paging prompt before it is answered with Enter.
  const auto see = [&](const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + harness::kDefaultTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (line.WaitFor(text, std::chrono::milliseconds(100))) return true;
      if (line.Unmatched().find("[ENTER] to continue, [E] to end ") != std::string::npos) {
        line.WaitFor("[ENTER] to continue, [E] to end ");
        line.Send("\r");
      } else if (sl2.Exited()) {
        return line.WaitFor(text, std::chrono::milliseconds(0));
      }
    }
    return false;
  };
  const auto answer = [&](const std::string& prompt, const std::string& reply) {
    if (!see(prompt)) return false;
    line.Send(reply + "\r");
    return true;
  };
  ASSERT_TRUE(see("Running maintenance program...")) << StripAnsi(line.Output());
  ASSERT_TRUE(see("Welcome John Smith!")) << StripAnsi(line.Output());
  ASSERT_TRUE(answer("Do you want instructions (Y/[N])? ", "")) << StripAnsi(line.Output());
  ASSERT_TRUE(answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << StripAnsi(line.Output());
  ASSERT_TRUE(answer("Main Command", "E")) << StripAnsi(line.Output());
  ASSERT_TRUE(answer("Do you wish to use the editor (Y/[N])? ", "Y")) << StripAnsi(line.Output());
  ASSERT_TRUE(answer("Password please: ", "editor secret")) << StripAnsi(line.Output());
  ASSERT_TRUE(answer("Delete this list (Y/[N])? ", "")) << StripAnsi(line.Output());
  ASSERT_TRUE(see("SLEDIT Main functions (?=help)")) << StripAnsi(line.Output());
  line.Send("T\r");
  ASSERT_TRUE(see("Returning to Starlane...")) << StripAnsi(line.Output());
  ASSERT_TRUE(see("Welcome John Smith!")) << StripAnsi(line.Output());
  ASSERT_TRUE(answer("Main Command", "Q")) << StripAnsi(line.Output());
  ASSERT_TRUE(answer("Are you sure ([Y]/N)? ", "")) << StripAnsi(line.Output());
  ASSERT_TRUE(see("Returning to Test Board...")) << StripAnsi(line.Output());
  EXPECT_EQ(sl2.WaitExit(), 0);

  FileOptions files;
  files.directory = game.path;
  files.network = true;
  const GameData data = GameData::Open(files);
  EXPECT_EQ(data.GetGeneral().LastMaintenanceDay, DayNumber(harness::FakeNoon(1), data.GetGeneral().StartYear))
      << "the installed SLMAINT ran the day";
  EXPECT_EQ(data.GetPlayer(2).TrimmedName(), "John Smith");
  EXPECT_EQ(data.GetPlayer(2).OnLine, 0);
  EXPECT_FALSE(fs::exists(game.path + "/ERRORS.DOR"));
}

}  // namespace
}  // namespace starlane
