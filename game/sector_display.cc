// The sector display: sector number, port, planet, the other ships, the
// fighters and the warps of one sector. Plain, it is a list of lines; with
// ANSI on, each value is written into its place in the command panel
// (SL2CMNDS.DAT), over blanks that clear the previous value. In sensor mode
// it shows a sector scanned by the computer.
#include <string>
#include <vector>

#include "door/local_screen.h"
#include "game/commands.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

// Where the panel shows each value.
constexpr int kShipRow = 13;
constexpr int kShipRows = 4;
constexpr std::size_t kPanelWidth = 36;
// The panel's frame stands in column 80: a port or planet name is cut there.
constexpr int kPanelEdge = 79;
// "[Sensors Activated]" and "[Sensors Deactivated]" at row 6, column 52.
constexpr int kSensorsMarkWidth = 21;

// Cursor to (row, column), `width` blanks, back to (row, column).
std::string Blanked(int row, int column, int width) {
  return CursorTo(row, column) + std::string(static_cast<std::size_t>(width), ' ') + CursorTo(row, column);
}

std::string Cut(const std::string& text, std::size_t width) { return text.substr(0, width); }

// A field that runs to the panel's frame: all of it blanked (a longer value
// shown before leaves no tail), then `text` cut to it.
std::string PanelField(int row, int column, const std::string& text) {
  const int width = kPanelEdge - column + 1;
  return Blanked(row, column, width) + Cut(text, static_cast<std::size_t>(width));
}

void ShowSectorNumber(Game& game, int s) {
  DoorSession& session = game.session;
  session.terminal.colour = 3;
  SendLine(session);
  if (game.AnsiOn()) {
    SendText(session, Blanked(7, 61, 5) + NumberText(s));
  } else {
    SendLine(session, "Sector:" + NumberText(s));
  }
}

void ShowPort(Game& game, const SectorRecord& sector) {
  DoorSession& session = game.session;
  session.terminal.colour = 1;
  std::string text = "None" + std::string(20, ' ');
  if (game.data.Map().IsPort(sector.Port)) {
    const PortRecord port = game.data.GetPort(sector.Port);
    text = port.TrimmedName();
    if (port.Class > 0) text += ", class" + NumberText(port.Class) + "    ";
  }
  if (game.AnsiOn()) {
    SendText(session, PanelField(8, 50, text));
  } else {
    SendLine(session, "Ports: " + text);
  }
}

void ShowPlanet(Game& game, const SectorRecord& sector) {
  DoorSession& session = game.session;
  const bool planet = game.data.Map().IsPlanet(sector.Planet);
  const std::string name = planet ? game.data.GetPlanet(sector.Planet).TrimmedName() : "";
  if (game.AnsiOn()) {
    SendText(session, PanelField(9, 52, name));
  } else if (planet) {
    SendLine(session, "Planet: " + name);
  }
}

// " * Name  Team [ 2] with 20 fighters": a ship in the sector; the star marks
// a player in the game now.
std::string ShipLine(const PlayerRecord& p) {
  std::string line = p.OnLine != 0 ? " * " : "   ";
  line += TrimRight(p.Name);
  if (p.Team != 0) line += "  Team [" + NumberText(p.Team) + "]";
  return line + " with" + NumberText(p.Fighters) + " fighters";
}

// The player records the display shows, read as it shows them.
class ShownPlayers {
 public:
  explicit ShownPlayers(const Game& game) : game_(game) {}

  PlayerRecord Get(int p) const { return game_.data.GetPlayer(p); }

  // The ships of the other players in sector s, in record order, as the
  // location index finds them and their records confirm; cloaked ships
  // cannot be seen.
  std::vector<std::string> VisibleShips(int s) const {
    std::vector<std::string> ships;
    for (const Occupant& other : game_.data.Occupants(s)) {
      if (other.record != game_.player && other.player.Cloaked == 0) ships.push_back(ShipLine(other.player));
    }
    return ships;
  }

 private:
  const Game& game_;
};

