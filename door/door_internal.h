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

// Waits at most `ms` (never more than 50) for a key from either side; the
// pending output is flushed first.
void WaitForKeys(DoorSession& session, int ms);

// A message for the sysop: the local console, or standard error when there
// is no console and standard error is not a terminal (the caller's, then).
void LocalNotice(DoorSession& session, std::string_view text);

// A line typed on the local console only (the sysop's answers), echoed there;
// CR ends it, BS erases. Returns nothing special when there is no console.
std::string LocalInput(DoorSession& session, std::string_view prompt);

// "OPENING " + name on the local console when debug is set.
void TraceOpening(DoorSession& session, const std::string& name);

// Writes to the console without moving the tracked cursor (status line).
void WriteConsoleRaw(DoorSession& session, std::string_view text);

// The midnight roll-over of the session deadline.
void MidnightRollover(DoorSession& session);

// The paging prompt.
void PagingPrompt(DoorSession& session);

// SendText of an answer's prompt. A key the sysop has already typed belongs
// to the answer, Enter and Backspace included, so none of it is dropped.
void SendAnswerPrompt(DoorSession& session, std::string_view prompt);

// The whole-minute and whole-second time left (never below 0).
int SecondsLeft(const DoorSession& session);

// midnightPending from the deadline.
void MarkMidnight(DoorSession& session);

// Deletes `name` in the game directory; a missing file is no error (the
// trap's rule for deleting). Throws GameError for other failures.
void RemoveGameFile(DoorSession& session, const std::string& name);

// The path of `name` in the game directory.
std::string GamePath(const DoorSession& session, const std::string& name);

// The game's or the editor's name in messages ("SL2" / "SLE").
bool IsGame(const DoorSession& session);

}  // namespace starlane::door_internal
