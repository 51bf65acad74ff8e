// The computer's sector finder and the autopilot that flies its course, and
// the course plotting the probes share.
//
// The autopilot types the course as keys in front of any keys stacked
// already: "1" leaves the computer, then "M" and the next sector for each
// hop. Every hop is a normal move. The game remembers the sectors still to
// come, so that a move that fails or lands elsewhere drops the keys left
// instead of letting them answer other prompts; fighters on the way drop
// them as they drop any keys typed ahead.
#include <string>
#include <vector>

#include "door/local_screen.h"
#include "game/commands.h"
#include "game/dialogue.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

constexpr int kSectorWidth = 4;
constexpr std::size_t kScreenWidth = 79;
// Inside the computer's window (rows 3 to 18, columns 2 to 39).
constexpr std::size_t kWindowText = 37;
constexpr int kLastWindowRow = 18;

// The keys of the next hop, as the move command reads them.
std::string HopKeys(int sector) { return std::to_string(sector) + "\r"; }

// " 3 - 17 - 250", broken before a hyphen, never in a number, into lines of
// at most `width` columns.
std::vector<std::string> CourseLines(int from, const Course& course, std::size_t width) {
  std::vector<std::string> lines = {NumberText(from)};
  for (const int step : course.steps) {
    const std::string hop = " -" + NumberText(step);
    if (lines.back().size() + hop.size() > width) lines.emplace_back();
    lines.back() += hop;
  }
  return lines;
}

// The course on its line; on the ANSI screen a course too long for its row
// fills a window over the menu instead, so that nothing scrolls the panel.
void ShowCourse(Game& game, int from, const Course& course) {
  DoorSession& s = game.session;
  s.flow.lineCount = 0;
  const std::vector<std::string> lines = CourseLines(from, course, kScreenWidth);
  if (!game.AnsiOn() || lines.size() == 1) {
    for (const std::string& line : lines) SendLine(s, line);
    return;
  }
  DrawWindow(s, " Course ", 2, 1, 18, 40, 7);
  std::string text;
  int row = 3;
  for (const std::string& line : CourseLines(from, course, kWindowText)) {
    if (row > kLastWindowRow) break;
    text += CursorTo(row++, 1) + "\x1b[1C" + line;
  }
  SendText(s, text + CursorTo(21, 1));
}

// The destination typed, 0 when the finder ends.
int AskDestination(Game& game, int from) {
  DoorSession& s = game.session;
  while (true) {
    const Answer answer = Ask(game, game.Screen().Row21 + "What sector do you want to get to? ", kSectorWidth);
    if (answer.text.empty() || answer.text.size() > kSectorWidth) return 0;
    const long long to = WholeAnswer(answer);
    if (to < 1 || to > game.SectorCount()) {
      SendLine(s, game.Screen().Row22 + "Valid sector numbers are from 1 to" + NumberText(game.SectorCount()) + ".");
      continue;
    }
    if (to != from) return static_cast<int>(to);
    SendLine(s, game.Screen().Row22 + "You are in that sector.");
    PauseWithAnsi(game);
    return 0;
  }
}

void Engage(Game& game, const Course& course) {
  DoorSession& s = game.session;
  std::string keys = "1";
  for (const int step : course.steps) keys += "\rM\r" + std::to_string(step);
  s.flow.stackedKeys = keys + "\r" + s.flow.stackedKeys;
  game.autopilot = course.steps;
  BlankUnlessAnsi(game);
  SendLine(s, game.Screen().Row23 + "Course Plotted and AutoPilot Engaged");
  PauseWithAnsi(game);
}

}  // namespace

// Written as its progress dots are, raw: it is gone once the search ends,
// and the ANSI screen need not hold it for the caller to read.
void ShowSearchStarts(Game& game, const std::string& text) { SendRaw(game.session, text, false); }

Course PlotCourse(Game& game, int from, int to) {
  DoorSession& s = game.session;
  const Course course = FindPath(game.warps, from, to, [&s] { SendRaw(s, ".", false); });
  if (course.found) return course;
  BlankLines(s, 1);
  SendLine(s, LogPathNotFound(game.files, game.data, from, to));
  return course;
}

void SectorFinder(Game& game, int from) {
  DoorSession& s = game.session;
  const ScreenCodes& screen = game.Screen();
  const int to = AskDestination(game, from);
  if (to == 0) return;
  BlankLines(s, 1);
  ShowSearchStarts(game, screen.Row22 + "Computing shortest path.");
  const Course course = PlotCourse(game, from, to);
  if (!course.found) {
    SendLine(s, screen.Row22 + "An error has occured, no path was found to sector" + NumberText(to) + "!");
    return;
  }
  BlankLines(s, 1);
  SendLine(s, screen.ClearLower + screen.Row20 + "The shortest path from sector" + NumberText(from) + " to sector" +
                  NumberText(to) + " is:");
  ShowCourse(game, from, course);
  BlankLines(s, 1);
  const int turns = game.data.GetPlayer(game.player).TurnsLeft;
  if (turns < course.Hops()) {
    s.terminal.blink = true;
    SendLine(s, screen.Row20 + "Not enough turns left to AutoPilot this course!", 3);
  }
  SendLine(s, screen.Row22 + "Course will take" + NumberText(course.Hops()) + " turns. You have" + NumberText(turns) +
                  " turns left.");
  if (IsYes(InputLine(s, screen.Row23 + "Enter course into AutoPilot (Y/[N])? ").text)) Engage(game, course);
}

void AutopilotMoveStarts(Game& game) {
  if (game.autopilot.empty()) return;
  // Keys lost on the way (Ctrl-K empties them): the caller flies by hand.
  if (!game.session.flow.stackedKeys.starts_with(HopKeys(game.autopilot.front()))) game.autopilot.clear();
}

void AutopilotMoveEnded(Game& game, int arrived) {
  if (game.autopilot.empty()) return;
  if (arrived == game.autopilot.front()) {
    game.autopilot.erase(game.autopilot.begin());
    return;
  }
  game.autopilot.clear();
  game.session.flow.stackedKeys.clear();
}

}  // namespace starlane
