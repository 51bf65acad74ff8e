/*
 * Sets up a game directory, runs the built programs in it and follows their screens. The
 * initializer runs once per kind of galaxy; each GameDirectory starts as a copy of that result and
 * changes its records through gamedb. A Visit starts a program there and reads its output as plain
 * text, keeping two positions in it: seen_ for the texts a test waits for, pages_ for paging
 * prompts already answered. Drop files must be written before the Visit that reads them, and a
 * SmallDisk must be destroyed before its GameDirectory, which declaring it later ensures.
 */
#include "testing/play_testing.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "gamedb/clock.h"
#include "gamedb/text.h"

namespace starlane::testing {
namespace fs = std::filesystem;
namespace {

using namespace std::chrono;

std::string BinPath(const std::string& program) {
  const std::string path = std::string(STARLANE_BIN_DIR) + "/" + program;
  if (!fs::exists(path)) throw std::runtime_error(path + " is not built: the tests need the real program");
  return path;
}

// Runs the real SLRI in `directory` with the answers of a normal set-up.
void RunInitializer(const std::string& directory, const GalaxyOptions& options) {
  // The answers go in by position, so their order must follow the initializer's questions.
  harness::RunInitializer(
      directory, STARLANE_DATA_DIR, BinPath("SLRI"),
      {"y", "editor secret", std::to_string(options.players), "SL2RANK.DAT", "5", options.aliases ? "Y" : "N", "30",
       "8", "DOOR32.SYS", options.externalDailyRun ? "Y" : "N", options.network ? "Y" : "N"});
}

// The galaxies made so far, one per kind of options; removed at the end.
struct Templates {
  // The key holds the fields of GalaxyOptions; a new field that changes the files must join it, or
  // two kinds of galaxy would share a template.
  std::map<std::tuple<int, bool, bool, bool>, std::string> made;
  ~Templates() {
    std::error_code ec;
    for (const auto& [key, directory] : made) fs::remove_all(directory, ec);
  }
};

// One galaxy per kind of options, copied for each test.
const std::string& Template(const GalaxyOptions& options) {
  static Templates templates;
  // operator[] adds an empty name for a new kind, read below as not made yet. References into a
  // std::map stay valid when others are added, so the result can be returned by reference.
  auto& directory = templates.made[{options.players, options.aliases, options.network, options.externalDailyRun}];
  if (directory.empty()) {
    directory = harness::MakeTestDirectory("sl2test");
    RunInitializer(directory, options);
  }
  return directory;
}

}  // namespace

GameDirectory::GameDirectory(const GalaxyOptions& options)
    : path_(harness::MakeTestDirectory("sl2test")), network_(options.network) {
  fs::copy(Template(options), path_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

GameDirectory::~GameDirectory() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

FileOptions GameDirectory::Files() const {
  FileOptions files;
  files.directory = path_;
  files.network = network_;
  return files;
}

int GameDirectory::Today(int day) const { return DayNumber(FakeNoon(day), Data().GetGeneral().StartYear); }

void GameDirectory::ChangePlayer(int record, const std::function<void(PlayerRecord&)>& change) const {
  Data().UpdatePlayer(record, change);
}

void GameDirectory::ChangeSector(int sector, const std::function<void(SectorRecord&)>& change) const {
  Data().UpdateSector(sector, change);
}

void GameDirectory::ChangeGeneral(const std::function<void(GeneralRecord&)>& change) const {
  Data().UpdateGeneral(change);
}

void GameDirectory::ChangeConfig(const std::function<void(GameConfig&)>& change) const {
  GameConfig config;
  ReadConfig(Files(), config);
  change(config);
  WriteConfig(Files(), config);
}

void GameDirectory::AddPlayer(int record, const std::string& name, int lastDay) const {
  ChangePlayer(record, [&](PlayerRecord& p) {
    p.Name = name;
    p.NameLength = static_cast<std::int16_t>(name.size());
    p.LastDayOn = static_cast<std::int16_t>(lastDay);
    p.TurnsLeft = 30;
    p.Sector = 1;
    p.LastSector = 2;
    p.Fighters = 20;
    p.Holds = 20;
    p.Credits = 200;
  });
}

void GameDirectory::WriteDoor32(const std::string& name, bool sysop, bool ansi, const std::string& file,
                                int handle) const {
  const std::vector<std::string> lines = {
      "2",  std::to_string(handle), "38400", "Test Board", sysop ? "1" : "7", name, name, "100",
      "60", ansi ? "1" : "0",       "1"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  fs::create_directories((fs::path(path_) / file).parent_path());
  WriteFile(file, text);
}

void GameDirectory::WriteDoorSys(const std::string& port, const std::string& name, bool sysop) const {
  std::string text = port + "\r\n38400\r\n8\r\n1\r\n";
  const std::string userRecord = sysop ? "1" : "7";
  for (int line = 5; line <= 52; ++line) {
    text += line == 10   ? name
            : line == 19 ? "60"
            : line == 20 ? "NG"
            : line == 26 ? userRecord
            : line == 35 ? "Sam Sysop"
                         : "x";
    text += "\r\n";
  }
  WriteFile("DOOR.SYS", text);
}

std::string GameDirectory::ReadFile(const std::string& name) const {
  std::ifstream in(fs::path(path_) / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string GameDirectory::LastLineOf(const std::string& name) const {
  const std::string file = ReadFile(name);
  std::string last;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find_first_of("\r\n", start);
    if (end == std::string::npos) end = file.size();
    // Escape sequences go first, since a colour reset after trailing blanks would shield them from
    // TrimRight. Splitting at CR and LF separately gives an empty line between the two, which is
    // skipped.
    const std::string line = TrimRight(harness::StripAnsi(file.substr(start, end - start)));
    if (!line.empty()) last = line;
    start = end + 1;
  }
  return last;
}

void GameDirectory::WriteFile(const std::string& name, const std::string& text) const {
  std::ofstream(fs::path(path_) / name, std::ios::binary) << text;
}

bool GameDirectory::Exists(const std::string& name) const { return fs::exists(fs::path(path_) / name); }

SmallDisk::SmallDisk(const GameDirectory& game, int kibibytes) : path_(game.Path()) {
  namespace fs = std::filesystem;
  const fs::path aside = path_ + ".aside";
  fs::create_directory(aside);
  // The mount hides what the directory holds, so the files wait in a sibling directory and are
  // copied back in. If mounting fails, the originals are still in place.
  for (const auto& e : fs::directory_iterator(path_)) fs::copy(e.path(), aside / e.path().filename());
  const std::string options = "size=" + std::to_string(kibibytes) + "k";
  mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  if (mounted_) {
    for (const auto& e : fs::directory_iterator(aside)) fs::copy(e.path(), fs::path(path_) / e.path().filename());
  }
  fs::remove_all(aside);
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

void SmallDisk::Fill() const {
  std::ofstream filler(path_ + "/FILLER", std::ios::binary);
  const std::string block(4096, '\0');
  // Flushing each 4096-byte block brings a full disk to light in the loop condition; buffered data
  // would hide it.
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
  }
}

void SmallDisk::Free() const { std::filesystem::remove(path_ + "/FILLER"); }

bool SmallDisk::MakeReadOnly() const {
  return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

namespace {

// The program and its arguments become the arguments of `wrapper`.
void Wrap(harness::SpawnOptions& o, const std::vector<std::string>& wrapper) {
  if (wrapper.empty()) return;
  // A wrapper {/bin/t, -f} around SL2 with /L gives program /bin/t and arguments -f, SL2, /L. The
  // harness uses execv, which does not search PATH, so the wrapper needs a path.
  std::vector<std::string> args(wrapper.begin() + 1, wrapper.end());
  args.push_back(o.program);
  args.insert(args.end(), o.args.begin(), o.args.end());
  o.program = wrapper.front();
  o.args = std::move(args);
}

}  // namespace

std::unique_ptr<harness::Program> StartProgram(const GameDirectory& game, const std::string& program, int day,
                                               const std::vector<std::string>& args, harness::LineKind line,
                                               const std::vector<std::string>& wrapper) {
  harness::SpawnOptions o = harness::SpawnOnDay(game.Path(), day, BinPath(program), args);
  Wrap(o, wrapper);
  o.line = line;
  return std::make_unique<harness::Program>(o);
}

Visit::Visit(const GameDirectory& game, const VisitOptions& options) {
  std::vector<std::string> args;
  if (options.local && !options.localDropFile) args.push_back("/L");
  args.insert(args.end(), options.args.begin(), options.args.end());
  const std::string program = options.program.empty() ? BinPath("SL2") : options.program;
  harness::SpawnOptions o = harness::SpawnOnDay(game.Path(), options.day, program, args);
  Wrap(o, options.wrapper);
  o.line = options.local ? harness::LineKind::kTerminal : options.line;
  o.lineDescriptor = options.lineDescriptor;
  o.keyAtFarewell = options.keyAtFarewell;
  // The child sets these in order and overwrites, so a value given by the test wins over the same
  // name from SpawnOnDay.
  o.env.insert(o.env.end(), options.env.begin(), options.env.end());
  program_ = std::make_unique<harness::Program>(o);
  if (!options.local || options.localDropFile) return;
  Answer("Please input FIRST name? ", options.first);
  Answer("Please input LAST name? ", options.last);
}

// Answers a paging prompt that has come since the last one with Enter, so
// that tests wait for texts whatever the length of the screens before them.
void Visit::ContinuePages(const std::string& shown) {
  static constexpr std::string_view kPaging = "[ENTER] to continue, [E] to end ";
  // pages_ moves past each prompt, so none is answered twice. It is separate from seen_ because a
  // prompt may lie before or after the text matched last.
  for (auto at = shown.find(kPaging, pages_); at != std::string::npos; at = shown.find(kPaging, pages_)) {
    pages_ = at + kPaging.size();
    Screen().Send("\r");
  }
}

bool Visit::See(const std::string& text) { return SeeOneOf({text}).has_value(); }

std::optional<std::size_t> Visit::SeeOneOf(const std::vector<std::string>& texts) {
  // The earliest match of any text after the previous one.
  const auto find = [&](const std::string& shown) -> std::optional<std::size_t> {
    std::optional<std::size_t> best;
    std::size_t bestAt = std::string::npos;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const auto at = shown.find(texts[i], seen_);
      // npos is the largest size_t, so a missing text never wins. With equal positions the lower
      // index stays: for {"Sector", "Sector 1"} the answer is 0.
      if (at < bestAt) {
        bestAt = at;
        best = i;
      }
    }
    if (best) seen_ = bestAt + texts[*best].size();
    return best;
  };
  const auto deadline = steady_clock::now() + harness::kDefaultTimeout;
  while (true) {
    const std::string shown = Shown();
    ContinuePages(shown);
    if (const auto found = find(shown)) return found;
    if (steady_clock::now() >= deadline) return std::nullopt;
    if (program_->Exited()) {
      program_->Pump(0);
      const std::string last = Shown();
      // After the exit, one Pump may not fetch everything, as it reads at most 4096 bytes per
      // channel. The loop goes on until a pass adds nothing, then searches a last time.
      if (last.size() == shown.size()) return find(last);
      continue;
    }
    program_->Pump(50);
  }
}

void Visit::Type(const std::string& answer) { Screen().Send(answer + "\r"); }

bool Visit::Answer(const std::string& text, const std::string& answer) {
  // If the text does not come, nothing is typed, so no answer lands at the wrong prompt.
  if (!See(text)) return false;
  Type(answer);
  return true;
}

void Visit::Kill() {
  program_->Signal(SIGKILL);
  // Waits until the process is gone, so that a test does not read its files while it can still
  // write.
  program_->WaitExit();
}

std::optional<int> Visit::Exit(std::chrono::milliseconds timeout) { return program_->WaitExit(timeout); }

// Strips from the start each time, so an escape sequence split between two reads is still removed
// whole, and seen_ and pages_ remain valid offsets.
std::string Visit::Shown() { return harness::StripAnsi(Screen().Output()); }

const std::string& Visit::Raw() { return Screen().Output(); }

}  // namespace starlane::testing
