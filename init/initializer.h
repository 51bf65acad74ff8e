// SLRI's run: the dialogue, SLDATA.DAT with its general record, player slots,
// galaxy, ports, planets and Cabal, the sysop map, the message files and, in
// normal mode, SL2.DAT and the other small files.
//
// Every input the run depends on is checked before anything is written:
// TEMPLATE.SL2 and PORTINIT.SL2, and in non-destructive mode an intact
// SLDATA.DAT and no SLDATA.BAK. A failed check ends the run with a message
// naming the file, leaving the game directory as it was. The files are then
// made in a directory of their own and moved into the game directory at the
// end, so a run stopped on the way leaves no part of the new game.
#pragma once

#include <string>

#include "gamedb/record_file.h"
#include "init/console.h"

namespace starlane {

inline constexpr const char* kBackupFile = "SLDATA.BAK";
constexpr int kPortsStartedDaysAgo = 10;
constexpr int kHeadquartersFighters = 4000;
constexpr int kPlanetCount = 100;

struct InitOptions {
  FileOptions files;  // the game directory
  bool nonDestructive = false;
};

// True when the command line holds "/N" (upper case) anywhere.
bool NonDestructiveRequested(int argc, const char* const* argv);

// Runs the initializer; returns the exit status (0 also when the sysop chose
// not to continue). File errors are reported as GameError and end the run.
int RunInitializer(Console& console, const InitOptions& options);

}  // namespace starlane
