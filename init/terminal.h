// The few terminal facilities SLRI needs from the system: whether a stream is
// a terminal, echo off for a typed password, the locale's character set, and
// putting the screen right again when the run is interrupted.
#pragma once

namespace starlane {

bool IsTerminal(int fd);

// True when the locale's character set is UTF-8 (box characters are then
// written as UTF-8 instead of code page 437).
bool Utf8Locale();

// While alive, the terminal on `fd` neither echoes nor waits for a whole line.
class NoEchoInput {
 public:
  explicit NoEchoInput(int fd);
  ~NoEchoInput();
  NoEchoInput(const NoEchoInput&) = delete;
  NoEchoInput& operator=(const NoEchoInput&) = delete;

 private:
  int fd_;
  bool changed_ = false;
};

// On SIGINT, SIGTERM or SIGHUP: restore the terminal's input settings, reset
// the scroll region and colours when `screen` is set, then end as the signal
// would have ended the program.
void RestoreTerminalOnSignals(bool screen);

}  // namespace starlane
