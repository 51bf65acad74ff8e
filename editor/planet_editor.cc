// The planet editor: a planet's name, owner, stores, production and
// factory, and the creation and deletion of planets with their sectors.
#include <algorithm>
#include <string>

#include "editor/editor.h"
#include "gamedb/clock.h"
#include "gamedb/port_update.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

// Picks a planet by number, name or sector, then shows it and changes it one command at a time
// until ENTER. A planet with a blank name is an unused record; that one test decides whether "!"
// creates or deletes and whether the lettered commands do anything. A planet and its sector point
// at each other, the sector by planet number and the planet by sector number, so creation sets
// both sides and deletion clears both. Records are read again for each command instead of being
// kept, because the game may change them while the sysop is at a prompt.
constexpr int kEditorPlanets = 50;  // the planet editor handles planets 1 .. 50
constexpr std::size_t kShortestPlanetName = 2;
constexpr std::size_t kLongestPlanetName = 33;
constexpr int kEditorOwner = 1;  // a planet the editor created
constexpr const char* kCommandPrompt = "Planet Editor Command (?=help)? ";

// The name alone marks a planet as used, so anything that sets or clears it also creates or frees
// the planet for this editor.
bool Blank(const PlanetRecord& r) { return r.TrimmedName().empty(); }

std::string OwnerText(const Editor& ed, int owner) {
  if (ed.Map().IsPlayer(owner)) {
    const PlayerRecord p = ed.data.GetPlayer(owner);
    // A number in the player range whose slot is not in use gets the same text as a number outside
    // that range.
    if (p.InUse()) return p.TrimmedName() + "  (" + std::to_string(owner) + ")";
  }
  return "UKNOWN";
}

void ShowPlanet(Editor& ed, int n) {
  PlanetRecord r = ed.data.GetPlanet(n);
  // A used planet is brought up to the current day and minute first, and the record that comes
  // back is the one shown. A blank record is left alone.
  if (!Blank(r)) r = UpdatePlanet(ed.data, n, ed.Today(), MinuteOfDay(ReadClock()));
  Say(ed);
  Say(ed, "Planet:" + NumberText(n));
  if (Blank(r)) {
    Say(ed, "    [Planet Record not used]");
  } else {
    Say(ed, "[A] Name: " + r.TrimmedName());
    Say(ed, "[B] Owned By: " + OwnerText(ed, r.Owner));
    Say(ed, "[C] Ore:" + NumberText(r.Ore));
    Say(ed, "[D] Org:" + NumberText(r.Organics));
    Say(ed, "[E] Eqp:" + NumberText(r.Equipment));
    Say(ed, "[F] Productivity (units/day):");
    Say(ed, "    Ore:" + NumberText(r.ProdOre) + "  Org:" + NumberText(r.ProdOrganics) +
                "  Eqp:" + NumberText(r.ProdEquipment));
    Say(ed, std::string("[G] Factory: ") + (r.FactoryActive == 1 ? "Active" : "Inactive"));
    // H to N are listed only while the factory is active, but their commands do not test this and
    // store values for an inactive factory too.
    if (r.FactoryActive == 1) {
      Say(ed, "[H] Factory Cash: " + NumberText(r.FactoryCash));
      Say(ed, "[I] Number Of Workers: " + NumberText(r.Workers));
      Say(ed, "[J] Worker Salaries: " + NumberText(r.Salaries));
      Say(ed, "[K] ORE Inventory: " + NumberText(r.FactoryOre));
      Say(ed, "[L] ORG Inventory: " + NumberText(r.FactoryOrganics));
      Say(ed, "[M] EQP Inventory: " + NumberText(r.FactoryEquipment));
      Say(ed, "[N] Fighter Inventory: " + NumberText(r.FactoryFighters));
    }
  }
  // Uses the same test as the "!" command, so the offer matches what the key will do unless the
  // record changes in between.
  Say(ed, std::string(Blank(r) ? "[!] Create " : "[!] Delete ") + "this planet");
  Say(ed, "[ENTER] = Edit another planet/Return to main menu");
}

// The fields a new (value 1) or deleted (value 0) planet starts from.
void ResetPlanet(PlanetRecord& r, const std::string& name, int value, int owner, int sector) {
  // An empty name here makes the record count as unused, while any other name puts it in use.
  r.Name = name;
  // One value fills the three production rates and the three stores, so a new planet begins with 1
  // of each and a deleted one with 0.
  r.ProdOre = r.ProdOrganics = r.ProdEquipment = static_cast<std::int16_t>(value);
  r.Ore = r.Organics = r.Equipment = static_cast<std::int16_t>(value);
  r.OreFraction = r.OrganicsFraction = r.EquipmentFraction = 0;
  r.FactoryActive = 0;
  r.Owner = static_cast<std::int16_t>(owner);
  r.UpdateMinute = 0;
  r.Workers = r.Salaries = 0;
  // These slots are written by position in the raw record, next to the named fields, so that a
  // planet created later in this record does not inherit their contents.
  r.raw.SetInt(16, 0);
  r.raw.SetInt(17, 0);
  r.FactoryCash = 0;
  r.raw.SetLong(2, 0);
  r.FactoryOre = r.FactoryOrganics = r.FactoryEquipment = r.FactoryFighters = 0;
  r.Sector = static_cast<std::int16_t>(sector);
}

