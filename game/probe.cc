// R: a probe flies the shortest course to a far sector and reports what it
// passes: fighters (which shoot it down unless they are the player's or a
// teammate's), mines (which atomize it unless it is a dud), ports, planets
// and the ships that are not cloaked. A cloaked ship leaves no trace in the
// report, not even in its closing line.
#include <algorithm>
#include <string>
#include <vector>

#include "door/local_screen.h"
#include "game/commands.h"
#include "game/dialogue.h"
#include "game/move_rules.h"
#include "gamedb/news.h"
#include "gamedb/players.h"
#include "gamedb/random.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

constexpr double kDudChance = 0.05;
constexpr double kHomecomingChance = 0.15;

constexpr std::size_t kPanelWidth = 38;  // the command panel's inside

// The rows of the command panel that the ANSI report uses: its title on the
// first, the lines below it down to the panel's last row.
constexpr int kTitleRow = 3;
constexpr int kFirstReportRow = 4;
constexpr int kLastReportRow = 18;

struct Flight {
  int team = 0;  // the player's team
  bool ansi = false;
  bool reported = false;
  bool lost = false;
  int row = kTitleRow;  // the ANSI row of the next line

  // A telemetry line: on the ANSI screen it is written one column in, over
  // the command panel, and blanks the rest of the panel's line. A report
  // longer than the panel goes on on a fresh page of it (the lines shown are
  // held under the paging prompt before they are blanked), so that it never
  // scrolls the screen.
  std::string Line(DoorSession& session, const std::string& text) {
    if (!ansi) return text;
    std::string out;
    if (row > kLastReportRow) {
      HoldUnreadResults(session);
      for (int r = kFirstReportRow; r <= kLastReportRow; ++r) out += CursorTo(r, 2) + std::string(kPanelWidth, ' ');
      row = kFirstReportRow;
    }
    return out + CursorTo(row++, 2) + PadText(text, std::max(kPanelWidth, text.size()));
  }
};

// The ships the report may name in `sector`: the other players' that are not cloaked.
std::vector<PlayerRecord> VisibleShipsIn(const Game& game, int sector) {
  std::vector<PlayerRecord> ships;
  for (const Occupant& ship : game.data.Occupants(sector)) {
    if (ship.record != game.player && ship.player.Cloaked == 0) ships.push_back(ship.player);
  }
  return ships;
}

std::string Cut(const Game& game, const std::string& line, std::size_t width) {
  return game.AnsiOn() ? line.substr(0, width) : line;
}

void Report(Game& game, Flight& flight, const std::string& line, int colour) {
  SendLine(game.session, flight.Line(game.session, line), colour);
  flight.reported = true;
}

bool Friendly(const Game& game, const Flight& flight, int owner) {
  if (owner == game.player) return true;
  return flight.team > 0 && game.data.Map().IsPlayer(owner) && TeamOfPlayer(game, owner) == flight.team;
}

// `text` in lines of the command panel's width on the ANSI screen, broken
// at blanks, so that no line runs over the panel's frame.
std::vector<std::string> PanelLines(const Game& game, const std::string& text) {
  if (!game.AnsiOn()) return {text};
  return WrapLines(text, kPanelWidth);
}

void MeetFighters(Game& game, Flight& flight, int h, const SectorRecord& sector) {
  const int owner = sector.FighterOwner;
  const std::string name = owner == game.player ? "YOU" : KillerName(game.data, owner);
  const std::string line =
      "Sector:" + NumberText(h) + " is defended by " + name + " with" + NumberText(sector.Fighters) + " fighters.";
  for (const std::string& part : PanelLines(game, line)) Report(game, flight, part, 2);
  if (Friendly(game, flight, owner)) return;
  SendLine(game.session, flight.Line(game.session, "Your probe is under attack!"), 1);
  flight.lost = true;
}

void MeetMine(Game& game, Flight& flight, int h, int mine) {
  Report(game, flight, "Unknown Sector Mine found: Sctr:" + NumberText(h), 6);
  const ScreenCodes& screen = game.Screen();
  if (RandomFraction() < kDudChance) {
    SendLine(game.session, screen.ClearLower + screen.Row21 + "It must be a dud Cap'n, it didn't atomize the probe.");
    return;
  }
  flight.lost = true;
  AppendNews(game.files, game.data,
             game.playerName + "'s probe was destroyed by a mine in sector" + NumberText(h) + "!");
  SendLine(game.session, screen.ClearLower + screen.Row21 + "Ships sensors reports an ANTI-MATTER explosion.", 1);
  // The mine is used up, unless another has been laid there meanwhile.
  game.data.UpdateSector(h, [mine](SectorRecord& r) {
    if (r.Mine == mine) r.Mine = 0;
  });
}

