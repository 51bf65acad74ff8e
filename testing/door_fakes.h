// Fakes of the caller's line, the local console and the waiter for the
// tests of the door layer, with a test clock that the waiter moves on.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "door/door.h"
#include "gamedb/clock.h"

namespace starlane::testing {

// The clock of the tests: milliseconds after midnight of 1 June 2026;
// passing midnight moves on to the next day.
class FakeClock {
 public:
  explicit FakeClock(long long startMs) : ms_(startMs) {
    SetTestClock([this] { return Reading(); });
  }
  ~FakeClock() { SetTestClock({}); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void Advance(long long ms) { ms_ += ms; }
  void SetSeconds(long long seconds) { ms_ = seconds * 1000; }
  long long Milliseconds() const { return ms_; }
  int Seconds() const { return static_cast<int>((ms_ / 1000) % 86400); }

  ClockReading Reading() const {
    ClockReading r;
    r.year = 2026;
    r.month = 6;
    r.day = 1 + static_cast<int>(ms_ / 86400000);
    const long long inDay = ms_ % 86400000;
    r.hour = static_cast<int>(inDay / 3600000);
    r.minute = static_cast<int>(inDay / 60000 % 60);
    r.second = static_cast<int>(inDay / 1000 % 60);
    r.millisecond = static_cast<int>(inDay % 1000);
    return r;
  }

 private:
  long long ms_;
};

// Bytes the caller types, each available from a time on.
class FakeLine : public CallerLine {
 public:
  explicit FakeLine(FakeClock& clock) : clock_(clock) {}

  // `text` arrives `afterMs` from now.
  void Type(const std::string& text, long long afterMs = 0) {
    for (char c : text) typed_.push_back({clock_.Milliseconds() + afterMs, static_cast<unsigned char>(c)});
  }

  bool Activate() override { return activateResult; }
  bool SetLineParameters(long speed, bool sevenBits) override {
    lastSpeed = speed;
    lastSevenBits = sevenBits;
    return true;
  }
  // The bytes show in `sent` in the order written; `writes` counts the
  // flushes that handed bytes to the line (the writes a real line makes). A
  // line that stalls keeps them until a flush gets through; one that hung up
  // drops them.
  void Write(std::string_view bytes) override {
    if (!carrier) return;
    if (stalls > 0 || !pending_.empty()) {
      pending_ += bytes;
    } else {
      sent += bytes;
    }
    unflushed_ += bytes.size();
  }
  FlushResult Flush(int) override {
    if (!carrier) {
      pending_.clear();
      unflushed_ = 0;
      return FlushResult::kHungUp;
    }
    if (stalls > 0) {
      --stalls;
      return FlushResult::kStalled;
    }
    sent += pending_;
    pending_.clear();
    if (unflushed_ > 0) ++writes;
    unflushed_ = 0;
    return FlushResult::kDone;
  }
  int Peek() override {
    if (typed_.empty() || typed_.front().at > clock_.Milliseconds()) return kNoKey;
    return typed_.front().byte;
  }
  int Read() override {
    const int c = Peek();
    if (c != kNoKey) typed_.pop_front();
    return c;
  }
  bool Carrier() override { return carrier; }
  void Deactivate() override { ++deactivations; }
  int WaitDescriptor() const override { return -1; }
  std::vector<int> Descriptors() const override { return {}; }
  // When the next typed byte arrives (test clock ms); -1 when none will.
  long long NextArrival() const { return typed_.empty() ? -1 : typed_.front().at; }

  std::string sent;  // everything the caller received
  long long writes = 0;
  bool carrier = true;
  bool activateResult = true;
  int stalls = 0;
  int deactivations = 0;
  long lastSpeed = 0;
  bool lastSevenBits = false;

