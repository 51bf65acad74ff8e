#include "tools/screen_record/stage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "editor/editor.h"
#include "game/commands.h"
#include "game/play_fixture.h"
#include "gamedb/clock.h"
#include "gamedb/random.h"
#include "init/console.h"
#include "init/initializer.h"
#include "testing/door_fakes.h"
#include "testing/harness.h"

namespace starlane::recorder {
namespace fs = std::filesystem;
using testing::ScriptedLine;
using testing::TestClockNow;
using testing::TestSeconds;

namespace {

constexpr std::uint64_t kSeed = 20300310;
constexpr int kPlayerSlots = 20;
// A script that keeps the program waiting this often has lost its way.
constexpr int kMostWaits = 20000;

// --- the few places that read the door session's own fields ---
// The program waits at its last screen before leaving.
bool AtLastScreen(const DoorSession& s) { return s.flow.lastScreenWait; }
// The paging prompt waits for the caller.
bool AtPagingPrompt(const DoorSession& s) { return s.flow.pagingPrompt; }
// The run's game directory, command line and devices; a failed start's
// copy for standard output and error goes to `failure` instead.
void StartSession(DoorSession& s, const std::string& directory, std::vector<std::string> args,
                  std::unique_ptr<CallerLine> line, std::unique_ptr<LocalConsole> console,
                  std::unique_ptr<Waiter> waiter, std::string& failure) {
  s.run.gameDirectory = directory;
  s.run.commandArgs = std::move(args);
  s.run.line = std::move(line);
  s.run.console = std::move(console);
  s.run.waiter = std::move(waiter);
  s.run.failureStreams = [&failure](std::string_view text) { failure += text; };
}

struct TemplateGalaxy {
  std::string path;
  ~TemplateGalaxy() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};
TemplateGalaxy& Template() {
  static TemplateGalaxy galaxy;
  return galaxy;
}

// The clock of every run: noon of the galaxy's day, moved only by pauses.
void ResetClock() {
  TestSeconds() = 12 * 3600;
  SetTestClock(TestClockNow);
  SeedRandom(kSeed);
}

// Hands the program the script's next step whenever it waits for a key. The
// last screen is answered with Enter, the paging prompt with Enter or what
// the last "<PAGING ...>" step said.
class ScriptWaiter : public Waiter {
 public:
  ScriptWaiter(DoorSession& session, ScriptedLine* line, testing::FakeConsole* console, Script script)
      : session_(session), line_(line), console_(console), script_(std::move(script)) {}

  void WaitForInput(const std::vector<int>&, int) override {
    if (++waits_ > kMostWaits) throw std::runtime_error("the program waits on and on");
    if (!Idle()) return;
    if (AtLastScreen(session_)) {
      Type("\r");
      return;
    }
    if (AtPagingPrompt(session_)) {
      Type(pagingAnswer_ + "\r");
      return;
    }
    if (next_ == script_.size()) throw testing::ScriptEnded{};
    Take(script_[next_++]);
  }
  void Sleep(int ms) override { TestSeconds() += ms / 1000.0; }

  // Steps not yet taken.
  std::size_t Left() const { return script_.size() - next_; }

 private:
  bool Idle() const { return (line_ == nullptr || line_->pending.empty()) && console_->NextArrival() < 0; }

  void Type(const std::string& keys) {
    if (line_ != nullptr) {
      line_->pending += keys;
    } else {
      console_->Type(keys);
    }
  }

  void Take(const std::string& step) {
    if (step.size() > 3 && step.front() == '<' && step.back() == '>') {
      const std::string inner = step.substr(1, step.size() - 2);
      if (inner[0] == 'F' && inner.size() <= 3) {
        const int n = std::stoi(inner.substr(1));
        if (n < 1 || n > 10) throw std::runtime_error("no such function key: " + step);
        console_->PressFunctionKey(58 + n);
        return;
      }
      if (inner.rfind("IDLE ", 0) == 0) {
        TestSeconds() += std::stoi(inner.substr(5));
        return;
      }
      if (inner.rfind("PAGING", 0) == 0) {
        pagingAnswer_ = inner.substr(std::min<std::size_t>(inner.size(), 7));
        return;
      }
      if (inner.rfind("KEYS ", 0) == 0) {
        console_->Type(inner.substr(5));
        return;
      }
      throw std::runtime_error("no such step: " + step);
    }
    Type(step + "\r");
  }

