/*
 * Turns a failed operation into one of three outcomes: carry on without it, repeat it, or log it
 * and end the program. Trapped runs an operation and catches its GameError, while TrapError takes
 * a code that has already been raised; both leave the verdict to Decide, which weighs the running
 * program, the error code and the trap location. Some verdicts also leave a mark in the session,
 * such as flow.openFailed or status.flowControl. While session.run.starting is set, a fatal error
 * goes through StartFailure, which shows it on the caller's line too; after that it goes to the
 * log and local notices.
 */
#include "door/error_trap.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/door_internal.h"
#include "gamedb/config.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane {

using namespace door_internal;

namespace {

// kContinue gives the operation up as failed but harmless, kRetry asks for it to be run again, and
// kUntrapped ends the program.
enum class Rule { kContinue, kRetry, kUntrapped };

const char* DebugPrefix(const DoorSession& session) {
  switch (session.program) {
    case DoorProgram::kEditor: return "SLESUB(1)";
    case DoorProgram::kMaintenance: return "SLMSUB(1)";
    case DoorProgram::kGame: break;
  }
  return "SL2SUB(1)";
}

const char* ProgramName(const DoorSession& session) {
  switch (session.program) {
    case DoorProgram::kEditor: return "SLEDIT";
    case DoorProgram::kMaintenance: return "SLMAINT";
    case DoorProgram::kGame: break;
  }
  return "SL2";
}

// Rules 2 to 9 for one failure; rule 2 (retry on a device I/O error) is the
// caller's, since only it can repeat the operation.
Rule Decide(DoorSession& session, int code, int location) {
  const DoorProgram program = session.program;
  // Tested before any location, so a device I/O error is retried even where other errors are
  // ignored, as at kTrapDeleteFile.
  if (code == kErrDeviceIO) return Rule::kRetry;
  // InputLine takes the answer's number as 0.
  if (program == DoorProgram::kGame && location == kTrapNumericAnswer && code == kErrOverflow) return Rule::kContinue;
  if (location == kTrapDeleteFile) return Rule::kContinue;
  if (program != DoorProgram::kMaintenance) {
    if (location == kTrapOpenTextFile) {
      // The flag tells a failed open apart from other continued errors. It is only set here, so an
      // earlier failure stays visible until something else resets it.
      session.flow.openFailed = true;
      return Rule::kContinue;
    }
    // Just these two codes count as an absent file; any other failure at this location falls
    // through to kUntrapped.
    if (location == kTrapOpenTimeoff && (code == kErrFileNotFound || code == kErrBadFileName)) {
      session.flow.openFailed = true;
      return Rule::kContinue;
    }
  }
  if (location == kTrapOpenConfig) {
    LocalNotice(session, kConfigMissingMessage);
    session.flow.openFailed = true;
    if (program != DoorProgram::kMaintenance) Pause(session, 3);
    return Rule::kContinue;
  }
  if (location == kTrapSendSerial && code == kErrDeviceTimeout) {
    // Flow control is switched on before the retry, so the next attempt runs under the changed
    // setting. A timeout at any other location is untrapped.
    session.status.flowControl = true;
    ShowStatusLine(session);
    return Rule::kRetry;
  }
  return Rule::kUntrapped;
}

void DebugLine(DoorSession& session, int code, int location) {
  if (!session.terminal.debug) return;
  LocalNotice(session, std::string(DebugPrefix(session)) + " DEBUG Error Trap Entry ERL= " + NumberText(location) +
                           " ERR=" + NumberText(code));
}

bool Names(const std::string& location, const char* file) { return location.find(file) != std::string::npos; }

}  // namespace

std::string ErrorLogLine(const DoorSession& session, int code, int location) {
  const char* who = session.program == DoorProgram::kEditor ? "SLE(SUB1)" : "SL2(SUB1)";
  return std::string("Untrapped ") + who + " Error> " + NumberText(code) + " Line> " + NumberText(location);
}

namespace {

// Keeps empty pieces: "a\n" gives "a" and "", and an empty text gives one empty line, so the
// result always has at least one element.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  lines.push_back(text.substr(from));
  return lines;
}

// Every place a start-up failure is shown, each device once.
void ShowEverywhere(DoorSession& session, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (session.run.console) ShowLocal(session, line + "\r\n");
    if (session.run.line && !session.terminal.local) SendRemote(session, line + "\r\n");
  }
  if (session.run.console) session.run.console->Flush();
  // Both devices are flushed before the streams are written and before StartFailure deactivates
  // the line, which could otherwise cut off the message.
  if (session.run.line) session.run.line->Flush(2000);
  for (const std::string& line : lines) {
    if (session.run.failureStreams) session.run.failureStreams(line);
  }
}

}  // namespace

