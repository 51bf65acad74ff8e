// The help of the main command loop: the menu window with ANSI on, the
// command list otherwise.
#include "game/commands.h"

namespace starlane {
namespace {

// The table holds the lines shown to every caller who gets the text list; lines that depend on the
// terminal or the caller are added after it by ShowMainHelp.
constexpr const char* kHelpLines[] = {
    "A - [A]ttack a player's ship        B - [B]ank deposit",
    "C - [C]omputer                      D - re[D]isplay sector",
    "F - [F]ighters - drop/leave         G - [G]amble",
    "I - [I]nfo on your ship             K - Activate Cloa[K]ing device",
    "L - [L]and on or create a planet    M - [M]ove to another sector",
    "P - Land at a [P]ort (and trade)    Q - [Q]uit game",
    "R - Launch a p[R]obe to a sector    S - drop a mine in a [S]ector",
    "T - [T]eam menu                     Z - Instructions",
};

}  // namespace

void ShowMainHelp(Game& game) {
  DoorSession& session = game.session;
  if (game.AnsiOn()) {
    ShowMenuHelp(session);
    return;
  }
  session.terminal.colour = 6;
  SendLine(session, "[Help!]");
  SendLine(session);
  for (const char* line : kHelpLines) SendLine(session, line);
  // This is reached only when AnsiOn() is false, so the toggle is listed for a terminal with
  // graphics set while the menu window is not in use.
  if (session.terminal.graphics) SendLine(session, "1 - Ansi Graphics Toggle");
  if (session.caller.isSysop) SendLine(session, "E - Starlane [E]ditor");
}

}  // namespace starlane
