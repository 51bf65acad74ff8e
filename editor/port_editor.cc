// The port editor: a port's name, class, stock, production and price
// changes, shown with the stock brought up to date first.
#include <algorithm>
#include <cmath>
#include <string>

#include "editor/editor.h"
#include "gamedb/clock.h"
#include "gamedb/port_update.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

// Turns an answer, a port number, a search text or "/" and a sector, into a port number, then runs
// a command loop on that port: show it, carry out one command, show it again. The steps share only
// the editor and the port number; changes go through update callbacks on the game data and are
// stored as soon as a question is answered. The stock, production and price questions are written
// once and pick their fields from a table of member pointers.
constexpr std::size_t kLongestPortName = 33;
// Beyond +-100 percent a port's prices turn negative at full stock.
constexpr int kMaxPriceChange = 100;
// In units per day. It also bounds what AskStock accepts: at 300 a day the highest stock is 3000.
constexpr int kMaxProduction = 300;

using PortField = std::int16_t PortRecord::*;

// One commodity's texts and the record fields that hold its numbers. The fields are pointers to
// members, so `r.*c.amount` reads the ore, organics or equipment of whichever record is at hand.
struct Commodity {
  const char* label;  // in the display
  const char* amountPrompt;
  const char* shortPrompt;  // of the production and price questions
  PortField amount;
  PortField fraction;
  PortField production;
  PortField maxChange;
};

// The order matters: ShowPort pairs entry i with key C, D or E and with `state.goods[i]`, and
// RunPortCommand picks entries 0 to 2 for the same keys.
const Commodity kGoods[] = {
    {"Ore:", "Enter amount of ore? ", "  Ore? ", &PortRecord::Ore, &PortRecord::OreFraction, &PortRecord::ProdOre,
     &PortRecord::MaxChangeOre},
    {"Org:", "Enter amount of organics? ", "  Organics? ", &PortRecord::Organics, &PortRecord::OrganicsFraction,
     &PortRecord::ProdOrganics, &PortRecord::MaxChangeOrganics},
    {"Eqp:", "Enter amount of equipment? ", "  Equipment? ", &PortRecord::Equipment, &PortRecord::EquipmentFraction,
     &PortRecord::ProdEquipment, &PortRecord::MaxChangeEquipment},
};

void ShowPort(Editor& ed, int n) {
  // Stock and prices are both taken from this one result, so a price shown belongs to the amount
  // beside it.
  const PortState state = UpdatePort(ed.data, n, ed.Today(), MinuteOfDay(ReadClock()));
  const PortRecord& r = state.record;
  Say(ed, "Port:" + NumberText(n));
  Say(ed, "[A] Name: " + r.TrimmedName());
  Say(ed, "[B] Class:" + NumberText(r.Class));
  const char keys[] = {'C', 'D', 'E'};
  for (int i = 0; i < kCommodities; ++i) {
    const Commodity& c = kGoods[i];
    std::string line = std::string("[") + keys[i] + "] " + c.label + NumberText(r.*c.amount);
    // A space dock (class 0) is neither updated nor priced.
    if (r.Class != 0)
      line += "  (Price =" + NumberText(std::lround(state.goods[static_cast<std::size_t>(i)].price)) + ")";
    // The sign of the maximum change carries the direction of trade: above zero the port is marked
    // as selling the commodity.
    if (r.*c.maxChange > 0) line += "  <-- Selling";
    Say(ed, line);
  }
  Say(ed, "[F] Productivity (units/day)");
  Say(ed, "      Ore:" + NumberText(r.ProdOre) + "   Org:" + NumberText(r.ProdOrganics) +
              "   Eqp:" + NumberText(r.ProdEquipment));
  Say(ed, "[G] Max change in cost (percent)");
  Say(ed, "      Ore:" + NumberText(r.MaxChangeOre) + "   Org:" + NumberText(r.MaxChangeOrganics) +
              "   Eqp:" + NumberText(r.MaxChangeEquipment));
  Say(ed, "[ENTER] - Edit another port/Return to main menu");
  Say(ed);
}

void RenamePort(Editor& ed, int n) {
  const auto name = AskName(ed, "New name? ", 1, kLongestPortName, "Too long.  33 Chars. max");
  if (!name) return;
  ed.data.UpdatePort(n, [&](PortRecord& r) {
    // An unchanged name leaves both fields as they are.
    if (r.TrimmedName() == *name) return;
    r.Name = *name;
    // The length is kept beside the text, so the two must change in the same update.
    r.NameLength = static_cast<std::int16_t>(name->size());
  });
}

