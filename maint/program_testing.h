// Helpers of the tests that run the real SLMAINT (and SL2, SLRI): a game
// directory with a galaxy made by the real SLRI, and runs of the programs on
// the door harness under faketime, so that a test can move days: day 0 is
// the day the galaxy was made.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "door/harness.h"
#include "door/program_runs.h"
#include "gamedb/clock.h"
#include "gamedb/game_data.h"

namespace starlane::testing {

class MaintGameDirectory {
 public:
  // A galaxy with `players` slots; `network` sets SL2.DAT's item 10.
  explicit MaintGameDirectory(int players = 10, bool network = false);
  ~MaintGameDirectory();
  MaintGameDirectory(const MaintGameDirectory&) = delete;
  MaintGameDirectory& operator=(const MaintGameDirectory&) = delete;

  const std::string& Path() const { return path_; }
  FileOptions Files() const;
  GameData Data() const { return GameData::Open(Files()); }
  // The day number on `day` days after the galaxy was made.
  int Today(int day) const;
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  bool network_;
};

// "program" from the build, in `game`, on `day`, with `args`; on a
// pseudo-terminal unless `line` says otherwise.
std::unique_ptr<harness::Program> StartProgram(const MaintGameDirectory& game, const std::string& program, int day,
                                               const std::vector<std::string>& args,
                                               harness::LineKind line = harness::LineKind::kTerminal);


}  // namespace starlane::testing
