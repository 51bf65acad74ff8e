// The sysop's function keys, chat, snooping, the forced log-off warning and
// the ways out of the program.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/door.h"
#include "door/door_internal.h"
#include "door/local_screen.h"
#include "gamedb/text.h"

namespace starlane {

using namespace door_internal;

namespace {

void RunShell(DoorSession& session) {
  FlushLine(session);
  if (session.run.console) session.run.console->Suspend();
  if (session.run.hooks.runShell) {
    session.run.hooks.runShell();
  } else {
    const char* shell = std::getenv("SHELL");
    const std::string path = shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
    const bool remote = !session.terminal.local;
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The shell is the sysop's: in a remote session standard I/O is the
      // caller's line, so it gets the console instead.
      if (remote) {
        const int tty = ::open("/dev/tty", O_RDWR);
        if (tty < 0) ::_exit(127);
        ::dup2(tty, 0);
        ::dup2(tty, 1);
        ::dup2(tty, 2);
      }
      ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid > 0) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  if (session.run.console) session.run.console->Resume();
  ShowStatusLine(session);
}

// A shell is the sysop's only. It needs the sysop's setting, and either the
// sysop at the keyboard ("/L") or a console that no caller can be on: under a
// BBS the console may be the pseudo-terminal the caller is on.
bool ShellAllowed(DoorSession& session) {
  if (!session.status.shellKey) {
    ShowLocal(session, "\r\nThe shell key is off: set STARLANE_SYSOP_SHELL=1 to switch it on.\r\n");
    return false;
  }
  if (session.caller.localOption) return true;
  if (session.run.console && session.run.console->IsMachineConsole()) return true;
  ShowLocal(session, "\r\nNo shell: this console may be the caller's (it is no virtual console).\r\n");
  return false;
}

void CloseAllFiles(DoorSession& session) {
  if (session.run.hooks.closeAllFiles) session.run.hooks.closeAllFiles();
}

// The last screen (a refusal, the time-out, the closing screen) stays
// before the BBS draws its own over it: the caller has until a key, or
// kLeavingWaitSeconds, to read it. Not for a caller who has hung up, typed
// ahead or let the keyboard time out, nor at the machine's own keyboard,
// where nothing follows.
void WaitBeforeLeaving(DoorSession& session) {
  if (session.terminal.local || session.clock.callerIdle || !session.run.line || !session.run.line->Carrier()) return;
  if (!session.flow.stackedKeys.empty() || session.run.line->Peek() != kNoKey) return;
  const double end = WholeNow() + kLeavingWaitSeconds;
  session.flow.lastScreenWait = true;
  for (;;) {
    const double left = end - WholeNow();
    if (left <= 0) break;
    int ms = static_cast<int>(left * 1000);
    if (session.run.line->CarrierLookMs() > 0) ms = std::min(ms, session.run.line->CarrierLookMs());
    session.run.waiter->WaitForInput({session.run.line->WaitDescriptor()}, ms);
    if (session.run.line->Peek() != kNoKey) {
      session.run.line->Read();
      break;
    }
    if (!session.run.line->Carrier()) break;
  }
  session.flow.lastScreenWait = false;
}

}  // namespace

void HandleSysopKey(DoorSession& session, int scanCode) {
  if (session.flow.exiting) return;
  if (!IsGame(session) && (scanCode < 66 || scanCode > 68)) return;
  switch (scanCode) {
    case 59:  // F1
      CloseAllFiles(session);
      ReturnToBBS(session);
    case 60:  // F2
      if (ShellAllowed(session)) RunShell(session);
      break;
    case 65:  // F7
      session.caller.localSound = !session.caller.localSound;
      break;
    case 66:  // F8
      ForceLogoffWarning(session);
      // The ANSI screen keeps its rows: an empty line there would scroll it.
      if (session.terminal.screen.Row20.empty()) SendLine(session, "");
      break;
    case 67:  // F9
      ToggleSnoop(session);
      break;
    case 68:  // F10
      SysopChat(session);
      break;
    default: break;
  }
}

void SysopChat(DoorSession& session) {
  if (session.terminal.local) {
    // On a line of its own; the prompt it interrupted is shown again.
    ShowLocal(session,
              std::string(session.terminal.localCursor.column != 1 ? "\r\n" : "") + "Cannot Chat in Local mode\r\n");
    return;
  }
  if (session.clock.chatting) return;
  const int left = SecondsLeft(session.clock);
  BlankLines(session, 2);
  ShowLocal(session, "SysOp - Hit ESC to exit chat mode\r\n");
  const CallerFacts& c = session.caller;
  // A drop file that names no sysop (DOOR32.SYS) leaves both names empty.
  std::string sysop = TrimRight(TrimLeft(c.sysopFirst + " " + c.sysopLast));
  if (sysop.empty()) sysop = "the sysop";
  SendLine(session, "Hi " + c.userFirst + "!  This is " + sysop + ",");
  session.clock.chatting = true;
  // Every chat line wraps at 75 and keeps its spaces and semicolons.
  const InputOptions chatLine{.longest = 75, .wrap = true, .noStacking = true};
  bool ended = false;
  while (!ended) ended = InputLine(session, "", chatLine).escape;
  session.clock.chatting = false;
  // The chat does not count against the caller's time.
  const int now = WholeNow();
  session.clock.sessionDeadline = now + left;
  session.clock.warningTime = session.clock.sessionDeadline - 180;
  MarkMidnight(session.clock);
  session.clock.keyboardDeadline = now + 240;
  BlankLines(session, 1);
  SendLine(session, "Chat mode terminated");
  SendLine(session, "");
}

void ToggleSnoop(DoorSession& session) {
  if (session.terminal.local) return;
  if (session.terminal.snoop) {
    session.terminal.snoop = false;
    ShowLocal(session, "\x1b[2J\x1b[H");
    return;
  }
  ShowLocal(session, CursorTo(24, 1) + "SNOOP ON\r\n");
  session.terminal.snoop = true;
  ShowStatusLine(session);
}

void ForceLogoffWarning(DoorSession& session) {
  const int minutesLeft = SecondsLeft(session.clock) / 60;
  const std::string shown = IsGame(session) ? std::to_string(minutesLeft) : NumberText(minutesLeft) + " ";
  const std::string answer = SysopInput(session, "SysOp, how many minutes till user is forced off [" + shown + "] ");
  if (answer.empty()) return;
  const double value = LeadingNumber(answer);
  // A day at most; anything else changes nothing.
  if (value < 0 || value > 1440) return;
  const int m = static_cast<int>(value);
  const std::string stars(15, '*');
  const std::string lines[4] = {
      "     " + stars + "> IMPORTANT MESSAGE <" + stars,
      session.caller.sysopFirst + " " + session.caller.sysopLast + " needs to use " + session.caller.boardName +
          "!  It will be closing down",
      "in" + NumberText(m) + " minutes!  Please complete what you are doing within that time",
      "     " + stars + ">   END OF MESSAGE  <" + stars,
  };
  // The message starts on a line of its own; on the ANSI screen it fills the
  // prompt area, rows 20 to 23, so that the panel above does not scroll.
  const ScreenCodes& rows = session.terminal.screen;
  const std::string* row[4] = {&rows.Row20, &rows.Row21, &rows.Row22, &rows.Row23};
  if (rows.Row20.empty() && session.terminal.callerCursor.column != 1) SendRaw(session, "", true);
  for (int i = 0; i < 4; ++i) {
    if (IsGame(session)) {
      SendLine(session, *row[i] + lines[i]);
    } else {
      SendRaw(session, lines[i], true);
    }
  }
  session.clock.sessionDeadline = WholeNow() + m * 60;
  session.clock.warningTime = session.clock.sessionDeadline - 180;
  MarkMidnight(session.clock);
  if (session.clock.lastWarnedMinutes < 5) session.clock.lastWarnedMinutes = 5;
}

void ReturnToBBS(DoorSession& session) {
  // A second way out while the first runs (a time-out inside the closing
  // screen) just ends the program.
  if (session.flow.exiting) EndProgram(session, 0);
  session.flow.exiting = true;
  if (session.run.hooks.closeGameData) session.run.hooks.closeGameData();
  session.flow.carrierLost = true;
  session.terminal.colour = 7;
  const bool game = IsGame(session);
  if (game && session.flow.loggedIn && session.run.hooks.clearOnlineMark) session.run.hooks.clearOnlineMark();
  if (game) {
    ClearStatusLine(session);
    ShowTextFile(session, session.terminal.ColourOn() ? "SLCLOSEC.DAT" : "SLCLOSEG.DAT");
  }
  ShowStatusLine(session);
  if (session.caller.bbsType == 6) session.caller.directExit = true;
  if (!session.caller.directExit && !session.caller.localOption) WritePointsFile(session);

  // A drop file that names no board (DOOR.SYS) leaves it empty.
  const std::string board = TrimRight(TrimLeft(session.caller.boardName));
  const std::string toBoard = (board.empty() ? std::string("the BBS") : board) + "...";
  std::string where;
  if (session.caller.localOption) {
    where = "DOS...";
  } else if (game) {
    where = session.caller.gmonMode ? "Gmon..." : session.caller.directExit ? toBoard : "monitor...";
  } else {
    where = session.caller.directExit ? toBoard : session.caller.gmonMode ? "Gmon..." : "monitor...";
  }
  SendLine(session, "Returning to " + where);
  if (game && !session.caller.localOption && session.run.hooks.writeTopTen) session.run.hooks.writeTopTen();
  FlushLine(session);
  CloseAllFiles(session);
  WaitBeforeLeaving(session);
  if (session.run.line) session.run.line->Deactivate();

  if (session.caller.directExit) throw DoorExit{0, std::nullopt};
  Handover next;
  if (session.caller.gmonMode) {
    std::string path = session.caller.monitorPath;
    if (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    next.directory = path;
    next.program = "./GMON";
  } else {
    next.program = "MONITOR1";
    next.searchPath = true;
  }
  throw DoorExit{0, next};
}

void EndProgram(DoorSession& session, int status) {
  session.flow.carrierLost = true;
  session.flow.exiting = true;
  FlushLine(session);
  if (session.run.console) session.run.console->Flush();
  CloseAllFiles(session);
  throw DoorExit{status, std::nullopt};
}

void HandOver(DoorSession& session, const std::string& programName) {
  session.flow.exiting = true;
  FlushLine(session);
  if (session.run.console) session.run.console->Flush();
  if (session.run.hooks.closeGameData) session.run.hooks.closeGameData();
  CloseAllFiles(session);
  Handover next;
  next.program =
      (session.run.programDirectory.empty() ? std::string(".") : session.run.programDirectory) + "/" + programName;
  next.args = session.run.commandArgs;
  // A program that is missing or cannot be run is found before this one
  // ends, so that the failure is logged like any other.
  if (::access(next.program.c_str(), X_OK) != 0) {
    const std::string why = next.program + ": " + std::strerror(errno);
    if (!session.run.starting) LocalNotice(session, "Cannot start " + why);
    UntrappedError(session, kErrFileNotFound, kTrapHandOver, why);
  }
  throw DoorExit{0, next};
}

}  // namespace starlane
