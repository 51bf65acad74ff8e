// The sector editor: a sector's warps, port, planet, mine and fighters,
// without touching the records they point to.
#include <string>

#include "editor/editor.h"
#include "gamedb/players.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

// Asks for a sector, shows it, and runs one command at a time until an empty answer, showing the
// sector again after each. The helpers share only the editor and the sector number: the display
// reads the record anew each time, and each question stores its result before it returns. The
// letters A to J in the display are the commands that change the lines they mark. Giving a sector
// a planet is the one change that writes two records, because the planet also holds its sector.
constexpr int kMaxSectorFighters = 25000;

// Empty for a number that is no player record, so a caller can pass a stored value unchecked.
std::string PlayerNameOf(const Editor& ed, int record) {
  return ed.Map().IsPlayer(record) ? ed.data.GetPlayer(record).TrimmedName() : std::string();
}

std::string MineText(const Editor& ed, int mine) {
  if (mine == 0) return "None";
  // Numbers above the base belong to teams: base + 1 reads "Team 1". Those below are player
  // records.
  if (mine > kTeamMineBase) return "Team" + NumberText(mine - kTeamMineBase);
  // A record number in range is not enough: the slot may have been freed since the mine was laid,
  // and then the owner is UNKNOWN.
  if (ed.Map().IsPlayer(mine) && ed.data.GetPlayer(mine).InUse()) {
    return "Belongs to " + PlayerNameOf(ed, mine) + " (" + std::to_string(mine) + ")";
  }
  return "Belongs to UNKNOWN (" + std::to_string(mine) + ")";
}

// Each text ends with the bracket that ShowSector opens before "Belong to:". Player 2 gives the
// name and " (#2))", closing both brackets.
std::string FighterOwnerText(const Editor& ed, int owner) {
  if (owner < 0) return "the Cabal)";
  if (owner == 0) return " [No one])";
  if (ed.Map().IsPlayer(owner)) return PlayerNameOf(ed, owner) + " (#" + std::to_string(owner) + "))";
  return "Invalid player number: " + NumberText(owner) + ")";
}

void ShowSector(Editor& ed, int s) {
  Say(ed);
  const SectorRecord r = ed.data.GetSector(s);
  Say(ed, "Sector:" + NumberText(s));
  Say(ed, "    Warps lead to:");
  // Direction 1 is shown as A and 6 as F, the reverse of the sum in EditSector.
  for (int d = 1; d <= 6; ++d)
    Say(ed, std::string("[") + static_cast<char>('A' + d - 1) + "]  " + NumberText(r.Warp(d)));
  // Only a number that names a port is looked up; 0 and values out of range both read "None".
  Say(ed, "[G] Port in sector: " + (ed.Map().IsPort(r.Port)
                                        ? "#" + NumberText(r.Port) + " (" + ed.data.GetPort(r.Port).TrimmedName() + ")"
                                        : std::string("None")));
  Say(ed, "[H] Planet in sector: " +
              (ed.Map().IsPlanet(r.Planet) ? ed.data.GetPlanet(r.Planet).TrimmedName() : std::string("None")));
  Say(ed, "[I] Mine in sector: " + MineText(ed, r.Mine));
  Say(ed, "[J] Fighters in sector:" + NumberText(r.Fighters));
  Say(ed, "       (Belong to: " + FighterOwnerText(ed, r.FighterOwner));
  Say(ed, "    People in sector:");
  // Tells the first occupant, who gets a blank line before the list, from an empty sector, which
  // gets "None".
  bool anyone = false;
  for (const Occupant& here : ed.data.Occupants(s)) {
    const int p = here.record;
    if (!anyone) Say(ed);
    anyone = true;
    Say(ed, "   " + PlayerNameOf(ed, p) + "(#" + std::to_string(p) + ")");
  }
  if (!anyone) Say(ed, "None");
  Say(ed);
  Say(ed, "[ENTER] - Edit another sector/Return to main menu");
  Say(ed);
}

// Changes one direction of this sector only. The sector it leads to is not given a warp back, and
// 0 is accepted as well as the sector numbers.
void AskWarp(Editor& ed, int s, int direction) {
  const int sectors = ed.Map().SectorCount();
  Say(ed);
  Say(ed, "*** Warning ***  I don't recommend changing this value");
  const std::string refusal = "Invalid sector number. Valid Numbers are 1-" + std::to_string(sectors);
  if (const auto to = AskInRange(ed, "Warp leads to what sector? ", 0, sectors, refusal)) {
    ed.data.UpdateSector(s, [&](SectorRecord& r) { r.Warp(direction) = static_cast<std::int16_t>(*to); });
  }
}

void AskPort(Editor& ed, int s) {
  const int ports = ed.Map().PortCount();
  const std::string answer = AskText(ed, "Enter search string or port number ('0' for no port)? ");
  if (answer.empty()) return;
  // A typed "0" and a search without result both give 0, so the answer itself has to tell them
  // apart: the first removes the port, the second changes nothing.
  const int port = answer == "0" ? 0 : FindRecord(ed, answer, SearchForm::kPorts, 0, ports);
  if (port == 0 && answer != "0") return;  // nothing found: the port stays
  StoreField(ed, &GameData::UpdateSector, s, &SectorRecord::Port, port);
}

