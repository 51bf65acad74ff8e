// SL2.DAT: the ten installation settings.
//
// Reading starts from the defaults and takes items in order, comma or line
// separated (a text item may be quoted; an unquoted one ends at a comma), so
// a short file keeps the defaults of its missing items. A missing file is a
// result, not an error: the caller prints kConfigMissingMessage.
#pragma once

#include <string>

#include "gamedb/record_file.h"

namespace starlane {

inline constexpr const char* kConfigFile = "SL2.DAT";
inline constexpr const char* kConfigMissingMessage = "SL2.DAT file missing. Using SL2 default info.";

struct GameConfig {
  std::string topTenFile = "SL2RANK.DAT";  // 1
  std::string idleTime = "5";              // 2, minutes, kept as text
  int aliases = 0;                         // 3, 1 = aliases and SLNAME.DAT
  int maxMinutes = 30;                     // 4
  int debug = 0;                           // 5
  std::string bbsInfoFile = "MESSAGES";    // 6
  int bbsType = 0;                         // 7, 0..7 and 8 DOOR32.SYS, 9 DOOR.SYS
  int gmon = 0;                            // 8
  int externalMaintenance = 0;             // 9, -1 = started by a BBS event
  int network = 0;                         // 10, non-zero = shared files and locks

  bool UsesAliases() const { return aliases == 1; }
  bool MaintenanceIsExternal() const { return externalMaintenance == -1; }
  bool IsNetwork() const { return network != 0; }
};

enum class ConfigStatus { kRead, kMissing };

// Reads SL2.DAT from the game directory into `config` (defaults first).
ConfigStatus ReadConfig(const FileOptions& options, GameConfig& config);

// Parses the text of an SL2.DAT (for tests and the reader).
GameConfig ParseConfig(const std::string& text);

// Writes the ten items, one per line, numbers with a blank for the sign.
void WriteConfig(const FileOptions& options, const GameConfig& config);

}  // namespace starlane
