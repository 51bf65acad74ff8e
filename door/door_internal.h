// Helpers shared by the files of the door layer; not for the programs.
#pragma once

#include <string>
#include <string_view>

#include "door/door.h"

namespace starlane::door_internal {

// The clock as the layer reads it: seconds after midnight, with the fraction
// for Pause, whole for every other comparison.
double PreciseNow();
int WholeNow();

// Hands the buffered output to the caller's line; a stalled line shows
// "FLOW " on the status line and is waited for until it takes the bytes or
// hangs up.
void FlushLine(DoorSession& session);

// Waits for a key from the local console and, with `fromCaller`, from the
// caller, the pending output flushed first; no longer than to the next
// deadline of an answer (MillisecondsToNextDeadline). A wait that does not
// read the caller's keys must not wake on them.
void WaitForKeys(DoorSession& session, bool fromCaller = true);

// Milliseconds to the next moment the input loop has work without a key:
// with `answer`, the keyboard time-out (remote), the session's end (game),
// the midnight roll-over and the next second of the status line's clock
// (when shown); a line whose carrier must be looked at (a serial port) every
// so often; at most until midnight. Nothing else wakes an idle caller.
int MillisecondsToNextDeadline(const DoorSession& session, bool answer);

// A message for the sysop: the local console, or standard error when there
// is no console and standard error is not a terminal (the caller's, then).
void LocalNotice(DoorSession& session, std::string_view text);

// A line typed on the local console only (the sysop's answers), echoed there;
// CR ends it, BS erases. Empty when there is no console or it went away.
std::string LocalInput(DoorSession& session, std::string_view prompt, bool lineEnd = true);

// "OPENING " + name on the local console when debug is set.
void TraceOpening(DoorSession& session, const std::string& name);

// Writes to the console without moving the tracked cursor (status line).
void WriteConsoleRaw(DoorSession& session, std::string_view text);

// The midnight roll-over of the session deadline.
void MidnightRollover(DoorSession& session);

// The paging prompt.
void PagingPrompt(DoorSession& session);

// Follows the text on the caller's screen (door.h: results are not wiped
// unread); SendRemote and, in local mode, ShowLocal call it.
void FollowCallerScreen(TerminalModes& terminal, std::string_view text);
// The caller has had the screen before them: nothing on it is unread.
void MarkScreenRead(TerminalModes& terminal);

// A question to the sysop on row 25 of the local screen, over the status
// line, so that the screen above it neither moves nor scrolls; the status
// line and the cursor come back afterwards.
std::string SysopInput(DoorSession& session, std::string_view prompt);

// SendText of an answer's prompt. A key the sysop has already typed belongs
// to the answer, Enter and Backspace included, so none of it is dropped.
void SendAnswerPrompt(DoorSession& session, std::string_view prompt);

// The whole seconds left before the session deadline (never below 0).
int SecondsLeft(const SessionClock& clock);

// midnightPending from the deadline.
void MarkMidnight(SessionClock& clock);

// Deletes `name` in the game directory; a missing file is no error (the
// trap's rule for deleting). Throws GameError for other failures.
void RemoveGameFile(DoorSession& session, const std::string& name);

// The path of `name` in the run's game directory (a full path stays as it is).
std::string GamePath(const DoorRun& run, const std::string& name);

// False for the editor, whose output, input and keys follow its own rules.
bool IsGame(const DoorSession& session);

}  // namespace starlane::door_internal