void Pass(Game& game, Flight& flight, int h) {
  const SectorRecord sector = game.data.GetSector(h);
  if (sector.Fighters > 0) MeetFighters(game, flight, h, sector);
  // A probe shot down by fighters sets off no mine.
  if (!flight.lost && !MineSpares(sector.Mine, game.player, flight.team)) MeetMine(game, flight, h, sector.Mine);
  // The player's own or team mine is passed in silence, but the sector was
  // worth a look: the report is not empty.
  if (sector.Mine != 0) flight.reported = true;
  if (game.data.Map().IsPort(sector.Port)) {
    const PortRecord port = game.data.GetPort(sector.Port);
    // Only the sector and name are cut; the class always follows, on the
    // next line when the panel's line has no room for it.
    const std::string place = Cut(game, "Sctr:" + NumberText(h) + " -- Port: " + port.TrimmedName(), 30);
    const std::string portClass = " -- Class:" + NumberText(port.Class);
    if (!flight.ansi || place.size() + portClass.size() <= kPanelWidth) {
      Report(game, flight, place + portClass, 5);
    } else {
      Report(game, flight, place, 5);
      Report(game, flight, "    " + portClass, 5);
    }
  }
  if (game.data.Map().IsPlanet(sector.Planet)) {
    Report(game, flight,
           Cut(game, "Sctr:" + NumberText(h) + " -- Planet: " + game.data.GetPlanet(sector.Planet).TrimmedName(), 38),
           3);
  }
  if (flight.lost) return;
  for (const PlayerRecord& ship : VisibleShipsIn(game, h)) {
    Report(game, flight,
           Cut(game,
               "Sctr:" + NumberText(h) + " -- Found:" + TrimRight(ship.Name) + " who has" + NumberText(ship.Fighters) +
                   " fighters.",
               38),
           4);
  }
}

// The target typed; 0 when the answer ends the command.
int AskTarget(Game& game) {
  while (true) {
    const Answer answer = Ask(
        game, game.Screen().Row21 + "Launch Probe towards which Sector (1 to" + NumberText(game.SectorCount()) + ")? ",
        4);
    if (answer.text.empty()) return 0;
    const long long target = WholeAnswer(answer);
    if (target >= 1 && target <= game.SectorCount()) return static_cast<int>(target);
    SendLine(game.session, game.Screen().Row20 + "[Probe]");
  }
}

bool NoProbes(Game& game) {
  SendLine(game.session, game.Screen().Row21 + "You don't have any probes on board!");
  PauseWithAnsi(game);
  return false;
}

// Takes a probe from the ship; false when there is none left, or when the
// ship was destroyed on another node meanwhile (the play loop reports that).
bool Launch(Game& game) {
  bool launched = false;
  bool lost = false;
  game.data.UpdatePlayer(game.player, [&](PlayerRecord& r) {
    lost = ShipLost(game, r);
    launched = !lost && r.Probes > 0;
    if (launched) r.Probes = ClampInt16(r.Probes - 1);
  });
  return launched || (!lost && NoProbes(game));
}

void Homecoming(Game& game, int target) {
  DoorSession& s = game.session;
  if (RandomFraction() < kHomecomingChance) {
    SendLine(s, game.Screen().Row22 + "Your probe made it back to you from sector" + NumberText(target), 6);
    game.data.UpdatePlayer(game.player, [](PlayerRecord& r) { r.Probes = ClampInt16(r.Probes + 1); });
    return;
  }
  SendLine(s, game.Screen().Row22 + "Probe no longer sending.  Presumed lost.", 1);
  PauseWithAnsi(game);
}

void Telemetry(Game& game, const PlayerRecord& me, int target, const Course& course) {
  DoorSession& s = game.session;
  Flight flight;
  flight.team = me.Team;
  flight.ansi = game.AnsiOn();
  SendLine(s, flight.Line(s, "** Probe Telemetry Report **"), 7);
  for (const int h : course.steps) {
    Pass(game, flight, h);
    if (flight.lost) break;
  }
  if (flight.lost) {
    SendLine(s, game.Screen().Row23 + "Your Probe was obliterated!", 1);
    PauseWithAnsi(game);
    return;
  }
  SendLine(
      s, flight.Line(s, flight.reported ? "** Probe Telemetry Ends **" : "** Probe Telemetry has Nothing to Report **"),
      7);
  SendLine(s);
  Homecoming(game, target);
}

}  // namespace

void ProbeCommand(Game& game) {
  DoorSession& s = game.session;
  SendLine(s, game.Screen().Row20 + "[Probe]");
  if (game.data.GetPlayer(game.player).Probes <= 0) {
    NoProbes(game);
    return;
  }
  const int target = AskTarget(game);
  if (target == 0 || !Launch(game)) return;
  SendLine(s);
  ShowSearchStarts(game, game.Screen().Row22 + "Plotting Course.");
  const PlayerRecord me = game.data.GetPlayer(game.player);
  const Course course = PlotCourse(game, me.Sector, target);
  SendLine(s);
  // Without a course the probe is spent and sends nothing.
  if (!course.found) return;
  // On the ANSI screen the telemetry stays over the command panel until the
  // caller brings the panel back.
  Telemetry(game, me, target, course);
}

}  // namespace starlane
