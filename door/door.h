// The door layer: everything between a program and its caller.
//
// One DoorSession lives for the whole run. Every text a program shows and
// every answer it reads goes through the operations below, which send it to
// the local screen and/or the caller's line, colour it, count lines and page
// every 23, let the caller abort, suspend and type ahead, and watch the
// session's time limit, the keyboard time-out, the carrier and the sysop's
// function keys at every output and in every input loop.
//
// The game, the editor and the maintenance run share this code; `program`
// selects the editor's and maintenance's differences.
//
// Leaving the program. ReturnToBBS, the time and carrier exits, the hand-over
// to another program and every fatal error "never return": they throw
// DoorExit, which each program's main lets reach RunDoorProgram. Unwinding
// closes what is still open; RunDoorProgram then restores the terminal and
// either ends with the status or execs the program named in the exit. Game
// code must not catch DoorExit (it is deliberately not a std::exception, so a
// `catch (const std::exception&)` does not swallow it).
//
// Output is buffered: what a command writes goes out in one write when the
// program next waits for a key or pauses (or a large screen fills the
// buffer), never one write per text; each line of output looks at the
// caller's line once, for the type-ahead and the carrier both.
//
// Results are not wiped unread. The layer follows the caller's screen (the
// local one in local mode): where the cursor stands and which text was
// written since the caller last waited at a prompt (or sat through a Pause).
// Such text is unread, except prompts, blanks and bracketed titles such as
// "[Port]". When the game's ANSI screens are on (SetScreenCodes) and an
// output would erase unread text (ClearLower, a RowNN code with its
// ClearEol, ESC "[2J" before a redraw of the panel), the layer first shows
// the paging prompt on row 24 and waits for the caller, then restores the
// cursor and writes the output. A caller who has typed ahead is not held.
// So a command needs no pause of its own before the prompt area is cleared
// or the screen redrawn: its result lines stay until the caller has seen
// them. Plain screens never erase, so nothing changes there.
//
// Numbers: fields the original kept as 16-bit integers are `int` holding
// 16-bit values; whole-number single-precision fields are `int` as well;
// times, points and answer values are `double`.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/answer.h"
#include "door/caller_facts.h"
#include "door/door_run.h"
#include "door/error_trap.h"
#include "door/key_decoder.h"
#include "door/line_state.h"
#include "door/local_screen.h"
#include "door/platform.h"
#include "door/session_clock.h"
#include "door/sysop_status.h"
#include "door/terminal_modes.h"
#include "gamedb/config.h"
#include "gamedb/game_data.h"

namespace starlane {

enum class DoorProgram {
  kGame,         // SL2
  kEditor,       // SLEDIT: the editor's input, colour, keys and exit rules
  kMaintenance,  // SLMAINT: uses the error trap and the local console only
};

// A program started in place of this one when the exit is complete.
struct Handover {
  std::string program;            // path, or a bare name looked up on PATH
  std::vector<std::string> args;  // arguments after the program name
  std::string directory;          // change to it first; empty = stay
  bool searchPath = false;        // look `program` up on PATH
};

// Thrown in place of a start failure while session.run.quietStart is set.
struct QuietStartFailure {};

// Thrown by every way out of the program; caught by RunDoorProgram.
struct DoorExit {
  int status = 0;
  std::optional<Handover> handover;
};

struct DoorSession {
  DoorProgram program = DoorProgram::kGame;
  CallerFacts caller;  // the command line's, SL2.DAT's and the drop file's
  TerminalModes terminal;
  SessionClock clock;
  LineState flow;
  SysopStatus status;  // what the sysop's keys and the status line go by
  DoorRun run;         // the run's settings, files, devices and hooks