  DoorSession& session_;
  ScriptedLine* line_;
  testing::FakeConsole* console_;
  Script script_;
  std::size_t next_ = 0;
  int waits_ = 0;
  std::string pagingAnswer_;  // typed at the paging prompt, before Enter
};

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  WriteFile(path, text);
}

// The drop file of a remote caller on a line already open, 60 minutes left;
// DOOR32.SYS names user record 1 (the sysop) or 7.
void WriteDropFile(const std::string& directory, DropFile drop, bool ansi) {
  switch (drop) {
    case DropFile::kDoor32:
    case DropFile::kDoor32Sysop:
      WriteLines(directory + "/DOOR32.SYS",
                 {"2", "-1", "38400", "Test Board", drop == DropFile::kDoor32Sysop ? "1" : "7", kPlayerName,
                  kPlayerName, "100", "60", ansi ? "1" : "0", "1"});
      return;
    case DropFile::kDoorSys: {
      std::vector<std::string> lines = {"COM1:", "38400", "8", "1"};
      for (int line = 5; line <= 52; ++line) {
        lines.push_back(line == 10   ? kPlayerName
                        : line == 19 ? "60"
                        : line == 20 ? (ansi ? "GR" : "NG")
                        : line == 26 ? "7"
                        : line == 35 ? "Sam Sysop"
                                     : "x");
      }
      WriteLines(directory + "/DOOR.SYS", lines);
      return;
    }
    case DropFile::kDorinfo:
      WriteLines(directory + "/DORINFO1.DEF", {"Test Board", "SAM", "SYSOP", "COM1", "38400 BAUD,N,8,1", " 0", "JOHN",
                                               "SMITH", "ANYTOWN", ansi ? "1" : "0", "100", "60", "0"});
      return;
    case DropFile::kMissing: return;
  }
}

// The program's command line: the sysop's /L (and /G for ANSI) or a caller
// from the BBS with the drop file.
std::vector<std::string> CommandLine(const Form& form) {
  if (!form.local) return {};
  if (form.ansi) return {"/L", "/G"};
  return {"/L"};
}

// The steps of `script` that `form` takes, without their form prefixes.
Script StepsOfForm(const Script& script, const Form& form) {
  const std::pair<const char*, bool> prefixes[] = {
      {"ansi:", form.ansi}, {"plain:", !form.ansi}, {"local:", form.local}, {"remote:", !form.local}};
  Script steps;
  for (const std::string& step : script) {
    bool taken = true;
    std::string text = step;
    for (const auto& [prefix, applies] : prefixes) {
      if (text.rfind(prefix, 0) != 0) continue;
      text.erase(0, std::string(prefix).size());
      taken = applies;
      break;
    }
    if (taken) steps.push_back(text);
  }
  return steps;
}

// `step` with each "$NAME" (capital letters) replaced by the set-up's value.
std::string WithValues(const std::string& step, const std::map<std::string, std::string>& values) {
  std::string text;
  for (std::size_t i = 0; i < step.size(); ++i) {
    if (step[i] != '$') {
      text += step[i];
      continue;
    }
    std::size_t end = i + 1;
    while (end < step.size() && step[end] >= 'A' && step[end] <= 'Z') ++end;
    const std::string name = step.substr(i + 1, end - i - 1);
    const auto value = values.find(name);
    if (value == values.end()) throw std::runtime_error("the set-up gave no $" + name);
    text += value->second;
    i = end - 1;
  }
  return text;
}

void RunProgram(Program program, DoorSession& session) {
  if (program == Program::kGame) {
    Game game(session);
    RunGame(game);
  } else {
    Editor editor(session);
    StartEditor(editor);
    EditorMainMenu(editor);
  }
}

}  // namespace

std::vector<Form> AllForms() { return {{false, false}, {false, true}, {true, false}, {true, true}}; }