void DeletePlanet(Editor& ed, int n) {
  SendText(ed.session, "Deleting planet...");
  // Every sector is searched instead of relying on the planet's own Sector field, so a second
  // sector that links to the same planet is cleared as well.
  for (int s = 1; s <= ed.Map().SectorCount(); ++s) {
    if (ed.data.GetSector(s).Planet != n) continue;
    ed.data.UpdateSector(s, [n](SectorRecord& r) {
      // Tested again inside the update, because the sector may have been given another planet
      // since it was read above.
      if (r.Planet == n) r.Planet = 0;
    });
  }
  // Done after the links are gone, so the record is not freed while the sectors found above still
  // point at it. Blank name and owner 0 are exactly what CreatePlanet asks of a free planet.
  ed.data.UpdatePlanet(n, [](PlanetRecord& r) { ResetPlanet(r, "", 0, 0, 0); });
  Say(ed, "Planet Deleted!");
}

// Planet n and the sector's link are claimed in one two-record update, so a
// planet bought in the game at the same moment cannot take either.
void CreatePlanet(Editor& ed, int n) {
  Say(ed, "Creating planet");
  std::optional<std::string> name;
  // ENTER does not cancel here: without a usable name the question comes back.
  while (!name) {
    name = AskName(ed, "Planet Name? ", kShortestPlanetName, kLongestPlanetName,
                   "*** Must be at least 2 and no more than 33 characters ***");
    if (!name) Say(ed, "*** Must be at least 2 and no more than 33 characters ***");
  }
  const int sectors = ed.Map().SectorCount();
  while (true) {
    const auto sector = AskNumber(ed, "Which Sector do you wish to put it in: ");
    // ENTER is treated like a number out of range, so this loop ends only when the planet is
    // placed or has been taken by someone else.
    if (!sector || *sector < 1 || *sector > sectors) {
      Say(ed, "Valid Sector Numbers are 1 to" + NumberText(sectors));
      continue;
    }
    // Both flags start afresh for each sector tried, and the update reports its result through
    // them.
    bool placed = false;
    bool planetFree = true;
    ed.data.UpdateTogether(
        [&](SectorRecord& s, PlanetRecord& p) {
          // The name and the owner must both be clear; the menu looked at the name earlier, but
          // the record may have been claimed during the questions.
          planetFree = Blank(p) && p.Owner == 0;
          // Returns before either record is touched, so a refused try leaves no half-made link.
          if (s.Planet != 0 || !planetFree) return;
          s.Planet = static_cast<std::int16_t>(n);
          // For planet 7 in sector 42 this stores name, value 1, owner 1 and Sector 42, while the
          // line above sets the sector's Planet to 7.
          ResetPlanet(p, *name, 1, kEditorOwner, static_cast<int>(*sector));
          placed = true;
        },
        SectorRef(static_cast<int>(*sector)), PlanetRef(n));
    if (placed) return;
    // Another sector would not help when the planet itself is gone, so the editor gives up; when
    // only the sector is occupied it asks for a new one.
    if (!planetFree) {
      Say(ed, "That planet has just been taken in the game.");
      return;
    }
    Say(ed, "There is already a planet in that sector!");
  }
}

void AskOwner(Editor& ed, int n) {
  Say(ed, "Who Owns the Planet?");
  const std::string answer = AskText(ed, "Enter search string or user number: ");
  if (answer.empty()) return;
  // The search runs over player records from 1 to the last one, so an owner set here is a player
  // record number.
  const int owner = FindRecord(ed, answer, SearchForm::kRecords, 1, ed.Map().lastPlayerRecord);
  if (owner == 0) return;  // nobody found: the owner stays
  StoreField(ed, &GameData::UpdatePlanet, n, &PlanetRecord::Owner, owner);
}

// The member pointer names the field to store, and its type is deduced, so the same code serves
// the small counters and the factory cash, whose limit of 20000000 would not fit in 16 bits. If
// AskInRange gives nothing, the field is left as it is.
template <class Field>
void AskPlanetField(Editor& ed, int n, const char* prompt, long long low, long long high, Field PlanetRecord::*field) {
  if (const auto value = AskInRange(ed, prompt, low, high)) StoreField(ed, &GameData::UpdatePlanet, n, field, *value);
}