  bool IsEditor() const { return program == DoorProgram::kEditor; }
};

// Seconds a caller has to read the last screen before the door ends
// (ReturnToBBS), unless a key is pressed first.
inline constexpr int kLeavingWaitSeconds = 10;

// Texts of the layer.
inline constexpr const char* kColourReset = "\x1b[0m";
inline constexpr const char* kRemoteErase = "\b \b";
inline constexpr const char* kLocalErase = "\x1d \x1d";
inline constexpr const char* kProgramVersion = "Starlane ][ 6.31";
// Clears the screen and homes the cursor (terminals that keep the cursor
// where it was on ESC "[2J" would go on writing mid-screen); the local
// screen's status line is drawn again after it.
inline constexpr const char* kClearScreen = "\x1b[2J\x1b[H";

// Prepares the session for `program`: the devices are attached later
// (OpenCommLine, AttachLocalConsole) or by tests.
void InitDoorSession(DoorSession& session, DoorProgram program);

// --- output ---
// The full output operation: time display, sysop keys, type-ahead, colour,
// both destinations, line counting and paging, abort/suspend, time limit
// and time warning. SendLine adds CR LF; SendText does not but still counts.
void SendLine(DoorSession& session, std::string_view text = {});
void SendLine(DoorSession& session, std::string_view text, int colour);
void SendText(DoorSession& session, std::string_view text);
void SendText(DoorSession& session, std::string_view text, int colour);
// Local screen when local or snooping, caller when remote; no colour, no
// counting, no key polling, no time checks.
void SendRaw(DoorSession& session, std::string_view text, bool lineEnd);
// To the caller only (7-bit when commSettings holds "E", CP437 to UTF-8 with /U).
void SendRemote(DoorSession& session, std::string_view text);
// To the local screen only (when there is one); tracks the local cursor.
void ShowLocal(DoorSession& session, std::string_view text);
void BlankLines(DoorSession& session, int n);
// ESC "[3" colour ";40;1" [";5"] "m" text ESC "[0m"; clears `blink`.
std::string Colourize(std::string_view text, int colour, bool& blink);

// --- input ---
// Shows `prompt`, reads one answer as `options` say and returns it
// (door/answer.h).
Answer InputLine(DoorSession& session, std::string_view prompt, const InputOptions& options = {});
// One character from the caller (kNoKey when none waits).
int ReadRemoteChar(DoorSession& session);
// kNoKey when no caller character waits, else the character.
int PeekRemote(DoorSession& session);

// --- checks that may end the session (they throw DoorExit) ---
void CheckCarrier(DoorSession& session);
void CheckTimeLimit(DoorSession& session);

// Waits the whole seconds (nothing below 1), across midnight if need be.
void Pause(DoorSession& session, int seconds);

// --- screens and files ---
// Shows a text file with the abort/suspend header; false (flow.openFailed set)
// when it cannot be opened, silently.
bool ShowTextFile(DoorSession& session, const std::string& fileName);
void ShowCommandHelp(DoorSession& session);  // SL2CMNDS.DAT
void ShowMenuHelp(DoorSession& session);     // SL2MHELP.DAT in a window
void DrawWindow(DoorSession& session, std::string_view title, int row, int column, int height, int width, int colour);
void SetScreenCodes(TerminalModes& terminal, bool ansi);
void UpdateTimeDisplay(DoorSession& session);
// The time left as the status line shows it: " m:ss  ".
std::string TimeLeftText(const SessionClock& clock);
void PlaySound(DoorSession& session, int tune);  // 0-5
void ClearStatusLine(DoorSession& session);
void ErasePrompt(DoorSession& session);
// On the ANSI screens: before results still unread are written over by
// other text (which an erase sequence would notice itself), the paging
// prompt on row 24, unless keys are typed ahead. Starts a new page.
void HoldUnreadResults(DoorSession& session);
// Offers each player whose name contains `search` and returns the record
// number accepted, or 0 ("Not found.").
int FindPlayerByName(DoorSession& session, const FileOptions& files, const GameData& data, std::string_view search);

// --- sysop facilities and exit paths ---
// A two-byte local key (NUL + `scanCode`); consumed. Never fed from the caller.
void HandleSysopKey(DoorSession& session, int scanCode);
void SysopChat(DoorSession& session);
void ToggleSnoop(DoorSession& session);
void ForceLogoffWarning(DoorSession& session);
// Row 25 of the local screen, when the session is shown there.
void ShowStatusLine(DoorSession& session);
// The single exit path of the game and the editor.
[[noreturn]] void ReturnToBBS(DoorSession& session);

// Closes every file and ends the program with `status` (DoorExit).
[[noreturn]] void EndProgram(DoorSession& session, int status);
// Closes every file and starts `programName` (SL2, SLMAINT, SLEDIT) from this
// program's directory in its place, with the same command line. A program
// that cannot be started there is an untrapped error (ERRORS.DOR).
[[noreturn]] void HandOver(DoorSession& session, const std::string& programName);

// --- start-up ---
// Options from the command tail (the arguments after the program name).
void ParseCommandLine(DoorSession& session, const std::vector<std::string>& args);
// The same on the tail as one text.
void ParseCommandTail(DoorSession& session, std::string_view tail);
// Copies the SL2.DAT items the layer uses into the session.
void ApplyConfig(DoorSession& session, const GameConfig& config);
// Reads SL2.DAT through the error trap (a missing file: its message and the
// defaults) into session.run.config and applies it.
void ReadSessionConfig(DoorSession& session);
// Reads the drop file of caller.bbsType (ParseDropFile) into the session,
// announcing a log-on at the local workstation. A missing file ends the
// program with "\"NAME\" not found!"; a field that does not parse ends it
// with a message naming the file and line, and so does a caller without a
// name.
void ReadDropFile(DoorSession& session);
// "/L" without names: asks both names on the local console.
void AskLocalNames(DoorSession& session);
// Applies the name case rule to all names and forms userFullName.
void ProperCaseNames(CallerFacts& caller);
// Opens the caller's line (remote sessions only).
void OpenCommLine(DoorSession& session);
// The session deadline from the TIMEOFF file, the drop file's time and
// SL2.DAT's longest session.
void SetupSessionTime(DoorSession& session);
// Writes the node's POINTS file.
void WritePointsFile(DoorSession& session);
// Attaches the real local console (standard I/O locally, /dev/tty remotely).
void AttachLocalConsole(DoorSession& session);
// The descriptors above standard error that are open now: at the start of a
// program, the ones it inherited.
std::vector<int> OpenDescriptorsAbove2();
// Closes every inherited descriptor (session.run.inheritedDescriptors) but the
// caller's line (session.caller.lineHandle) and the ones "/H" names: a door started
// by a BBS that runs other callers' lines in its process never holds them.
void CloseUnexpectedDescriptors(DoorSession& session);

// Files of the session's game directory; with debug set, every opening is
// traced on the local console.
FileOptions SessionFiles(DoorSession& session, bool network);
// The closeGameData hook of a program's data file: flushed to disk and
// closed (nothing when it is closed already).
std::function<void()> CloseGameDataHook(GameData& data);

// The whole start-up sequence in its order: command line, SL2.DAT (with its
// missing-file rule through the error trap), the drop file, graphics, the
// local name prompt, the name case, the caller's line, the session time.
void StartDoorSession(DoorSession& session, const std::vector<std::string>& args);
// The start of the game and the editor: a fresh random seed, the start-up
// sequence on the program's own command line, and the status line. The
// session's game files, shared as SL2.DAT (session.run.config) says.
FileOptions StartCallerSession(DoorSession& session);

// Each program's main: sets the session up for `program`, runs `body`, and
// turns the way out into the exit status: DoorExit ends or execs, a
// GameError that reached the top is an untrapped error (ERRORS.DOR), any
// other exception a console message. The terminal is restored on every path.
int RunDoorProgram(DoorSession& session, DoorProgram program, int argc, char** argv, const std::function<void()>& body);

}  // namespace starlane