 private:
  struct Typed {
    long long at;
    int byte;
  };
  FakeClock& clock_;
  std::deque<Typed> typed_;
  std::string pending_;
  std::size_t unflushed_ = 0;
};

class FakeConsole : public LocalConsole {
 public:
  explicit FakeConsole(FakeClock& clock) : clock_(clock) {}
  void Type(const std::string& text, long long afterMs = 0) {
    for (char c : text) keys_.push_back({clock_.Milliseconds() + afterMs, static_cast<unsigned char>(c)});
  }
  void PressFunctionKey(int scanCode, long long afterMs = 0) {
    keys_.push_back({clock_.Milliseconds() + afterMs, kFunctionKey + scanCode});
  }
  void Write(std::string_view bytes) override { shown += bytes; }
  void Flush() override {}
  int ReadKey() override {
    if (keys_.empty() || keys_.front().at > clock_.Milliseconds()) return kNoKey;
    const int key = keys_.front().key;
    keys_.pop_front();
    return key;
  }
  void Suspend() override { ++suspensions; }
  void Resume() override { ++resumptions; }
  int WaitDescriptor() const override { return -1; }
  bool Present() const override { return present; }
  bool IsMachineConsole() const override { return machineConsole; }
  long long NextArrival() const { return keys_.empty() ? -1 : keys_.front().at; }

  std::string shown;  // everything written to the local screen
  bool present = true;
  bool machineConsole = true;  // false: a terminal a caller may be on
  int suspensions = 0;
  int resumptions = 0;

 private:
  struct Key {
    long long at;
    int key;
  };
  FakeClock& clock_;
  std::deque<Key> keys_;
};

// Moves the test clock on by each wait, or to the next key typed when that
// comes first (a wait for input ends when input arrives).
class FakeWaiter : public Waiter {
 public:
  explicit FakeWaiter(FakeClock& clock) : clock_(clock) {}
  void WaitForInput(const std::vector<int>&, int ms) override {
    long long until = clock_.Milliseconds() + ms;
    const long long key = nextInput ? nextInput() : -1;
    if (key >= 0) until = std::min(until, key);
    clock_.Advance(until - clock_.Milliseconds());
    ++waits;
  }
  void Sleep(int ms) override {
    clock_.Advance(ms);
    slept += ms;
    ++sleeps;
  }
  long long waits = 0;
  long long sleeps = 0;
  long long slept = 0;
  // The test clock ms of the next key still to come on either side; -1 when none.
  std::function<long long()> nextInput;

 private:
  FakeClock& clock_;
};

// A session wired to fakes: remote (with snooping) unless made local.
struct FakeSession {
  explicit FakeSession(DoorProgram program = DoorProgram::kGame, long long startSeconds = 12 * 3600)
      : clock(startSeconds * 1000) {
    auto l = std::make_unique<FakeLine>(clock);
    auto c = std::make_unique<FakeConsole>(clock);
    auto w = std::make_unique<FakeWaiter>(clock);
    line = l.get();
    console = c.get();
    waiter = w.get();
    session.run.line = std::move(l);
    session.run.console = std::move(c);
    session.run.waiter = std::move(w);
    // Keys already there that a wait does not take (the caller's, while the
    // sysop answers) do not end it.
    waiter->nextInput = [this] {
      long long next = -1;
      for (const long long at : {console->NextArrival(), line != nullptr ? line->NextArrival() : -1LL}) {
        if (at > clock.Milliseconds() && (next < 0 || at < next)) next = at;
      }
      return next;
    };
    InitDoorSession(session, program);
    session.run.noticeFallback = [this](std::string_view text) { notices += std::string(text) + "\n"; };
    session.run.failureStreams = [this](std::string_view text) { failures += std::string(text) + "\n"; };
    session.terminal.snoop = true;
    session.clock.sessionDeadline = static_cast<double>(startSeconds + 1800);
    session.clock.warningTime = session.clock.sessionDeadline - 180;
    session.caller.directExit = true;
    session.caller.boardName = "Test Board";
    session.caller.userFirst = "Joe";
    session.caller.userLast = "Bloggs";
    session.caller.sysopFirst = "Sam";
    session.caller.sysopLast = "Sysop";
  }
  void MakeLocal() {
    session.terminal.local = true;
    session.caller.localOption = true;
    session.run.line.reset();
    line = nullptr;
  }
  // Runs `f`, expecting it to leave the program; returns the exit.
  template <class F>
  std::optional<DoorExit> ExitOf(F f) {
    try {
      f();
    } catch (const DoorExit& e) {
      return e;
    }
    return std::nullopt;
  }

  FakeClock clock;
  FakeLine* line = nullptr;
  FakeConsole* console = nullptr;
  FakeWaiter* waiter = nullptr;
  std::string notices;
  std::string failures;  // what a start-up failure wrote to standard error and output
  DoorSession session;
};

}  // namespace starlane::testing
