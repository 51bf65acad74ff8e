// Text files, help panels, windows, screen codes, tunes and the local
// status line.
#include <optional>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/door_internal.h"
#include "door/local_screen.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane {

using namespace door_internal;

namespace {

constexpr const char* kStatusColours = "\x1b[0;1;33;44m";        // yellow (14) on blue (1)
constexpr const char* kEditorStatusColours = "\x1b[0;1;36;44m";  // light cyan (11) on blue (1)
constexpr const char* kMaintenanceTitle = "Starlane Maintenance Program 6.31";
constexpr const char* kNormalColours = "\x1b[0;37;40m";  // 7 on 0
constexpr unsigned char kShade = 177;
// The editor's entry of the command panel.
constexpr std::string_view kEditorPanelEntry = "E  Editor (sysop)";
constexpr std::string_view kEditorHelpEntry = "E Editor (sysop)";

const char* const kTunes[6] = {
    "",
    "MBT255O5L8P8CP16CP18CP18L4EP18L8CP18L3E",
    "MBT255O1L64P8CEDFEGFAGBAO3BAGFEDC",
    "MBT111O2L2P4CL3CL8CP32L3CP6E-L8DL3DL8CL3CO1L8BO2L1C",
    "MBT200O5L12P19CP19C",
    "MBT255O1L24P8CGCGCGCGCG",
};

// The lines of a text file of the game directory through the trap: nothing
// (openFailed = 1) when it cannot be opened.
std::optional<std::vector<std::string>> OpenTextFile(DoorSession& session, const std::string& name) {
  // Text files shown to callers are named between double quotes.
  TraceOpening(session, "\"" + name + "\"");
  std::optional<std::vector<std::string>> lines;
  const bool ok = Trapped(session, kTrapOpenTextFile, [&] {
    lines = ReadTextLines(GamePath(session.run, name));
    if (!lines) throw GameError(kErrFileNotFound, "Open " + name, name + ": not found");
  });
  if (!ok) return std::nullopt;
  session.flow.openFailed = false;
  return lines;
}

// Writes `text` at row 25, column `column` in `colours`, keeping the cursor.
void WriteStatusField(DoorSession& session, int column, const char* colours, std::string_view text) {
  std::string out =
      "\x1b"
      "7";
  out += CursorTo(25, column);
  out += colours;
  out += text;
  out += kNormalColours;
  out +=
      "\x1b"
      "8";
  WriteConsoleRaw(session, out);
}

// Blanks the characters of `visible` where a screen would show them in
// `line`, leaving its escape sequences.
void BlankVisible(std::string& line, std::string_view visible) {
  const std::vector<std::size_t> positions = VisiblePositions(line);
  const auto at = VisibleText(line).find(visible);
  if (at == std::string::npos) return;
  for (std::size_t k = at; k < at + visible.size(); ++k) line[positions[k]] = ' ';
}

void Place(std::string& line, int column, std::string_view text) {
  const std::size_t at = static_cast<std::size_t>(column - 1);
  for (std::size_t i = 0; i < text.size() && at + i < line.size(); ++i) line[at + i] = text[i];
}

}  // namespace

bool ShowTextFile(DoorSession& session, const std::string& fileName) {
  auto lines = OpenTextFile(session, fileName);
  if (!lines) return false;
  const bool held = session.terminal.ColourOn();
  if (held) session.terminal.textFileShows = true;
  session.flow.pageAnswer.clear();
  BlankLines(session, 1);
  SendLine(session, "[Ctrl X] / [Ctrl K] aborts  [Ctrl S] suspends");
  BlankLines(session, 1);
  for (const std::string& line : *lines) {
    if (session.flow.pageAnswer == "E") break;
    SendLine(session, line);
  }
  if (held) session.terminal.textFileShows = false;
  return true;
}

void ShowCommandHelp(DoorSession& session) {
  auto lines = OpenTextFile(session, "SL2CMNDS.DAT");
  if (!lines) return;
  session.terminal.ansi = false;
  session.terminal.graphics = false;
  // The panel never pages, however many lines came before it.
  session.flow.lineCount = 0;
  for (std::size_t i = 0; i < lines->size() && i < 6; ++i) {
    // The editor is offered to the sysop only, as the plain prompt does.
    if (!session.caller.isSysop) BlankVisible((*lines)[i], kEditorPanelEntry);
    SendText(session, (*lines)[i]);
  }
  session.terminal.ansi = true;
  session.terminal.graphics = true;
  // The panel itself is no result to be read.
  MarkScreenRead(session.terminal);
  ShowStatusLine(session);
}

void ShowMenuHelp(DoorSession& session) {
  auto lines = OpenTextFile(session, "SL2MHELP.DAT");
  if (!lines) return;
  DrawWindow(session, " Help! ", 2, 1, 18, 40, 7);
  session.terminal.colour = 7;
  for (std::size_t i = 0; i < lines->size() && i < 16; ++i) {
    // Like the panel, the help offers the editor to the sysop only.
    if (!session.caller.isSysop) BlankVisible((*lines)[i], kEditorHelpEntry);
    SendLine(session, (*lines)[i]);
  }
}

