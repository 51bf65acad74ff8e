// Test fixture for the game's dialogues: a galaxy made by the real SLRI in a
// temporary game directory (GameDirectory of play_testing.h), and an
// in-process caller whose answers come from a script, one answer each time
// the game waits for a key. The clock stands at noon of the day the galaxy
// was made and moves only when the game pauses, so a fixed seed replays every
// draw (ReseedFromClock included).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/door.h"
#include "game/commands.h"
#include "gamedb/clock.h"
#include "gamedb/random.h"
#include "gamedb/text.h"
#include "testing/play_testing.h"

namespace starlane::testing {

// Thrown when the game waits for an answer the script does not have.
struct ScriptEnded {};

class ScriptedLine : public CallerLine {
 public:
  std::string output;              // everything sent to the caller
  std::deque<std::string> script;  // answers still to come
  std::string pending;             // the answer being typed

  bool Activate() override { return true; }
  bool SetLineParameters(long, bool) override { return true; }
  void Write(std::string_view bytes) override { output += bytes; }
  FlushResult Flush(int) override { return FlushResult::kDone; }
  int Peek() override { return pending.empty() ? kNoKey : static_cast<unsigned char>(pending[0]); }
  int Read() override {
    if (pending.empty()) return kNoKey;
    const int c = static_cast<unsigned char>(pending[0]);
    pending.erase(0, 1);
    return c;
  }
  bool Carrier() override { return true; }
  void Deactivate() override {}
  int WaitDescriptor() const override { return -1; }
  std::vector<int> Descriptors() const override { return {}; }
};

// Seconds after midnight of the test clock.
inline double& TestSeconds() {
  static double seconds = 12 * 3600;
  return seconds;
}

inline ClockReading TestClockNow() {
  ClockReading now = FakeNoon(0);
  const long long ms = static_cast<long long>(TestSeconds() * 1000);
  now.hour = static_cast<int>(ms / 3600000);
  now.minute = static_cast<int>(ms / 60000 % 60);
  now.second = static_cast<int>(ms / 1000 % 60);
  now.millisecond = static_cast<int>(ms % 1000);
  return now;
}

// Hands the line the next answer whenever the game waits for one; the
// paging prompt is answered by itself. Pauses move the test clock.
class ScriptWaiter : public Waiter {
 public:
  ScriptWaiter(ScriptedLine* line, DoorSession* session) : line_(line), session_(session) {}
  void WaitForInput(const std::vector<int>&, int) override {
    if (!line_->pending.empty()) return;
    // The caller reads the last screen and presses a key.
    if (session_->flow.lastScreenWait) {
      line_->pending = "\r";
      return;
    }
    if (session_->flow.pagingPrompt) {
      line_->pending = pagingAnswer + "\r";
      return;
    }
    if (line_->script.empty()) throw ScriptEnded{};
    if (beforeAnswer) beforeAnswer(line_->script.front());
    line_->pending = line_->script.front() + "\r";
    line_->script.pop_front();
  }
  void Sleep(int ms) override { TestSeconds() += ms / 1000.0; }

  // Runs before each answer is typed, given the answer: another node's
  // change made while the game waits.
  std::function<void(const std::string&)> beforeAnswer;
  // What the paging prompt is answered with (Enter after it).
  std::string pagingAnswer;

 private:
  ScriptedLine* line_;
  DoorSession* session_;
};

// One game directory per test with room for 20 players, one player in
// record 2 and the caller's session attached to a script.
class PlayTest : public ::testing::Test {
 protected:
  static constexpr int kPlayer = 2;

  void SetUp() override {
    GalaxyOptions options;
    options.players = 20;
    galaxy_.emplace(options);
    TestSeconds() = 12 * 3600;
    SetTestClock(TestClockNow);
    SeedRandom(1);

    InitDoorSession(session_, DoorProgram::kGame);
    auto line = std::make_unique<ScriptedLine>();
    line_ = line.get();
    session_.run.line = std::move(line);
    auto waiter = std::make_unique<ScriptWaiter>(line_, &session_);
    waiter_ = waiter.get();
    session_.run.waiter = std::move(waiter);
    session_.terminal.local = false;
    session_.caller.directExit = true;
    session_.run.gameDirectory = galaxy_->Path();
    session_.clock.sessionDeadline = TestSeconds() + 1800;  // 30 minutes

    game_ = std::make_unique<Game>(session_);
    game_->files = galaxy_->Files();
    game_->data = GameData::Open(game_->files);
    game_->general = game_->data.GetGeneral();
    game_->warps = LoadWarpTable(game_->data);
    game_->today = DayNumber(ReadClock(), game_->general.StartYear);
    game_->player = kPlayer;
    game_->playerName = "Tester";
    session_.status.playerName = "Tester";
    home_ = HomeSector();
    MakePlayer(kPlayer, "Tester", home_);
  }

