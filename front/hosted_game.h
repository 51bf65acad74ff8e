// Tests of the front door: a game to host, made once by the real SLRI and
// copied for each test.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gamedb/game_data.h"
#include "testing/program_runs.h"

namespace starlane {

inline std::string Bin(const std::string& program) { return std::string(STARLANE_BIN_DIR) + "/" + program; }

// A network-mode game with room for ten players, made once and copied.
class HostedGame {
 public:
  explicit HostedGame(bool network = true) : path_(harness::MakeTestDirectory("slfront")) {
    const std::string& made = Template(network);
    std::filesystem::copy(made, path_,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
  ~HostedGame() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  HostedGame(const HostedGame&) = delete;
  HostedGame& operator=(const HostedGame&) = delete;

  const std::string& Path() const { return path_; }
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  GameData Data() const {
    FileOptions files;
    files.directory = path_;
    files.network = true;
    return GameData::Open(files);
  }
  // The files of the game directory, below it too, whose bytes hold `text`.
  std::vector<std::string> FilesHolding(const std::string& text) const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      if (bytes.str().find(text) != std::string::npos) found.push_back(entry.path().string());
    }
    return found;
  }

 private:
  static const std::string& Template(bool network) {
    static std::string made[2];
    std::string& directory = made[network ? 1 : 0];
    if (directory.empty()) {
      directory = harness::MakeTestDirectory("slfront-template");
      harness::RunInitializer(
          directory, STARLANE_DATA_DIR, Bin("SLRI"),
          {"y", "editor secret", "10", "SL2RANK.DAT", "5", "N", "60", "8", "DOOR32.SYS", "Y", network ? "Y" : "N"});
    }
    return directory;
  }
  std::string path_;
};

}  // namespace starlane