void DrawWindow(DoorSession& session, std::string_view title, int row, int column, int height, int width, int colour) {
  session.terminal.colour = colour;
  // The window must never page, however many lines came before it.
  session.flow.lineCount = 0;
  SendText(session, "\x1b[s");
  if (column + width > 79) width = 79 - column;
  const auto edge = std::string(static_cast<std::size_t>(std::max(0, width)), static_cast<char>(kShade));
  SendText(session, CursorTo(row, column) + edge);
  SendText(session, CursorTo(row, column + 2) + std::string(title));
  session.flow.lineCount = 0;
  const std::string inner = std::string(1, static_cast<char>(kShade)) +
                            std::string(static_cast<std::size_t>(std::max(0, width - 2)), ' ') +
                            std::string(1, static_cast<char>(kShade));
  for (int i = 1; i <= height - 2; ++i) SendText(session, CursorTo(row + i, column) + inner);
  session.flow.lineCount = 0;
  SendText(session, CursorTo(row + height - 1, column) + edge + "\x1b[u");
  session.flow.lineCount = 0;
}

void SetScreenCodes(TerminalModes& terminal, bool ansi) {
  ScreenCodes& c = terminal.screen;
  if (!ansi) {
    c = ScreenCodes{};
    return;
  }
  c.ClearEol = "\x1b[K";
  c.Row18 = "\x1b[18;1H";
  c.Row19 = "\x1b[19;1H";
  c.Row20 = "\x1b[20;1H" + c.ClearEol;
  c.Row21 = "\x1b[21;1H" + c.ClearEol;
  c.Row22 = "\x1b[22;1H" + c.ClearEol;
  c.Row23 = "\x1b[23;1H" + c.ClearEol;
  c.ClearLower = "\x1b[20;1H" + c.ClearEol;
  for (int i = 0; i < 3; ++i) c.ClearLower += "\x1b[1B" + c.ClearEol;
}

void UpdateTimeDisplay(DoorSession& session) {
  if (!session.terminal.snoop || !session.run.console) return;
  const int seconds = SecondsLeft(session.clock) % 60;
  if (seconds == session.clock.shownSeconds) return;
  session.clock.shownSeconds = seconds;
  WriteStatusField(session, 71, IsGame(session) ? kStatusColours : kEditorStatusColours, TimeLeftText(session.clock));
}

std::string TimeLeftText(const SessionClock& clock) {
  const int left = SecondsLeft(clock);
  const int seconds = left % 60;
  return NumberText(left / 60) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds) + "  ";
}

void ShowStatusLine(DoorSession& session) {
  if (session.program == DoorProgram::kMaintenance) {
    // No caller and no clock: the program's name from column 24.
    if (session.run.console) WriteStatusField(session, 24, kStatusColours, kMaintenanceTitle);
    return;
  }
  // A remote session that the sysop does not watch leaves the screen alone.
  if (!session.run.console || !session.terminal.ShowsLocally()) return;
  if (!IsGame(session)) {
    const std::string name = session.caller.userFirst + " " + session.caller.userLast;
    WriteStatusField(session, 1, kEditorStatusColours, name);
    WriteStatusField(session, 32, kEditorStatusColours, "SLEDIT");
    WriteStatusField(session, 61, kEditorStatusColours, "Node: " + session.caller.node + " ");
  } else {
    std::string line(79, ' ');
    // Columns 1-6: "Node 3"; a node of two digits or more loses the blank.
    const std::string node = "Node " + session.caller.node;
    Place(line, 1,
          session.terminal.local ? "Local " : (node.size() > 6 ? "Node" + session.caller.node : node).substr(0, 6));
    if (session.status.flowControl) {
      Place(line, 8, "FLOW ");
    } else {
      if (session.caller.useFossil) Place(line, 8, "F");
      Place(line, 10, session.caller.commSettings.find('E') != std::string::npos ? "7" : "8");
    }
    if (session.status.network) Place(line, 12, "N");
    Place(line, 14, (session.caller.userFirst + " " + session.caller.userLast).substr(0, 18));
    if (session.status.aliases) Place(line, 34, ("(" + session.status.playerName + ")").substr(0, 20));
    Place(line, 54, kProgramVersion);
    WriteStatusField(session, 1, kStatusColours, line);
  }
  session.clock.shownSeconds = -1;
  UpdateTimeDisplay(session);
}

void ClearStatusLine(DoorSession& session) {
  if (!session.terminal.ShowsLocally()) return;
  WriteStatusField(session, 1, kNormalColours, std::string(79, ' '));
}

void ErasePrompt(DoorSession& session) {
  for (int pass = 0; pass < 2; ++pass) {
    if (session.terminal.snoop) ShowLocal(session, "\r");
    if (!session.terminal.local) SendRemote(session, "\r");
    if (pass == 0) SendText(session, std::string(40, ' '));
  }
}

void PlaySound(DoorSession& session, int tune) {
  const bool localSpeaker = session.caller.localOption || (session.caller.localSound && session.terminal.snoop);
  if (session.terminal.ansi || session.terminal.ansiTunes || session.terminal.graphics) {
    if (tune < 1 || tune > 5) return;
    // Only a terminal known to play the music sequence gets it: any other
    // takes its ESC [ M for "delete line" and prints the notes.
    if (!session.terminal.local && !session.caller.bellForMusic && session.terminal.playsMusic) {
      SendRemote(session, std::string("\x1b[") + kTunes[tune] + "\x0e");
    } else if (!session.terminal.local && tune != 2 && tune != 4) {
      SendRemote(session, "\a");  // as without ANSI
    }
  } else {
    if (tune < 0 || tune > 5 || tune == 2 || tune == 4) return;
    if (!session.terminal.local) SendRemote(session, "\a");
  }
  if (localSpeaker) WriteConsoleRaw(session, "\a");
}

}  // namespace starlane
