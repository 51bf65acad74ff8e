// InputLine and the reading of keys from both sides; FindPlayerByName.
#include <algorithm>
#include <string>
#include <utility>

#include "door/door.h"
#include "door/door_internal.h"
#include "door/local_screen.h"
#include "gamedb/name_index.h"
#include "gamedb/text.h"

namespace starlane {

using namespace door_internal;

namespace {

// Nobody is left to answer: the remote caller's carrier is gone, or the
// local session's terminal (closed window, dropped ssh session).
bool CallerGone(const DoorSession& session) {
  if (session.terminal.local) return !session.run.console || !session.run.console->Present();
  return session.run.line && !session.run.line->Carrier();
}

constexpr int kNoKeyYet = -2;

void EchoKey(DoorSession& session, Echo echo, char key) {
  const std::string shown(1, echo == Echo::kMasked ? '*' : key);
  if (session.terminal.ShowsLocally()) ShowLocal(session, shown);
  if (!session.terminal.local) SendRemote(session, shown);
}

// The line break of a wrapping answer that is full: the unfinished word
// moves to the next line through stackedKeys.
void BreakLine(DoorSession& session, std::string& answer, int longest, char key) {
  if (answer.size() < 2) {
    session.flow.stackedKeys = std::string(1, key);
    return;
  }
  auto space = answer.rfind(' ');
  if (space == std::string::npos) {
    answer[answer.size() - 2] = ' ';
    space = answer.rfind(' ');
  }
  const int position = static_cast<int>(space) + 1;  // 1-based
  const int n = std::max(0, longest - position);
  if (session.terminal.snoop && session.terminal.localCursor.column > n && n > 0) {
    ShowLocal(session, "\x1b[" + std::to_string(n) + "D");
  }
  if (!session.terminal.local && n > 0) SendRemote(session, std::string(static_cast<std::size_t>(n), '\b'));
  SendLine(session, std::string(static_cast<std::size_t>(n), ' '));
  // Keys that arrived during that output follow the carried word.
  session.flow.stackedKeys = answer.substr(space + 1) + key + session.flow.stackedKeys;
  answer.erase(space + 1);
}

// Splits stacked commands off the answer: M;5;Y returns M and leaves
// 5 CR Y CR for the next answers.
void SplitStacked(DoorSession& session, std::string& answer, const InputOptions& options) {
  if (options.noStacking) return;
  char separator = ';';
  auto at = answer.find(';');
  if (at == std::string::npos && !options.keepSpaces) {
    separator = ' ';
    at = answer.find(' ');
  }
  if (at == std::string::npos) return;
  session.flow.stackedKeys += answer.substr(at + 1);
  answer.erase(at);
  std::replace(session.flow.stackedKeys.begin(), session.flow.stackedKeys.end(), separator, '\r');
  session.flow.stackedKeys += '\r';
}

// The next key: stacked keys first, then the local keyboard, then the
// caller. kNoKeyYet when nothing came; 27 only for the local ESC.
// `disturbed` is set when a sysop key wrote on the caller's screen.
int NextKey(DoorSession& session, bool& disturbed) {
  if (!session.flow.stackedKeys.empty()) {
    const auto key = static_cast<unsigned char>(session.flow.stackedKeys.front());
    session.flow.stackedKeys.erase(0, 1);
    return key == 27 ? 0 : key;  // an ESC typed ahead is not the local ESC
  }
  CheckCarrier(session);
  if (session.run.console) {
    const int key = session.run.console->ReadKey();
    if (key == 27) return 27;
    if (key >= kFunctionKey) {
      const CursorPosition before = session.terminal.callerCursor;
      HandleSysopKey(session, key - kFunctionKey);
      disturbed =
          session.terminal.callerCursor.row != before.row || session.terminal.callerCursor.column != before.column;
    } else if (key != kNoKey) {
      return key;
    }
  }
  if (!session.terminal.local && PeekRemote(session) != kNoKey) {
    const int c = ReadRemoteChar(session);
    if (c != kNoKey) return c;
  }
  return kNoKeyYet;
}

// The prompt and the answer typed so far once more, on a line of their own:
// a sysop key (the chat, the forced log-off warning, a notice) wrote over
// them.
void RepeatPrompt(DoorSession& session, std::string_view prompt, const std::string& answer, Echo echo) {
  if (session.terminal.callerCursor.column != 1) SendRaw(session, "", true);
  door_internal::SendAnswerPrompt(session, prompt);
  for (char key : answer) EchoKey(session, echo, key);
  MarkScreenRead(session.terminal);
}

}  // namespace

// The caller's next key, reading the line's bytes only as far as it takes
// to complete one (the rest stay with the line for the next look).
int PeekRemote(DoorSession& session) {
  if (!session.run.line) return kNoKey;
  CallerKeys& keys = session.run.callerKeys;
  while (keys.Peek() == kNoKey) {
    // The line is looked at once between two waits; after that only what
    // that look brought is read.
    if (session.flow.lineLooked && session.run.line->Buffered() == kNoKey) return kNoKey;
    session.flow.lineLooked = true;
    const int byte = session.run.line->Read();
    if (byte == kNoKey) return kNoKey;
    const char c = static_cast<char>(byte);
    keys.Feed(std::string_view(&c, 1));
  }
  return keys.Peek();
}

int ReadRemoteChar(DoorSession& session) {
  if (PeekRemote(session) == kNoKey) return kNoKey;
  return session.run.callerKeys.Take();
}

Answer InputLine(DoorSession& session, std::string_view prompt, const InputOptions& options) {
  const int longest = options.longest == 0 ? 128 : options.longest;
  const bool wrap = options.wrap;
  const Echo echo = options.echo;
  Answer result;
  session.flow.lineCount = 0;
  door_internal::SendAnswerPrompt(session, prompt);
  MarkScreenRead(session.terminal);
  std::string answer;
  session.flow.pageAnswer.clear();
  session.clock.keyboardDeadline = WholeNow() + LeadingNumber(session.clock.keyboardTimeout) * 60;

  int lastSecond = WholeNow();
  for (;;) {
    MidnightRollover(session);
    // The clock starts again at midnight; the answer's deadline, counted in
    // seconds after the midnight before, moves back with it.
    const int second = WholeNow();
    if (second < lastSecond) session.clock.keyboardDeadline -= 86400;
    lastSecond = second;
    if (WholeNow() > session.clock.keyboardDeadline && !session.terminal.local) {
      SendRaw(session, "KeyBoard timeout.. Logging you off!", true);
      session.clock.callerIdle = true;  // nobody to read the last screen
      ReturnToBBS(session);
    }
    UpdateTimeDisplay(session);
    if (IsGame(session)) CheckTimeLimit(session);
    // During the exit the caller may be gone: nobody can answer any more.
    if (session.flow.carrierLost && CallerGone(session)) {
      result.dropped = true;
      break;
    }

    bool disturbed = false;
    int key = NextKey(session, disturbed);
    if (disturbed) RepeatPrompt(session, prompt, answer, echo);
    if (key == 27) {
      result.escape = true;
      break;
    }
    if (key == kNoKeyYet) {
      CheckCarrier(session);  // the look that found no key may have found the hang-up
      WaitForKeys(session);
      continue;
    }
    if (key == 127) key = 8;  // the terminal's Backspace
    if (wrap && key == ' ' && static_cast<int>(answer.size()) > longest - 3) key = 13;
    if (key == 18) {
      SendLine(session, "");
      answer = session.flow.repeatLine;
      break;
    }
    if (key == 13) {
      if (!session.flow.pagingPrompt) SendLine(session, "");
      break;
    }
    if (key == 8) {
      if (!answer.empty()) {
        answer.pop_back();
        if (session.terminal.ShowsLocally()) ShowLocal(session, kLocalErase);
        if (!session.terminal.local) SendRemote(session, kRemoteErase);
      }
      continue;
    }
    if (IsGame(session)) {
      key &= 0x7F;
      if (key < 32) continue;
    } else if (key < 32 || key > 122) {
      continue;
    }
    if (static_cast<int>(answer.size()) >= longest) {
      if (wrap) {
        BreakLine(session, answer, longest, static_cast<char>(key));
        break;
      }
      continue;
    }
    EchoKey(session, echo, static_cast<char>(key));
    answer += static_cast<char>(key);
    CheckCarrier(session);
  }

  if (!answer.empty() && answer.back() == '/') {
    answer.pop_back();
    session.flow.repeatLine = answer;
  }
  SplitStacked(session, answer, options);
  if (options.upperCase) answer = ToUpper(answer);
  result.number = LeadingNumber(answer);
  if (IsGame(session) && AnswerOverflows(answer)) {
    // The trap's rule for a number beyond range: it counts as 0.
    TrapError(session, kErrOverflow, kTrapNumericAnswer);
    result.number = 0;
  }
  result.text = std::move(answer);
  return result;
}

namespace door_internal {

std::string LocalInput(DoorSession& session, std::string_view prompt, bool lineEnd) {
  ShowLocal(session, prompt);
  std::string answer;
  if (!session.run.console) return answer;
  for (;;) {
    const int key = session.run.console->ReadKey();
    if (key == kNoKey || key >= kFunctionKey) {
      if (!session.run.console->Present()) return answer;
      WaitForKeys(session, false);
      continue;
    }
    if (key == 13) break;
    if (key == 8) {
      if (!answer.empty()) {
        answer.pop_back();
        ShowLocal(session, kLocalErase);
      }
      continue;
    }
    if (key < 32 || key > 126) continue;
    answer += static_cast<char>(key);
    ShowLocal(session, std::string(1, static_cast<char>(key)));
  }
  if (lineEnd) ShowLocal(session, "\r\n");
  return answer;
}

std::string SysopInput(DoorSession& session, std::string_view prompt) {
  const int row = session.terminal.localCursor.row;
  const int column = session.terminal.localCursor.column;
  ShowLocal(session, CursorTo(25, 1) + kColourReset + "\x1b[K");
  const std::string answer = LocalInput(session, prompt, false);
  ShowLocal(session, "\r\x1b[K");
  ShowStatusLine(session);
  ShowLocal(session, CursorTo(row, column));
  return answer;
}

}  // namespace door_internal

int FindPlayerByName(DoorSession& session, const FileOptions& files, const GameData& data, std::string_view search) {
  const std::string wanted = ToUpper(search);
  if (wanted.empty()) return 0;
  // The whole names: two players whose names share their first 33
  // characters are told apart.
  const std::vector<std::string> names = WholePlayerNames(files, data);
  for (int n = 2; n < static_cast<int>(names.size()); ++n) {
    const std::string& name = names[static_cast<std::size_t>(n)];
    if (name.empty() || ToUpper(name).find(wanted) == std::string::npos) continue;
    const std::string answer = InputLine(session, name + " ([Y]/N)? ").text;
    if (answer.empty() || ToUpper(answer) == "Y") return n;
  }
  SendLine(session, "Not found.");
  return 0;
}

}  // namespace starlane
