// The session's clock: when its time runs out, the warning before that, the
// time allowed for one answer, and what stops the clock.
#pragma once

#include <string>

namespace starlane {

// The deadline of a session whose time has not been set up yet.
inline constexpr double kNoDeadline = 1e9;

struct SessionClock {
  double sessionDeadline = kNoDeadline;  // seconds after midnight; may exceed 86400
  bool midnightPending = false;          // sessionDeadline lies past midnight
  double warningTime = 0;                // sessionDeadline - 180
  bool warningArmed = false;             // the minutes-remaining warning may show
  int lastWarnedMinutes = 5;             // minutes left at the last warning
  std::string keyboardTimeout = "5";     // minutes allowed for one answer
  double keyboardDeadline = 0;           // time of day the current answer times out
  int shownSeconds = -1;                 // seconds field last drawn on the status line
  bool chatting = false;                 // a sysop chat is running: the clock stands still
  bool callerIdle = false;               // the keyboard time-out ends the session
};

}  // namespace starlane