  void TearDown() override {
    SetTestClock(nullptr);
    game_.reset();
    galaxy_.reset();
  }

  // The player's sector: one beyond sector 400, not the Cabal's home, with a
  // warp out of the Union. The layout differs from galaxy to galaxy.
  int HomeSector() {
    for (int s = 400; s <= game_->SectorCount(); ++s) {
      if (s == game_->general.CabalHQ) continue;
      for (int slot = 0; slot < 6; ++slot) {
        if (Warp(s, slot) > 7) return s;
      }
    }
    ADD_FAILURE() << "no home sector";
    return 400;
  }

  // A player in `record` with a standard ship in `sector`.
  void MakePlayer(int record, const std::string& name, int sector) {
    Data().UpdatePlayer(record, [&](PlayerRecord& p) {
      p.Name = name;
      p.NameLength = static_cast<std::int16_t>(name.size());
      p.Sector = static_cast<std::int16_t>(sector);
      p.LastSector = 0;
      p.TurnsLeft = 100;
      p.Fighters = 30;
      p.Holds = 20;
      p.Ore = p.Organics = p.Equipment = 0;
      p.Credits = 1000;
      p.BankCredits = 0;
      p.Team = 0;
      p.KilledBy = 0;
      p.LastDayOn = static_cast<std::int16_t>(game_->today);
    });
  }

  // Answers for the game's questions, in order.
  void Answers(std::initializer_list<std::string> answers) {
    for (const std::string& a : answers) line_->script.push_back(a);
  }

  // Runs `action` just before `answer` is typed (the first time it comes).
  void BeforeAnswer(const std::string& answer, std::function<void()> action) {
    waiter_->beforeAnswer = [answer, action, done = false](const std::string& next) mutable {
      if (done || next != answer) return;
      done = true;
      action();
    };
  }

  // Runs `command` until it returns or waits for an answer the script lacks.
  // Returns false when the game ended the run (DoorExit).
  bool Run(void (*command)(Game&)) {
    try {
      command(*game_);
    } catch (const ScriptEnded&) {
    } catch (const DoorExit&) {
      return false;
    }
    return true;
  }

  // The output so far, without colour codes; consumed.
  std::string Screen() {
    std::string plain;
    const std::string& out = line_->output;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
        std::size_t j = i + 2;
        while (j < out.size() && !std::isalpha(static_cast<unsigned char>(out[j]))) ++j;
        if (j < out.size() && out[j] == 'm') {
          i = j;
          continue;
        }
      }
      if (out[i] != '\r') plain += out[i];
    }
    line_->output.clear();
    return plain;
  }

  // The first sector beyond the Union whose port is of class 0 (`dock`) or a trading port.
  int PortSector(bool dock) {
    for (int s = 8; s <= game_->SectorCount(); ++s) {
      const int port = Data().GetSector(s).Port;
      if (port > 0 && (Data().GetPort(port).Class == 0) == dock) return s;
    }
    ADD_FAILURE() << "no such port";
    return 0;
  }

  GameData& Data() { return game_->data; }
  PlayerRecord Me() { return Data().GetPlayer(kPlayer); }
  void SetMe(const std::function<void(PlayerRecord&)>& change) { Data().UpdatePlayer(kPlayer, change); }
  void SetSector(int s, const std::function<void(SectorRecord&)>& change) { Data().UpdateSector(s, change); }
  int Warp(int sector, int slot) const {
    return game_->warps[static_cast<std::size_t>(sector)][static_cast<std::size_t>(slot)];
  }

  std::optional<GameDirectory> galaxy_;
  int home_ = 0;  // the player's sector at the start
  DoorSession session_;
  ScriptedLine* line_ = nullptr;
  ScriptWaiter* waiter_ = nullptr;
  std::unique_ptr<Game> game_;
};

// Every text of `texts` appears in `screen`, in this order.
inline ::testing::AssertionResult InOrder(const std::string& screen, std::initializer_list<std::string> texts) {
  const std::string missing = MissingInOrder(screen, texts);
  if (missing.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "missing (in order): \"" << missing << "\"\n--- screen ---\n" << screen;
}

inline bool Shows(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

}  // namespace starlane::testing
