// I: the player info screen, as plain lines or in an ANSI window.
#include <cmath>
#include <string>

#include "game/commands.h"
#include "game/dialogue.h"
#include "gamedb/name_index.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

// A team whose name comes back empty is shown by its number alone.
std::string TeamLine(const Game& game, int team) {
  const std::string line = "           Team: [" + NumberText(team) + "]";
  const std::string name = TeamNameOf(game, team);
  return name.empty() ? line : line + " " + name;
}

// The three optional rows use the same conditions as the optional lines in ShowPlayerInfo; change
// both together or the text and the frame no longer match. Thirteen lines are printed in any case
// and two rows are left for the frame, so a team member with a cloaking device and no direct exit
// gets 15 + 3 = 18.
int WindowHeight(const Game& game, const PlayerRecord& me) {
  return 15 + (me.Team > 0) + (me.CloakDays < 0) + !game.session.caller.directExit;
}

}  // namespace

void ShowPlayerInfo(Game& game) {
  DoorSession& s = game.session;
  const PlayerRecord me = game.data.GetPlayer(game.player);
  const bool ansi = game.AnsiOn();
  std::string name = WholePlayerName(game.files, game.data, game.player);
  std::string first;
  if (ansi) {
    ShowStatusLine(s);
    DrawWindow(s, "Player Info", 2, 1, WindowHeight(game, me), 40, 7);
    // The label ends in column 18, so 21 characters of name reach column 39, just inside the
    // 40-column window.
    name = name.substr(0, 21);
    // Row 3 is the first row below the window's top edge in row 2.
    first = "\x1b[3;1H";
  }
  // With ANSI the cursor steps over the first column instead of printing a blank there, which
  // would wipe out the left frame.
  const std::string lead = ansi ? "\x1b[1C" : " ";
  auto line = [&](const std::string& text) { SendLine(s, lead + text); };
  SendLine(s, lead, 7);
  s.terminal.colour = 1;
  SendLine(s, first + lead + "   Pilot's Name: " + name);
  line("      Time Left:" + TimeLeftText(game.session.clock));
  if (me.Team > 0) line(TeamLine(game, me.Team));
  line("       Fighters:" + NumberText(me.Fighters));
  s.terminal.colour = 2;
  line("Sector Location:" + NumberText(me.Sector));
  line("     Turns left:" + NumberText(me.TurnsLeft));
  line("    Cargo Holds:" + NumberText(me.Holds));
  s.terminal.colour = 3;
  line("     # with Ore:" + NumberText(me.Ore));
  line("     # with Org:" + NumberText(me.Organics));
  line("     # with Eqp:" + NumberText(me.Equipment));
  s.terminal.colour = 5;
  line("   Sector Mines:" + NumberText(me.Mines));
  line("  Sector Probes:" + NumberText(me.Probes));
  line("Trading Credits:" + NumberText(me.Credits));
  line("   Bank Credits:" + NumberText(me.BankCredits));
  if (me.CloakDays < 0) {
    s.terminal.colour = 7;
    line(std::string("Cloaking Device: ") + (me.Cloaked != 0 ? "ON" : "OFF"));
  }
  if (!s.caller.directExit) {
    s.terminal.colour = 6;
    // Points are kept with a fraction and shown rounded, a half going up: 12.5 shows as 13.
    line(" Monitor points:" + NumberText(std::llround(s.caller.monitorPoints)));
  }
}

}  // namespace starlane