void RunPlanetCommand(Editor& ed, int n, char key) {
  switch (key) {
    case 'A':
      if (const auto name =
              AskName(ed, "New Name? ", kShortestPlanetName, kLongestPlanetName, "Too long: 33 chars max.")) {
        ed.data.UpdatePlanet(n, [&](PlanetRecord& r) {
          // The planet may have been deleted while the name was typed. Naming the blank record
          // would make it count as used with no sector linked to it.
          if (!Blank(r)) r.Name = *name;
        });
      }
      break;
    case 'B': AskOwner(ed, n); break;
    case 'C': AskPlanetField(ed, n, "Amount of Ore? ", 1, 255, &PlanetRecord::Ore); break;
    case 'D': AskPlanetField(ed, n, "Amount of Organics? ", 1, 255, &PlanetRecord::Organics); break;
    case 'E': AskPlanetField(ed, n, "Amount of Equipment? ", 1, 255, &PlanetRecord::Equipment); break;
    case 'F':
      Say(ed, "Input productivity in units per day of: ");
      // Three independent questions, each stored at once; skipping one leaves that rate alone and
      // goes on to the next.
      AskPlanetField(ed, n, "Ore? ", 1, 255, &PlanetRecord::ProdOre);
      AskPlanetField(ed, n, "Organics? ", 1, 255, &PlanetRecord::ProdOrganics);
      AskPlanetField(ed, n, "Equipment? ", 1, 255, &PlanetRecord::ProdEquipment);
      break;
    case 'G': {
      const PlanetRecord r =
          ed.data.UpdatePlanet(n, [](PlanetRecord& p) { p.FactoryActive = p.FactoryActive == 1 ? 0 : 1; });
      Say(ed, r.FactoryActive == 1 ? "Factory Now Active" : "Factory Inactive");
      break;
    }
    case 'H': AskPlanetField(ed, n, "Factory Cash? ", 0, 20000000, &PlanetRecord::FactoryCash); break;
    case 'I': AskPlanetField(ed, n, "Number of Workers? ", 0, 200, &PlanetRecord::Workers); break;
    case 'J': AskPlanetField(ed, n, "Worker Salaries? ", 0, 200, &PlanetRecord::Salaries); break;
    case 'K': AskPlanetField(ed, n, "Input current inventory of Ore: ", 0, 20000, &PlanetRecord::FactoryOre); break;
    case 'L':
      AskPlanetField(ed, n, "Input current inventory of Organics: ", 0, 20000, &PlanetRecord::FactoryOrganics);
      break;
    case 'M':
      AskPlanetField(ed, n, "Input current inventory of Equipment: ", 0, 20000, &PlanetRecord::FactoryEquipment);
      break;
    case 'N':
      AskPlanetField(ed, n, "Input current inventory of Fighters: ", 0, 20000, &PlanetRecord::FactoryFighters);
      break;
    default: break;
  }
}

void EditPlanet(Editor& ed, int n) {
  ShowPlanet(ed, n);
  while (true) {
    Say(ed);
    const std::string answer = InputLine(ed.session, kCommandPrompt).text;
    if (answer.empty()) return;
    const char key = CommandKey(answer);
    if (key == '?') {
      ShowPlanet(ed, n);
    } else if (key == '!') {
      // Read afresh, so after a deletion the next "!" on the same number creates a planet.
      if (Blank(ed.data.GetPlanet(n))) {
        CreatePlanet(ed, n);
      } else {
        DeletePlanet(ed, n);
      }
    } else if (!Blank(ed.data.GetPlanet(n))) {
      RunPlanetCommand(ed, n, key);
    }
  }
}

}  // namespace

void PlanetEditor(Editor& ed) {
  // A game with 30 planets gives 30, one with 200 gives 50; the checks below use this lower limit.
  const int planets = std::min(kEditorPlanets, ed.Map().PlanetCount());
  Say(ed, "[Planet Editor]");
  while (true) {
    Say(ed);
    Say(ed, "Input planet NUMBER or NAME or /SECTOR or ? for Help!");
    const std::string answer = AskText(ed, "[ENTER] - Exit Planet Editor: ");
    if (answer.empty()) return;
    if (answer == "?") {
      Say(ed, "Enter a planet number from 1 to" + NumberText(ed.Map().PlanetCount()));
      Say(ed, "or input a search string for");
      Say(ed, "or input '/' followed by the sector number the Planet is in");
      Say(ed, "or press [ENTER] to quit");
      continue;
    }
    int n = 0;
    if (answer[0] == '/') {
      n = ChooseBySector(ed, answer, &SectorRecord::Planet, "Invalid sector number. Valid numbers are 1 to",
                         "There isn't a planet in that sector.");
      // A negative result means no planet was chosen, and the loop asks again without the
      // planet-number message below.
      if (n < 0) continue;
    } else {
      n = FindRecord(ed, answer, SearchForm::kPlanets, 0, planets);
    }
    // Catches 0 from a search without a result, and also a planet above the limit reached through
    // its sector: with a limit of 50, a sector holding planet 60 is refused here.
    if (n < 1 || n > planets) {
      Say(ed, "Invalid planet number. Valid Numbers are 1 to" + NumberText(planets));
      continue;
    }
    EditPlanet(ed, n);
  }
}

}  // namespace starlane
