// Contenders: processes beside the callers that update the arena's records
// (the stock of each arena port, the fighters of each arena sector) tens of
// thousands of times a second, one locked update after another with a short
// pause after each round, for the soak's length.
//
// Each update rewrites its record whole from the fresh read it made, and
// changes only the last byte of the record, which no program uses, and puts
// it back at the end. Nothing they do shows in the accounts; but a caller's
// trade or fighter drop on the same record that a wrong lock let fall
// between a contender's read and its write is lost, and the checks find the
// port units or fighters that the callers were told of missing.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <string>
#include <vector>

#include "gamedb/record_file.h"
#include "tools/soak/soak.h"

namespace starlane::soak {

class Contenders {
 public:
  // Starts `count` contenders on the records of `galaxy`'s arena.
  Contenders(const FileOptions& files, const Galaxy& galaxy, int count, std::chrono::seconds length);
  ~Contenders();
  Contenders(const Contenders&) = delete;
  Contenders& operator=(const Contenders&) = delete;

  // Waits for every contender; what went wrong, and how many updates they made.
  std::vector<std::string> Finish();
  long long Updates() const { return updates_; }

 private:
  std::vector<pid_t> children_;
  std::vector<int> pipes_;  // each child's count of updates
  long long updates_ = 0;
};

}  // namespace starlane::soak
