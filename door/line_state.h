// How the session's output and input flow: the lines since the last pause,
// the paging prompt and its answer, the keys typed ahead, what waits to be
// sent, and where the session stands on its way out.
#pragma once

#include <cstddef>
#include <string>

namespace starlane {

struct LineState {
  int lineCount = 0;            // lines sent since the last pause or prompt
  std::string pageAnswer;       // last paging answer, upper case; "E" = end
  bool pagingPrompt = false;    // the paging prompt waits
  std::string stackedKeys;      // type-ahead, stacked commands, wrapped words
  std::string repeatLine;       // last answer that ended with "/" (Ctrl-R)
  std::size_t unsentBytes = 0;  // written to the line since its last flush
  // The line (and the local keyboard) looked at since the last flush or
  // wait: output looks once, and what comes after that is seen when the
  // program next waits, which wakes for it.
  bool lineLooked = false;
  bool consoleLooked = false;
  bool carrierLost = false;     // the carrier went, or an exit began
  bool loggedIn = false;        // the player's log-on is complete
  bool exiting = false;         // ReturnToBBS has begun
  bool lastScreenWait = false;  // the last screen waits for a key
  bool openFailed = false;      // a text file failed to open
};

}  // namespace starlane
