// The sysop in SLEDIT while the callers play: one visit of SLEDIT /L after
// another, each changing the bank balance, probes or mines of a few players
// (the callers among them) and looking at the Cabal's groups and the game's
// settings. Each change must be one locked update of the edited field only:
// a stale copy of a player written back would undo the fighters, cargo and
// credits the game gave the player meanwhile, which the checks would see.
#pragma once

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "testing/harness.h"
#include "tools/soak/soak.h"

namespace starlane::soak {

class SysopEditor {
 public:
  // The sysop edits player records 2 .. `lastRecord`.
  SysopEditor(const std::string& directory, const std::string& password, int lastRecord, unsigned seed);

  // Starts a visit, answers what SLEDIT asks; `ending` makes the sysop leave
  // at the next menu. False once the sysop is done.
  bool Poll(Clock::time_point now, bool ending);
  int Descriptor() const { return program_ ? program_->Line().Descriptor() : -1; }
  void Stop() { program_.reset(); }

  const Accounts& Books() const { return accounts_; }
  const std::vector<std::string>& Failures() const { return failures_; }

 private:
  void StartVisit();
  // The answer to the prompt the screen ends with, or nothing when it ends with none.
  std::optional<std::string> Reply(bool ending);
  int Draw(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string directory_;
  std::string password_;
  int lastPlayerRecord_;
  std::mt19937 random_;
  std::unique_ptr<harness::Program> program_;
  std::size_t answeredAt_ = 0;  // screen length when the last answer was typed
  Clock::time_point lastChange_;
  std::size_t lastSize_ = 0;
  int commandsLeft_ = 0;  // main-menu commands before this visit leaves
  bool playerChosen_ = false;
  bool fieldEdited_ = false;
  bool done_ = false;
  std::optional<std::string> pending_;  // the answer being thought over
  Clock::time_point replyAt_;
  Accounts accounts_;
  std::vector<std::string> failures_;
};

}  // namespace starlane::soak