void ShowShips(Game& game, int s, const ShownPlayers& players) {
  DoorSession& session = game.session;
  session.terminal.colour = 6;
  const std::vector<std::string> ships = players.VisibleShips(s);
  if (!game.AnsiOn()) {
    SendText(session, "Other Ships: ");
    if (ships.empty()) {
      SendLine(session, "None");
      return;
    }
    SendLine(session);
    for (const std::string& ship : ships) SendLine(session, ship);
    return;
  }
  std::string blank;
  for (int i = 0; i < kShipRows; ++i) blank += CursorTo(kShipRow + i, 43) + std::string(kPanelWidth, ' ');
  SendText(session, blank);
  // The panel has four rows for ships: a fifth would write over its frame
  // and the fighters' line. With more ships the last row counts the rest.
  const std::size_t fit = static_cast<std::size_t>(kShipRows);
  const std::size_t shown = ships.size() > fit ? fit - 1 : ships.size();
  int row = kShipRow;
  for (std::size_t i = 0; i < shown; ++i) SendText(session, CursorTo(row++, 43) + Cut(ships[i], kPanelWidth));
  if (ships.size() > shown) {
    SendText(session, CursorTo(row, 43) +
                          Cut("   ... and" + NumberText(static_cast<long long>(ships.size() - shown)) + " more ships",
                              kPanelWidth));
  }
  if (!ships.empty()) return;
  blank.clear();
  for (int i = 0; i < kShipRows; ++i) blank += CursorTo(kShipRow + i, 44) + std::string(34, ' ');
  SendText(session, blank + CursorTo(kShipRow, 44) + "None");
}

// " (belong to Name  Team [ 2] [Team name])" and the other owners' texts.
std::string OwnerText(const Game& game, int owner, const ShownPlayers& players) {
  if (owner == kCabal) return " (belong to The Cabal)";
  if (owner == kPirates) return " (belong to Pirates!)";
  if (owner == game.player) return " (belong to You)";
  std::string text = " (belong to ";
  if (game.data.Map().IsPlayer(owner)) {
    const PlayerRecord p = players.Get(owner);
    text += TrimRight(p.Name);
    if (p.Team > 0) {
      text += "  Team [" + NumberText(p.Team) + "]";
      const std::string teamName = TeamNameOf(game, p.Team);
      if (!teamName.empty()) text += " [" + teamName + "]";
    }
  }
  return text + ")";
}

// The fighter line; false when the display ends with it (a scanned sector
// with fighters).
bool ShowFighters(Game& game, const SectorRecord& sector, const ShownPlayers& players) {
  DoorSession& session = game.session;
  session.terminal.colour = 2;
  if (!game.AnsiOn()) SendText(session, "Fighters in sector:");
  const bool fighters = sector.Fighters > 0;
  const std::string text = fighters ? NumberText(sector.Fighters) + OwnerText(game, sector.FighterOwner, players)
                                    : " None" + std::string(30, ' ');
  if (game.AnsiOn()) {
    // Padded to the field, so that a longer owner shown before leaves no tail.
    SendText(session, CursorTo(18, 43) + PadText(Cut(text, kPanelWidth), kPanelWidth));
  } else {
    SendLine(session, text);
  }
  if (!fighters || !game.sensorMode) return true;
  SendLine(session);
  SendLine(session, (game.AnsiOn() ? CursorTo(6, 52) : "") + "[Sensors Deactivated]", 5);
  return false;
}

void ShowWarps(Game& game, int s) {
  DoorSession& session = game.session;
  session.terminal.colour = 5;
  const std::string numbers = WarpListText(game, s, game.AnsiOn() ? " " : ",");
  if (game.AnsiOn()) {
    SendText(session, Blanked(11, 44, 30) + numbers);
  } else {
    SendLine(session, "Warps lead to:" + numbers);
  }
}

// Turns and time left: in the panel's top row with ANSI on; for the sysop
// watching a plain remote session, on the local screen only.
void ShowTurnsAndTime(Game& game, const ShownPlayers& players) {
  DoorSession& session = game.session;
  session.terminal.colour = 7;
  const PlayerRecord player = players.Get(game.player);
  if (game.AnsiOn()) {
    SendText(session, "\x1b[3;55H" + NumberText(player.TurnsLeft) + "  ");
    SendText(session, "\x1b[3;72H" + TimeLeftText(session.clock));
  } else if (!session.terminal.local && session.terminal.snoop) {
    ShowLocal(session, "Turns left: " + NumberText(player.TurnsLeft) + "\r\n");
  }
}

}  // namespace

void ShowSectorDisplay(Game& game, int sector) {
  DoorSession& session = game.session;
  if (!game.data.Map().IsSector(sector)) return;
  const ShownPlayers shown(game);
  session.flow.lineCount = 0;
  if (game.sensorMode) {
    SendLine(session, (game.AnsiOn() ? CursorTo(6, 52) : "") + "[Sensors Activated]", 5);
  } else if (game.AnsiOn()) {
    // The scanner's mark goes with the scanned sector.
    SendText(session, Blanked(6, 52, kSensorsMarkWidth));
  }
  ShowSectorNumber(game, sector);
  const SectorRecord record = game.data.GetSector(sector);
  ShowPort(game, record);
  ShowPlanet(game, record);
  ShowShips(game, sector, shown);
  if (!ShowFighters(game, record, shown)) return;
  ShowWarps(game, sector);
  ShowTurnsAndTime(game, shown);
}

}  // namespace starlane