void MakeTemplateGalaxy() {
  TemplateGalaxy& galaxy = Template();
  if (!galaxy.path.empty()) return;
  galaxy.path = harness::MakeTestDirectory("screen_record");
  for (const auto& entry : fs::directory_iterator(STARLANE_DATA_DIR)) {
    fs::copy_file(entry.path(), fs::path(galaxy.path) / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
  ResetClock();
  // The answers of a normal set-up: 20 players, no aliases, 30 turns, the
  // daily run left to SLMAINT, one node.
  std::istringstream answers("y\n" + std::string(kEditorPassword) + "\n" + std::to_string(kPlayerSlots) +
                             "\nSL2RANK.DAT\n5\nN\n30\n8\nDOOR32.SYS\nY\nN\n");
  std::ostringstream shown;
  Console console(answers, shown, false, false, false);
  InitOptions options;
  options.files.directory = galaxy.path;
  if (RunInitializer(console, options) != 0) throw std::runtime_error("SLRI failed: " + shown.str());
  SetTestClock(nullptr);
}

Recording Play(const Scenario& scenario, const Form& form) {
  const std::string directory = harness::MakeTestDirectory("screen_record");
  fs::copy(Template().path, directory, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  testing::FakeClock keyClock(0);  // the console's keys are all there at once
  ResetClock();

  FileOptions files;
  files.directory = directory;
  Script script = scenario.script;
  DropFile drop = DropFile::kDoor32;
  {
    GameData data = GameData::Open(files);
    const GeneralRecord general = data.GetGeneral();
    World world{data, files, form, DayNumber(ReadClock(), general.StartYear), data.Map().SectorCount(), {}};
    if (scenario.setup) scenario.setup(world);
    script = StepsOfForm(script, form);
    for (std::string& step : script) step = WithValues(step, world.values);
    drop = world.drop;
    data.Sync();
    data.Close();
  }
  if (!form.local) WriteDropFile(directory, drop, form.ansi);

  // The sysop at the keyboard is asked his names first.
  if (form.local) script.insert(script.begin(), {"John", "Smith"});
  // The editor is left from its main menu: to DOS at the keyboard, back to
  // the BBS for a caller.
  if (scenario.program == Program::kEditor) script.push_back(form.local ? "X" : "Q");

  Recording recording;
  {
    DoorSession session;
    InitDoorSession(session, scenario.program == Program::kGame ? DoorProgram::kGame : DoorProgram::kEditor);
    std::unique_ptr<ScriptedLine> made;
    if (!form.local) made = std::make_unique<ScriptedLine>();
    ScriptedLine* line = made.get();
    auto console = std::make_unique<testing::FakeConsole>(keyClock);
    testing::FakeConsole* shown = console.get();
    auto waiter = std::make_unique<ScriptWaiter>(session, line, shown, script);
    ScriptWaiter* steps = waiter.get();
    std::string failure;
    StartSession(session, directory, CommandLine(form), std::move(made), std::move(console), std::move(waiter),
                 failure);
    try {
      RunProgram(scenario.program, session);
      recording.trouble = "the program returned without its exit";
    } catch (const DoorExit&) {
      recording.ended = true;
      if (steps->Left() > 0) {
        recording.ended = false;
        recording.trouble = "left with " + std::to_string(steps->Left()) + " steps of the script untaken";
      }
    } catch (const testing::ScriptEnded&) {
      recording.trouble = "waited for a step after the script's last";
    } catch (const std::exception& e) {
      recording.trouble = e.what();
    }
    if (line != nullptr) recording.line = line->output;
    recording.console = shown->shown;
  }
  SetTestClock(nullptr);
  std::error_code ec;
  fs::remove_all(directory, ec);
  return recording;
}

void ChangeConfig(World& w, const std::function<void(GameConfig&)>& change) {
  GameConfig config;
  ReadConfig(w.files, config);
  change(config);
  WriteConfig(w.files, config);
}

void AddPlayer(World& w, int record, const std::string& name, int sector) {
  w.data.UpdatePlayer(record, [&](PlayerRecord& p) {
    p.Name = name;
    p.NameLength = static_cast<std::int16_t>(name.size());
    p.LastDayOn = static_cast<std::int16_t>(w.today);
    p.TurnsLeft = 30;
    p.Sector = static_cast<std::int16_t>(sector);
    p.LastSector = 2;
    p.Fighters = 200;
    p.Holds = 20;
    p.Credits = 20000;
    p.Ansi = w.form.ansi ? 1 : 0;
  });
}

int HomeSector(World& w) {
  const int cabal = w.data.GetGeneral().CabalHQ;
  for (int s = 400; s <= w.sectorCount; ++s) {
    if (s == cabal) continue;
    const SectorRecord sector = w.data.GetSector(s);
    for (int d = 1; d <= 6; ++d) {
      if (sector.Warp(d) > 7) return s;
    }
  }
  throw std::runtime_error("no home sector");
}

int PortSector(World& w, bool dock) {
  for (int s = 8; s <= w.sectorCount; ++s) {
    const int port = w.data.GetSector(s).Port;
    if (port > 0 && (w.data.GetPort(port).Class == 0) == dock) return s;
  }
  throw std::runtime_error("no such port");
}

}  // namespace starlane::recorder