// The stock of one commodity, up to ten days of production.
void AskStock(Editor& ed, int n, const Commodity& c) {
  while (true) {
    // A port producing 120 a day takes 0 to 1200.
    const int most = 10 * ed.data.GetPort(n).*c.production;
    const auto amount = AskInRange(ed, c.amountPrompt, 0, most);
    if (!amount) return;
    // The production may have changed while the question stood open, so the limit is worked out
    // again inside the update. If the amount no longer fits, nothing is written and the question
    // returns with the new limit.
    bool fits = false;
    ed.data.UpdatePort(n, [&](PortRecord& r) {
      fits = *amount <= 10 * r.*c.production;
      if (!fits) return;
      r.*c.amount = static_cast<std::int16_t>(*amount);
      // Clears the part of a unit left from earlier production, so the stock is exactly the number
      // typed.
      r.*c.fraction = 0;
    });
    if (fits) return;
  }
}

// `which` points to a member of Commodity that is itself a pointer to a port field, so `c.*which`
// gives the field to store. A question that yields no value skips that commodity only, and each
// value is stored before the next question.
void AskThree(Editor& ed, int n, PortField Commodity::*which, long long low, long long high) {
  for (const Commodity& c : kGoods) {
    if (const auto value = AskInRange(ed, c.shortPrompt, low, high)) {
      StoreField(ed, &GameData::UpdatePort, n, c.*which, *value);
    }
  }
}

void RunPortCommand(Editor& ed, int n, char key) {
  switch (key) {
    case 'A': RenamePort(ed, n); break;
    case 'B':
      Say(ed, "I do NOT recommend changing this value!");
      // Class 0, the space dock, cannot be given here.
      if (const auto cls = AskInRange(ed, "New class? ", 1, 3))
        StoreField(ed, &GameData::UpdatePort, n, &PortRecord::Class, *cls);
      break;
    case 'C': AskStock(ed, n, kGoods[0]); break;
    case 'D': AskStock(ed, n, kGoods[1]); break;
    case 'E': AskStock(ed, n, kGoods[2]); break;
    case 'F':
      Say(ed, "*** Warning ***  I don't recommend changing these values");
      Say(ed, "Productivity in units/day");
      AskThree(ed, n, &Commodity::production, 0, kMaxProduction);
      break;
    case 'G':
      Say(ed, "***  Warning ***  I don't recommend changing these values");
      Say(ed, "Max change in cost:");
      AskThree(ed, n, &Commodity::maxChange, -kMaxPriceChange, kMaxPriceChange);
      break;
    default: break;
  }
}

void EditPort(Editor& ed, int n) {
  ShowPort(ed, n);
  while (true) {
    const std::string answer = InputLine(ed.session, "Port Editor Command (A,B,C,D,E,F,G,?=help)? ").text;
    if (answer.empty()) return;
    RunPortCommand(ed, n, CommandKey(answer));
    // Runs after unknown keys too, which is how "?" lists the port again.
    ShowPort(ed, n);
  }
}

}  // namespace

// Follows a "/SECTOR" answer to the record number in the sector field `link`. It returns -1 after
// telling the sysop why there is none, so the caller only has to ask again. The answer must hold
// at least the slash.
int ChooseBySector(Editor& ed, std::string_view answer, std::int16_t SectorRecord::*link, const std::string& invalid,
                   const std::string& none) {
  const long long s = AnswerValue(answer.substr(1));
  // Clamping comes before the cast to int: 5000000000 is tested as 100000 instead of wrapping
  // round to some smaller number.
  if (!ed.Map().IsSector(static_cast<int>(std::clamp<long long>(s, 0, 100000)))) {
    Say(ed, invalid + NumberText(ed.Map().SectorCount()));
    return -1;
  }
  const int n = ed.data.GetSector(static_cast<int>(s)).*link;
  if (n == 0) Say(ed, none);
  return n == 0 ? -1 : n;
}

void PortEditor(Editor& ed) {
  const int ports = ed.Map().PortCount();
  while (true) {
    Say(ed, "[Port Editor]");
    Say(ed, "Enter port NUMBER or NAME or /SECTOR or ?=Help!");
    const std::string answer = AskText(ed, "[ENTER] - Exit port editor: ");
    if (answer.empty()) return;
    if (answer == "?") {
      Say(ed, "Input a port from 1 to" + NumberText(ports));
      Say(ed, "or input a string to search for");
      Say(ed, "or input '/' followed by the sector the port is in");
      Say(ed, "or press [ENTER] to exit");
      continue;
    }
    int n = 0;
    if (answer[0] == '/') {
      n = ChooseBySector(ed, answer, &SectorRecord::Port, "Invalid Sector Number. Valid Numbers are 1 to",
                         "There isn't a port in that sector!");
      if (n < 0) continue;
    } else {
      n = FindRecord(ed, answer, SearchForm::kPorts, 0, ports);
    }
    // A search that finds nothing gives 0, which is refused here together with numbers out of
    // range.
    if (!ed.Map().IsPort(n)) {
      Say(ed, "Invalid port number. Valid Numbers are 1 to" + NumberText(ports));
      continue;
    }
    EditPort(ed, n);
  }
}

}  // namespace starlane
