// The error trap of the game, the editor and the maintenance run.
//
// A program runs each trapped operation through Trapped(), naming the
// operation by its location number. The trap turns the expected failures
// into flags (openFailed, the flow-control flag, a numeric answer of 0),
// retries device I/O errors, and turns everything else into one line
// appended to ERRORS.DOR, a notice on the local console and the end of the
// program. The rules differ per program (DoorSession::program).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "gamedb/errors.h"

namespace starlane {

struct DoorSession;

// The trapped operations. ERRORS.DOR names the failing one by its number.
enum TrapLocation : int {
  kTrapNumericAnswer = 999,  // numeric value of an answer
  kTrapDeleteFile = 1000,    // deleting a file
  kTrapGameData = 1001,      // a record of SLDATA.DAT (or SLNAME.BAK)
  kTrapSmallFiles = 1002,    // a record of the name, message or team files
  kTrapOpenTextFile = 2710,  // opening a text file for reading
  kTrapOpenLine = 64001,     // opening the caller's line
  kTrapOpenTimeoff = 64002,  // opening the node's TIMEOFF file
  kTrapOpenConfig = 64006,   // opening SL2.DAT
  kTrapSendSerial = 64007,   // sending to the serial device
  kTrapHandOver = 64008,     // starting the next program in a hand-over
  kTrapItself = 64020,       // the trap itself, and errors of no listed operation
};

// How often a device I/O error is retried before it counts as untrapped.
inline constexpr int kDeviceRetries = 20;

// Runs `op` under the trap. True when it succeeded; false when it failed and
// the trap's rule says to continue after it (the caller tests the flags).
// Untrapped failures end the program (DoorExit).
bool Trapped(DoorSession& session, int location, const std::function<void()>& op);

// The rule for `code` at `location`, for a failure that did not come from a
// GameError (the caller already knows the code). Returns when the program
// continues (after the operation, or to try it again), ends it otherwise.
void TrapError(DoorSession& session, int code, int location);

// Logs the failure to ERRORS.DOR (the code, the location and `detail`, which
// names the file and the system's error), shows it and the notice on the
// local console, and ends the program with status 1. A log that cannot be
// written is said on the console instead of the notice.
// During the start-up (DoorRun::starting) it is a StartFailure naming
// `detail`.
[[noreturn]] void UntrappedError(DoorSession& session, int code, int location, const std::string& detail = {});

// Ends a start-up that cannot go on (a missing or bad drop file, a serial
// line that cannot be used, a game directory that cannot be written, an
// error before the program's files are open). The message is appended to
// ERRORS.DOR after the log line of `code` and `location` when the directory
// allows, and shown on the local console, sent to the caller's line and
// written to standard error and standard output: under a BBS that runs the
// door on a pseudo-terminal or on pipes, that is where the caller is. Lines
// of `message` are separated by "\n". Status 1.
[[noreturn]] void StartFailure(DoorSession& session, int code, int location, const std::string& message);

// "Untrapped SL2(SUB1) Error>  53 Line>  2710" (SLE for the editor).
std::string ErrorLogLine(const DoorSession& session, int code, int location);

// The location number for an error that reached the top of a program: the
// file named in the GameError's location picks 1001 or 1002, else 64020.
int TrapLocationOf(const GameError& error);

// True when the leading number of the answer is beyond the single-precision
// range (the trap's rule 999; LeadingNumber gives 0 for it).
bool AnswerOverflows(std::string_view answer);

}  // namespace starlane
