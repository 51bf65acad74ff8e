// The output operations: SendLine, SendText, SendRaw, SendRemote, ShowLocal,
// the paging prompt, the time checks and Pause.
#include <algorithm>
#include <cmath>
#include <string>

#include "door/cp437.h"
#include "door/door.h"
#include "door/door_internal.h"
#include "door/local_screen.h"
#include "gamedb/clock.h"
#include "gamedb/text.h"

namespace starlane {

using namespace door_internal;

namespace door_internal {

double PreciseNow() { return PreciseSecondsAfterMidnight(ReadClock()); }
int WholeNow() { return SecondsAfterMidnight(ReadClock()); }

bool IsGame(const DoorSession& session) { return session.program != DoorProgram::kEditor; }

int SecondsLeft(const SessionClock& clock) {
  const double left = clock.sessionDeadline - WholeNow();
  if (left <= 0) return 0;
  return left > 1e8 ? 100000000 : static_cast<int>(left);
}

void MarkMidnight(SessionClock& clock) { clock.midnightPending = clock.sessionDeadline > 86400; }

void FollowCallerScreen(TerminalModes& terminal, std::string_view text) {
  TrackScreen(terminal.callerCursor, terminal.unread, text, terminal.markUnread);
}

void WriteConsoleRaw(DoorSession& session, std::string_view text) {
  if (!session.run.console) return;
  session.run.console->Write(text);
  // The maintenance run's screen is a progress report: nothing waits for a
  // key there to send it out.
  if (session.program == DoorProgram::kMaintenance) session.run.console->Flush();
}

void TraceOpening(DoorSession& session, const std::string& name) {
  if (session.terminal.debug) ShowLocal(session, "OPENING " + name + "\r\n");
}

void FlushLine(DoorSession& session) {
  session.flow.unsentBytes = 0;
  session.flow.lineLooked = false;
  session.flow.consoleLooked = false;
  if (!session.run.line) return;
  constexpr int kStallMs = 5000;
  for (;;) {
    const FlushResult result = session.run.line->Flush(kStallMs);
    if (result != FlushResult::kStalled) {
      if (result == FlushResult::kDone && session.status.flowControl) {
        session.status.flowControl = false;
        ShowStatusLine(session);
      }
      return;
    }
    // The line took nothing for the whole wait: a device time-out, which the
    // trap answers with "FLOW " on the status line and another try.
    TrapError(session, kErrDeviceTimeout, kTrapSendSerial);
    if (!session.run.line->Carrier()) return;
  }
}

int MillisecondsToNextDeadline(const DoorSession& session, bool answer) {
  const double now = PreciseNow();
  double next = 86400;  // the clock starts again at midnight
  auto consider = [&](double at) {
    if (at > now && at < next) next = at;
  };
  if (answer) {
    // Each check compares the whole seconds: it fires once the clock has
    // passed the deadline's second.
    if (!session.terminal.local) consider(std::floor(session.clock.keyboardDeadline) + 1);
    if (IsGame(session) && !session.clock.chatting && !session.flow.carrierLost) {
      consider(std::floor(session.clock.sessionDeadline) + 1);
    }
    if (session.clock.midnightPending) consider(86398);
    if (session.terminal.snoop && session.run.console) consider(std::floor(now) + 1);  // the status line's clock
  }
  if (session.run.line && !session.terminal.local && session.run.line->CarrierLookMs() > 0) {
    consider(now + session.run.line->CarrierLookMs() / 1000.0);
  }
  return std::max(1, static_cast<int>(std::ceil((next - now) * 1000)));
}

void WaitForKeys(DoorSession& session, bool fromCaller) {
  FlushLine(session);
  if (session.run.console) session.run.console->Flush();
  std::vector<int> descriptors;
  if (fromCaller && session.run.line && !session.terminal.local)
    descriptors.push_back(session.run.line->WaitDescriptor());
  if (session.run.console) descriptors.push_back(session.run.console->WaitDescriptor());
  session.run.waiter->WaitForInput(descriptors, MillisecondsToNextDeadline(session, fromCaller));
}

void LocalNotice(DoorSession& session, std::string_view text) {
  if (session.run.console) {
    ShowLocal(session, std::string(text) + "\r\n");
    return;
  }
  if (session.run.noticeFallback) session.run.noticeFallback(text);
}

void MidnightRollover(DoorSession& session) {
  if (WholeNow() > 86397 && session.clock.midnightPending) {
    Pause(session, 4);
    session.clock.midnightPending = false;
    session.clock.sessionDeadline -= 86400;
    session.clock.warningTime = session.clock.sessionDeadline - 180;
  }
}

void MarkScreenRead(TerminalModes& terminal) { terminal.unread = {}; }

void PagingPrompt(DoorSession& session) {
  const int saved = session.terminal.colour;
  session.terminal.colour = 7;
  SendRaw(session, "[ENTER] to continue, [E] to end ", false);
  session.flow.pagingPrompt = true;
  const std::string answer = InputLine(session, "").text;
  session.flow.pagingPrompt = false;
  ErasePrompt(session);
  session.flow.pageAnswer = ToUpper(answer);
  session.flow.lineCount = 0;
  session.terminal.colour = saved;
}

}  // namespace door_internal

namespace {

// True when the warning was shown.
bool TimeWarning(DoorSession& session) {
  session.clock.warningTime = session.clock.sessionDeadline - 180;
  const int now = WholeNow();
  // Not over a chat, nor on the line of a paging prompt (it comes after it).
  if (session.clock.chatting || session.flow.pagingPrompt) return false;
  if (!(now > session.clock.warningTime && session.clock.warningArmed && !session.flow.carrierLost)) return false;
  const int minutes = SecondsLeft(session.clock) / 60;
  if (minutes >= session.clock.lastWarnedMinutes) return false;
  if (!session.terminal.local) SendRemote(session, "\a");
  // On a line of its own, not after a prompt.
  if (session.terminal.callerCursor.column != 1) SendRaw(session, "", true);
  SendRaw(session, "** You have" + NumberText(minutes) + " minutes remaining!! **", true);
  session.clock.lastWarnedMinutes = minutes;
  session.clock.warningArmed = false;
  return true;
}

// What the caller still has to read once written: visible text other than
// a bracketed title that marks a section of the screen ("[Port]").
bool IsResult(std::string_view text) {
  const std::string visible = TrimRight(TrimLeft(VisibleText(text)));
  return !visible.empty() && !(visible.front() == '[' && visible.back() == ']');
}

bool ErasesUnread(const TerminalModes& terminal, std::string_view out) {
  CursorPosition cursor = terminal.callerCursor;
  UnreadText unread = terminal.unread;
  return TrackScreen(cursor, unread, out, false);
}

// The game's ANSI screens, and nobody typing ahead or leaving.
bool MayHoldScreen(DoorSession& session) {
  return !session.terminal.screen.ClearLower.empty() && !session.flow.exiting && !session.flow.carrierLost &&
         !session.flow.pagingPrompt && session.flow.stackedKeys.empty() && PeekRemote(session) == kNoKey;
}

// Unread text is about to be erased: the paging prompt on row 24 first.
// A line that has just ended at the foot of the screen keeps its place: the
// prompt goes where the cursor stands, below it, on a caller's screen of 24
// rows (which scrolled) as on one of 25 (which did not).
void HoldScreen(DoorSession& session) {
  const bool belowLastLine = session.terminal.callerCursor.row >= 24 && session.terminal.callerCursor.column == 1;
  SendRaw(session, "\x1b[s" + (belowLastLine ? std::string() : CursorTo(24, 1)) + "\x1b[K", false);
  PagingPrompt(session);
  SendRaw(session, "\x1b[u", false);
}

}  // namespace

void HoldUnreadResults(DoorSession& session) {
  bool unread = false;
  for (const int column : session.terminal.unread.lastColumn) unread = unread || column > 0;
  if (unread && MayHoldScreen(session)) HoldScreen(session);
  session.flow.lineCount = 0;
}

namespace {

// Removes the first `key` from `keys`; true when there was one.
bool TakeKey(std::string& keys, char key) {
  const auto at = keys.find(key);
  if (at == std::string::npos) return false;
  keys.erase(at, 1);
  return true;
}

// Control keys of the local keyboard are kept as type-ahead only while an
// answer's prompt is written (`answerPrompt`); during other output they only
// abort or suspend it.
void SendOutput(DoorSession& session, std::string_view text, bool lineEnd, bool answerPrompt = false) {
  std::string keys;
  MidnightRollover(session);
  UpdateTimeDisplay(session);

  // The local keyboard, without waiting, once between two waits.
  if (session.run.console && !session.flow.consoleLooked) {
    session.flow.consoleLooked = true;
    const int key = session.run.console->ReadKey();
    if (key >= kFunctionKey) {
      HandleSysopKey(session, key - kFunctionKey);
    } else if (key != kNoKey) {
      keys += static_cast<char>(key);
      if (key > 31 || (answerPrompt && (key == 13 || key == 8))) session.flow.stackedKeys += static_cast<char>(key);
    }
  }
  // The caller: Ctrl-K throws away everything typed ahead.
  if (!session.terminal.local && PeekRemote(session) != kNoKey) {
    const int c = ReadRemoteChar(session);
    if (c == 11) {
      keys.clear();
      session.flow.stackedKeys.clear();
    } else if (c != kNoKey) {
      keys += static_cast<char>(c);
      session.flow.stackedKeys += static_cast<char>(c);
    }
  }

  std::string out(text);
  const bool colour =
      IsGame(session) ? (session.terminal.ColourOn() || session.terminal.graphics) : session.terminal.ColourOn();
  if (colour) out = Colourize(out, session.terminal.colour, session.terminal.blink);
  if (lineEnd) out += "\r\n";
  if (ErasesUnread(session.terminal, out) && MayHoldScreen(session)) HoldScreen(session);
  session.terminal.markUnread = !answerPrompt && IsResult(text);
  if (session.terminal.ShowsLocally()) ShowLocal(session, out);
  if (!session.terminal.local) SendRemote(session, out);
  session.terminal.markUnread = false;
  if (!session.terminal.local) CheckCarrier(session);
  ++session.flow.lineCount;

  if (!keys.empty()) {
    if (TakeKey(keys, 11) || TakeKey(keys, 24)) {
      session.flow.lineCount = 0;
      session.flow.pageAnswer = "E";
    }
    if (TakeKey(keys, 19)) PagingPrompt(session);
  }
  if (session.flow.lineCount >= 23) PagingPrompt(session);
  CheckTimeLimit(session);
  // A prompt that the warning followed is shown again below it.
  if (TimeWarning(session) && answerPrompt) SendOutput(session, text, false, true);
}

}  // namespace

namespace door_internal {

void SendAnswerPrompt(DoorSession& session, std::string_view prompt) { SendOutput(session, prompt, false, true); }

}  // namespace door_internal

void SendLine(DoorSession& session, std::string_view text) { SendOutput(session, text, true); }

void SendLine(DoorSession& session, std::string_view text, int colour) {
  session.terminal.colour = colour;
  SendOutput(session, text, true);
}

void SendText(DoorSession& session, std::string_view text) { SendOutput(session, text, false); }

void SendText(DoorSession& session, std::string_view text, int colour) {
  session.terminal.colour = colour;
  SendOutput(session, text, false);
}

void BlankLines(DoorSession& session, int n) {
  for (int i = 0; i < n; ++i) SendLine(session, "");
}

void SendRaw(DoorSession& session, std::string_view text, bool lineEnd) {
  std::string out(text);
  if (lineEnd) out += "\r\n";
  if (session.terminal.ShowsLocally()) ShowLocal(session, out);
  if (!session.terminal.local) SendRemote(session, out);
  UpdateTimeDisplay(session);
}

void SendRemote(DoorSession& session, std::string_view text) {
  if (!session.run.line || text.empty()) return;
  if (!session.terminal.local) FollowCallerScreen(session.terminal, text);
  std::string out(text);
  if (session.caller.commSettings.find('E') != std::string::npos) {
    for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
  }
  if (session.caller.utf8Caller) out = Cp437ToUtf8(out);
  session.run.line->Write(out);
  // Sent when the program waits or pauses (a screen in one write), or once
  // this much is waiting.
  constexpr std::size_t kLineBuffer = 16384;
  session.flow.unsentBytes += out.size();
  if (session.flow.unsentBytes >= kLineBuffer) FlushLine(session);
}

void ShowLocal(DoorSession& session, std::string_view text) {
  if (!session.run.console) return;
  if (session.terminal.local) FollowCallerScreen(session.terminal, text);
  WriteConsoleRaw(session, text);
  TrackCursor(session.terminal.localCursor, text);
  // A cleared screen has lost its status line.
  if (text.find("\x1b[2J") != std::string_view::npos) ShowStatusLine(session);
}

std::string Colourize(std::string_view text, int colour, bool& blink) {
  // The first digit of the colour number.
  std::string digits = std::to_string(colour < 0 ? -colour : colour);
  std::string out = "\x1b[3";
  out += digits.substr(0, 1);
  out += ";40;1";
  if (blink) out += ";5";
  out += "m";
  out += text;
  out += kColourReset;
  blink = false;
  return out;
}

void CheckCarrier(DoorSession& session) {
  if (session.flow.carrierLost) return;
  if (session.terminal.local) {
    // A local session whose terminal went away ends as a lost carrier would.
    if (!session.run.console || session.run.console->Present()) return;
  } else {
    if (!session.run.line || session.run.line->Carrier()) return;
  }
  if (session.terminal.snoop) ShowLocal(session, "Carrier Dropped, Exiting Gracefully!\r\n");
  session.flow.carrierLost = true;
  if (session.flow.loggedIn) ReturnToBBS(session);
  EndProgram(session, 0);
}

void CheckTimeLimit(DoorSession& session) {
  if (session.clock.chatting) return;
  if (!(WholeNow() > session.clock.sessionDeadline && !session.flow.carrierLost)) return;
  if (!session.caller.directExit) {
    Trapped(session, kTrapDeleteFile, [&] { RemoveGameFile(session, session.caller.timeoffFile); });
  }
  SendRaw(session, "You have Exceeded your Time Limit!", true);
  ReturnToBBS(session);
}

void Pause(DoorSession& session, int seconds) {
  if (seconds < 1) return;
  MarkScreenRead(session.terminal);
  FlushLine(session);
  if (session.run.console) session.run.console->Flush();
  // One sleep to the end (two across midnight), not a tick.
  auto sleepSeconds = [&session](double s) {
    session.run.waiter->Sleep(std::max(1, static_cast<int>(std::ceil(s * 1000))));
  };
  double end = PreciseNow() + seconds;
  if (end > 86399.9) {
    end -= 86400;
    while (WholeNow() > 1) sleepSeconds(86400 - PreciseNow());
  }
  for (;;) {
    const double left = end - PreciseNow();
    if (left <= 0) break;
    sleepSeconds(left);
  }
}

}  // namespace starlane
