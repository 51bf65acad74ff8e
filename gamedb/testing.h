// Test helpers: a temporary game directory and a blank game file.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "gamedb/game_data.h"

namespace starlane::testing {

// Owns one directory for its lifetime and deletes it with all its contents at the end. Copying is
// disabled because two owners would delete the same directory.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "starlane-XXXXXX").string();
    // mkdtemp overwrites the six X's in the buffer, so `pattern` holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
  }
  ~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  FileOptions Options(bool network = false) const {
    FileOptions o;
    o.directory = path_;
    o.network = network;
    return o;
  }

 private:
  std::string path_;
};

// Writes a game file with `players` slots, 1000 sectors, 320 ports, 100
// planets and a general record holding only the bounds.
inline GameData MakeBlankGame(const FileOptions& options, int players) {
  GameData data = GameData::Create(options);
  GeneralRecord g;
  // Each bound builds on the one before: 8 players give 9, 1009, 1329 and 1429. Every bound must
  // fit in 16 bits, so `players` can be at most 31346.
  g.LastPlayerRecord = static_cast<std::int16_t>(players + 1);
  g.LastSectorRecord = static_cast<std::int16_t>(g.LastPlayerRecord + 1000);
  g.LastPortRecord = static_cast<std::int16_t>(g.LastSectorRecord + 320);
  g.LastPlanetRecord = static_cast<std::int16_t>(g.LastPortRecord + 100);
  g.StartYear = 26;
  data.PutGeneral(g);
  DataRecord blank = DataRecord::Blank();
  // Starts at 2, the first player slot, and fills every record through the last planet.
  for (int n = 2; n <= g.LastPlanetRecord; ++n) data.PutRecord(n, blank);
  data.SetMap(*RecordMap::FromGeneral(g, nullptr));
  return data;
}

}  // namespace starlane::testing
