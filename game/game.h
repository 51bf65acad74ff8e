// The run state of one caller's visit to SL2 and the play loop's flags.
//
// One Game lives for the whole run. Records are never cached here except the
// general record read at start-up and the warp table; every command reads
// and writes the records it touches.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "gamedb/config.h"
#include "gamedb/game_data.h"
#include "gamedb/players.h"
#include "gamedb/route.h"
#include "gamedb/session_lock.h"

namespace starlane {

struct Game {
  DoorSession& session;
  FileOptions files;
  GameConfig config;
  GameData data;
  GeneralRecord general;  // as read at start-up
  int today = 0;          // day number at start-up

  int player = 0;  // the player's record number
  // Held from the moment the player's record is known to the end of the
  // run: a second node is refused the same ship.
  std::optional<PlayerSessionLock> sessionLock;
  std::string playerName;  // without trailing blanks
  bool newPlayer = false;
  bool onToday = false;  // the player had already played today

  // Which ships are in a sector is asked of the location index
  // (GameData::Occupants) whenever it is shown; no table of every player
  // is kept.
  WarpTable warps;

  // Loop flags of the play loop.
  bool redisplay = false;
  bool reenter = false;
  bool shipDestroyed = false;
  bool killedByMine = false;  // the ship-destroyed handling names the mine
  bool sensorMode = false;

  int repairCounter = 0;  // turns bought at the dock; used by the computer

  // The computer breaks down at most once a run; it works again when the
  // turns left, less the turns bought since, have fallen to repairedAt.
  bool malfunctionSeen = false;
  int repairedAt = 0;
  // The sectors the autopilot has still to fly to, in order.
  std::vector<int> autopilot;
  int gambles = 0;  // gambles made in this run

  // The day's sale fractions, drawn at log-on (DaySales); 0 = no sale.
  double planetSale = 0;
  double holdSale = 0;
  double fighterSale = 0;

  explicit Game(DoorSession& s) : session(s) {}

  int SectorCount() const { return data.Map().SectorCount(); }
  bool AnsiOn() const { return session.terminal.ColourOn(); }
  const ScreenCodes& Screen() const { return session.terminal.screen; }
};

// The current minute of day, for updates stamped "now".
int MinuteNow();

// The name of team `team` without trailing blanks; empty when the team has
// no record in SLTEAM.DAT or no name.
std::string TeamNameOf(const Game& game, int team);

// The warps of `sector` above 0 in slot order, each number with its blank,
// joined by `separator`.
std::string WarpListText(const Game& game, int sector, std::string_view separator);

// The team of the player in record `owner`, 0 when `owner` is no player record.
int TeamOfPlayer(const Game& game, int owner);

// Whether the ship of record `r` is gone from play: destroyed, or in no
// sector (another node may have destroyed it while its pilot answered).
bool ShipLost(const Game& game, const PlayerRecord& r);

// `value` with its sign blank, right-aligned in `width` columns.
std::string RightAligned(long long value, std::size_t width);

// The first character of an answer, upper-cased; 0 for an empty answer.
char FirstLetter(std::string_view answer);

}  // namespace starlane
