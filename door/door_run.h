// What one run of a program holds for its whole life: SL2.DAT as read at
// the start, where the game and the program are, the command line, the
// devices (the caller's line, the local console, the waiter), the program's
// hooks for the exit path, where failures and notices go, and the marks of
// the start-up.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "door/key_decoder.h"
#include "door/platform.h"
#include "gamedb/config.h"

namespace starlane {

// What the program fills in so that the exit path can finish its work. Each
// hook may be empty (nothing to do).
struct DoorHooks {
  // Closes SLDATA.DAT, flushed to disk (first step of every orderly exit).
  std::function<void()> closeGameData;
  // Clears the logged-in player's on-line mark in the player record.
  std::function<void()> clearOnlineMark;
  // Rewrites the top-ten file.
  std::function<void()> writeTopTen;
  // Closes every file still open; called before any end of the program.
  std::function<void()> closeAllFiles;
  // Runs the sysop's shell (F2) and waits for it; empty = $SHELL or /bin/sh.
  std::function<void()> runShell;
  // Reads the carrier-detect bit of serial port n for the readers that
  // decide a local log-on by it; empty = TIOCMGET on the port's device.
  std::function<bool(int port)> probeCarrier;
};

struct DoorRun {
  GameConfig config;           // SL2.DAT as StartDoorSession read it
  bool configMissing = false;  // SL2.DAT was missing: the defaults are in use
  std::string gameDirectory = ".";
  std::vector<std::string> commandArgs;   // the command line after the name
  std::string programDirectory;           // where this program's binary lives
  std::vector<int> inheritedDescriptors;  // open above 2 when the program started
  DoorHooks hooks;

  std::unique_ptr<CallerLine> line;       // remote sessions only
  CallerKeys callerKeys;                  // the keys decoded from the line's bytes
  std::unique_ptr<LocalConsole> console;  // may be absent
  std::unique_ptr<Waiter> waiter;

  // Where sysop notices go when there is no local console (empty = standard
  // error when that is not a terminal).
  std::function<void(std::string_view)> noticeFallback;
  // Where StartFailure writes besides ERRORS.DOR, the caller's line and the
  // local console: standard error and standard output, each device once
  // (InitDoorSession sets it; tests capture it).
  std::function<void(std::string_view)> failureStreams;

  // From the start of StartDoorSession until the program has opened its
  // files: a failure then also reaches the caller (StartFailure).
  bool starting = false;
  // While a program only looks at the drop file (SLMAINT finding the
  // caller's line): a failure then throws QuietStartFailure, showing and
  // logging nothing, and a local log-on is not announced.
  bool quietStart = false;
};

}  // namespace starlane