// A sector points only to a planet in use that no other sector holds.
void AskPlanet(Editor& ed, int s) {
  const std::string answer = AskText(ed, "Enter search string or planet number ('0' for no planet)? ");
  if (answer.empty()) return;
  const int planet = answer == "0" ? 0 : FindRecord(ed, answer, SearchForm::kPlanets, 0, ed.Map().PlanetCount());
  if (planet == 0) {
    if (answer == "0") StoreField(ed, &GameData::UpdateSector, s, &SectorRecord::Planet, 0);
    return;
  }
  // A planet slot without a name is a free one.
  if (ed.data.GetPlanet(planet).TrimmedName().empty()) {
    Say(ed, "That planet is not in use.");
    return;
  }
  // The check goes by what the other sectors hold, not by the planet's own record. Sector `s` is
  // left out, so giving it the planet it already has is allowed.
  for (int other = 1; other <= ed.Map().SectorCount(); ++other) {
    if (other != s && ed.data.GetSector(other).Planet == planet) {
      Say(ed, "That planet is in sector" + NumberText(other) + ".");
      return;
    }
  }
  // The link runs both ways, so both records are changed in one step. Planet 3 put in sector 40
  // stores 3 in the sector and 40 in the planet.
  ed.data.UpdateTogether(
      [&](SectorRecord& r, PlanetRecord& p) {
        r.Planet = static_cast<std::int16_t>(planet);
        p.Sector = static_cast<std::int16_t>(s);
      },
      SectorRef(s), PlanetRef(planet));
}

void AskMine(Editor& ed, int s) {
  // Works as a switch: a mine of a player or a team is removed without a question, and otherwise
  // the command asks who laid one.
  if (ed.data.GetSector(s).Mine > 1) {
    ed.data.UpdateSector(s, [](SectorRecord& r) { r.Mine = 0; });
    Say(ed, "Mine in Sector: No");
    return;
  }
  const int last = ed.Map().lastPlayerRecord;
  const std::string answer = AskText(ed, "Enter search string or number for player who dropped mine? ");
  if (answer.empty()) {
    Say(ed);
    return;
  }
  const int owner = FindRecord(ed, answer, SearchForm::kRecords, 1, last);
  // Catches a search that found nothing as well as number 1, which is no player.
  if (!ed.Map().IsPlayer(owner)) {
    Say(ed, "Invalid Player number. Valid Numbers are 2 to" + NumberText(last));
    return;
  }
  StoreField(ed, &GameData::UpdateSector, s, &SectorRecord::Mine, owner);
  Say(ed, "Mine in Sector: Yes");
}

void AskFighters(Editor& ed, int s) {
  const int last = ed.Map().lastPlayerRecord;
  const auto fighters = AskInRange(ed, "Number of fighters in the sector? ", 0, kMaxSectorFighters,
                                   "Invalid value. Must be between 1 and 25000");
  if (!fighters) return;
  int owner = 0;
  // Owner 0 means "not chosen yet". With no fighters the question is skipped and 0 is stored,
  // which the display words as "[No one]".
  while (*fighters > 0 && owner == 0) {
    Say(ed, "Who do they belong to? ");
    const std::string answer = AskText(ed, "Enter search string or player number? ");
    if (answer.empty()) continue;
    // "-1" is taken out before the search, which looks for player records only.
    owner = answer == "-1" ? kCabal : FindRecord(ed, answer, SearchForm::kRecords, 1, last);
    if (owner != kCabal && !ed.Map().IsPlayer(owner)) {
      Say(ed, "Invalid Player number. Valid Numbers are -1 (Cabal) or 2 to" + NumberText(last));
      // Sets the owner back so that the loop asks again.
      owner = 0;
    }
  }
  // Number and owner go in together, so no reader finds new fighters under the old owner. The
  // limit of 25000 fits the 16-bit field.
  ed.data.UpdateSector(s, [&](SectorRecord& r) {
    r.Fighters = static_cast<std::int16_t>(*fighters);
    r.FighterOwner = static_cast<std::int16_t>(owner);
  });
}

void EditSector(Editor& ed, int s) {
  ShowSector(ed, s);
  while (true) {
    const std::string answer = InputLine(ed.session, "Sector Editor Command (A,B,C,D,E,F,G,H,I,J,?=List)? ").text;
    if (answer.empty()) return;
    const char key = CommandKey(answer);
    // C, for example, becomes direction 3. Keys that match no command, "?" among them, fall
    // through to the display.
    if (key >= 'A' && key <= 'F') AskWarp(ed, s, key - 'A' + 1);
    if (key == 'G') AskPort(ed, s);
    if (key == 'H') AskPlanet(ed, s);
    if (key == 'I') AskMine(ed, s);
    if (key == 'J') AskFighters(ed, s);
    ShowSector(ed, s);
  }
}

}  // namespace

void SectorEditor(Editor& ed) {
  const int sectors = ed.Map().SectorCount();
  Say(ed);
  Say(ed, "[Sector Editor]");
  while (true) {
    Say(ed);
    const auto s = AskNumber(ed, "Input Sector number ([ENTER] quits)? ");
    if (!s) return;
    // The range is checked on the number as typed, before it is narrowed to int.
    if (*s < 1 || *s > sectors) {
      Say(ed, "Invalid sector number. Valid Numbers are 1-" + std::to_string(sectors));
      continue;
    }
    EditSector(ed, static_cast<int>(*s));
  }
}

}  // namespace starlane
