// What the sysop's facilities and the local status line (row 25) go by
// besides the caller's facts and the clock: the line's stall, the shell key's
// setting, and the game's settings and name that the line shows.
#pragma once

#include <string>

namespace starlane {

struct SysopStatus {
  bool flowControl = false;  // the line stalled: "FLOW " shown until it takes the bytes
  bool shellKey = false;     // the sysop switched F2 on (STARLANE_SYSOP_SHELL)
  bool network = false;      // SL2.DAT's network setting: "N" shown
  bool aliases = false;      // SL2.DAT's aliases are in use: playerName shown
  std::string playerName;    // the player's game name (set by the game)
};

}  // namespace starlane