void StartFailure(DoorSession& session, int code, int location, const std::string& message) {
  // Thrown before files are closed or anything is logged or shown, so a quiet start leaves all
  // reporting to whoever catches it.
  if (session.run.quietStart) throw QuietStartFailure{};
  if (session.run.hooks.closeAllFiles) session.run.hooks.closeAllFiles();
  std::vector<std::string> lines = SplitLines(message);
  std::string logged = ErrorLogLine(session, code, location);
  // The log entry stays on one line: a message of "a\nb" is appended as "  a  b".
  for (const std::string& line : lines) logged += "  " + line;
  try {
    AppendTextLine(GamePath(session.run, kErrorLogFile), logged);
  } catch (const GameError& e) {
    lines.push_back(std::string("(ERRORS.DOR cannot be written: ") + e.what() + ")");
  }
  // A door started outside its game directory finds no SL2.DAT first; the
  // failure that follows from the defaults says so.
  if (session.run.configMissing) lines.insert(lines.begin(), kConfigMissingMessage);
  ShowEverywhere(session, lines);
  if (session.run.line) session.run.line->Deactivate();
  EndProgram(session, 1);
}

void UntrappedError(DoorSession& session, int code, int location, const std::string& detail) {
  // StartFailure throws or ends the program, so the code below handles only errors after start-up.
  if (session.run.starting) {
    const std::string what = detail.empty() ? "error" + NumberText(code) : detail;
    StartFailure(session, code, location, std::string(ProgramName(session)) + " cannot start: " + what);
  }
  // The detail names the file and the system's error.
  const std::string line = ErrorLogLine(session, code, location) + (detail.empty() ? "" : "  " + detail);
  if (session.run.hooks.closeAllFiles) session.run.hooks.closeAllFiles();
  std::string unlogged;
  try {
    AppendTextLine(GamePath(session.run, kErrorLogFile), line);
  } catch (const GameError& e) {
    // A log that cannot be written (a full disk): the console still says why.
    unlogged = std::string("(ERRORS.DOR cannot be written: ") + e.what() + ")";
  }
  LocalNotice(session, line);
  // Ends here because the text below says the error was recorded, which would be untrue.
  if (!unlogged.empty()) {
    LocalNotice(session, unlogged);
    if (session.run.line) session.run.line->Deactivate();
    EndProgram(session, 1);
  }
  LocalNotice(session, "An untrapped error has been recorded to ERRORS.DOR. If the error");
  LocalNotice(session, "");
  LocalNotice(session, "persists, please report it to your Starlane distributor together");
  LocalNotice(session, "with the line above and what was being done when it happened.");
  LocalNotice(session, "");
  // Nothing more reaches the caller: no closing screen, no drop-file answer.
  if (session.run.line) session.run.line->Deactivate();
  EndProgram(session, 1);
}

void TrapError(DoorSession& session, int code, int location) {
  DebugLine(session, code, location);
  // With no operation to repeat, a kRetry verdict simply returns, just like kContinue.
  if (Decide(session, code, location) == Rule::kUntrapped) UntrappedError(session, code, location);
}

// True means op finished; false means its error was ignored. op may run several times, so it must
// be repeatable from the start.
bool Trapped(DoorSession& session, int location, const std::function<void()>& op) {
  for (int attempt = 0;; ++attempt) {
    try {
      op();
      return true;
    } catch (const GameError& e) {
      DebugLine(session, e.code(), location);
      switch (Decide(session, e.code(), location)) {
        case Rule::kContinue: return false;
        case Rule::kRetry:
          // A device that keeps failing is not retried for ever.
          if (attempt >= kDeviceRetries) UntrappedError(session, e.code(), location, e.what());
          if (session.run.waiter) session.run.waiter->Sleep(50);
          break;
        case Rule::kUntrapped: UntrappedError(session, e.code(), location, e.what());
      }
    }
  }
}

int TrapLocationOf(const GameError& error) {
  // The operation's location names the file; failing that, the detail.
  for (const std::string& text : {error.location(), std::string(error.what())}) {
    if (Names(text, "SLDATA.DAT") || Names(text, "SLNAME.BAK")) return kTrapGameData;
    if (Names(text, "SLNAME.DAT") || Names(text, "SLPMSG.DAT") || Names(text, "SLRMSG.DAT") ||
        Names(text, "SLTEAM.DAT")) {
      return kTrapSmallFiles;
    }
  }
  return kTrapItself;
}

// Judges only the leading number, without an exponent: "1E50" is read as 1 and does not overflow,
// while 4 followed by 38 zeros exceeds the largest float, about 3.4E38, and does.
bool AnswerOverflows(std::string_view answer) {
  const std::string s = TrimLeft(answer);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t start = i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  }
  // No digit or point after the optional sign means there is no number to overflow. A lone "."
  // passes on and converts to 0.
  if (i == start) return false;
  const double value = std::strtod(s.substr(0, i).c_str(), nullptr);
  // The value is parsed as a double so that it can be compared with the float limit; several
  // hundred digits overflow even that and become infinite.
  return !std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max();
}

}  // namespace starlane
