// F of the planet command: the fighter factory of the landed planet. It is
// built and paid for with bank credits; its workers, wages, cash and raw
// materials are set here, and the daily run turns them into fighters.
#include <algorithm>
#include <limits>

#include "game/commands.h"
#include "game/dialogue.h"
#include "game/planet.h"
#include "gamedb/planets.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

// FactoryMenu reads one-letter commands in a loop and hands them to functions that return a Step,
// which either keeps the loop going or ends it with a FactoryOutcome for the caller. Until the
// planet has a factory, only building, leaving, returning and help are served. Commands that
// change something do so through ChangeLanded, which gives them the player and planet records
// together. Limits that depend on those records are tested inside its callback, since another node
// may have changed them while the caller was typing. A false result from it ends the landing.
constexpr int kFactoryPrice = 20000;
// The wage prompt spells out 500 and the building text 20,000, so a change to either constant
// needs its text changed too.
constexpr int kMaxWage = 500;

void FactoryHelp(Game& game) {
  DoorSession& s = game.session;
  SendLine(s, "");
  SendLine(s, "B - [B]uild fighter plant     H - [H]ire workers");
  SendLine(s, "I - [I]nvest Bank Credits     M - [M]anufacturing report");
  SendLine(s, "W - [W]orkers salaries        T - [T]ransfer raw materials");
  SendLine(s, "R - [R]eturn to Planet menu   F - [F]ire factory workers");
  SendLine(s, "L - [L]eave the Planet");
}

// Reads the planet again instead of taking figures from the command that calls it, so the report
// shows what is stored after the change.
void Report(Game& game, const Landing& landing) {
  DoorSession& s = game.session;
  SendLine(s, "[Manufacturing Report]");
  const PlanetRecord p = game.data.GetPlanet(landing.planet);
  SendLine(s, "");
  SendLine(s, "     Factory Cash:" + NumberText(p.FactoryCash));
  SendLine(s, "Cash used per day:" + NumberText(FactoryPayroll(p)));
  SendLine(s, "Number Of Workers:" + NumberText(p.Workers));
  SendLine(s, "  Worker Salaries:" + NumberText(p.Salaries));
  SendLine(s, "    ORE Inventory:" + NumberText(p.FactoryOre));
  SendLine(s, "    ORG Inventory:" + NumberText(p.FactoryOrganics));
  SendLine(s, "    EQP Inventory:" + NumberText(p.FactoryEquipment));
  SendLine(s, "Fighter Inventory:" + NumberText(p.FactoryFighters));
  SendLine(s, "For peak efficiency Factory MUST have 25 units each");
  SendLine(s, "of ORE, ORG, & EQP for use each night!");
}

// What a factory command leads to: the menu goes on, or the planet command
// takes over (kPlanetMenu), or the landing ends (kLeave).
enum class Step { kMenu, kPlanetMenu, kLeave };

// The landing ended under the command: the planet or the ship is gone.
Step Gone() { return Step::kLeave; }

// The factory and the balance are tested twice: first to spare the caller a pointless question,
// then in the locked step, whose verdict counts.
Step Build(Game& game, const Landing& landing) {
  DoorSession& s = game.session;
  if (game.data.GetPlanet(landing.planet).FactoryActive == 1) {
    SendLine(s, "Fighter factory already exists on this planet");
    return Step::kMenu;
  }
  SendLine(s, "Construction of a Fighter Factory costs 20,000 BANK credits");
  const std::int32_t bank = game.data.GetPlayer(game.player).BankCredits;
  if (bank < kFactoryPrice) {
    SendLine(s, "You only have " + NumberText(bank) + " banked credits");
    return Step::kPlanetMenu;
  }
  // The whole answer has to be Y or y; "yes" does not build.
  if (ToUpper(InputLine(s, "Do you want to build a factory? ").text) != "Y") return Step::kMenu;
  // Two builders at once: the first one pays, the second finds it built.
  enum class Outcome { kBuilt, kExists, kTooPoor } outcome = Outcome::kBuilt;
  // Filled inside the callback, so that a refusal there names the balance it was based on and not
  // the one read before the question.
  std::int32_t banked = 0;
  if (!ChangeLanded(game, landing, [&](PlayerRecord& me, PlanetRecord& p) {
        banked = me.BankCredits;
        if (p.FactoryActive == 1) {
          outcome = Outcome::kExists;
        } else if (me.BankCredits < kFactoryPrice) {
          outcome = Outcome::kTooPoor;
        } else {
          // Payment and factory are written in the same step, so neither exists without the other.
          // A balance of exactly 20,000 is enough and ends at 0.
          me.BankCredits -= kFactoryPrice;
          p.FactoryActive = 1;
        }
      })) {
    return Gone();
  }
  switch (outcome) {
    case Outcome::kExists: SendLine(s, "Fighter factory already exists on this planet"); return Step::kMenu;
    // Being too poor goes back to the planet menu, whereas finding a factory already there stays
    // in this one.
    case Outcome::kTooPoor:
      SendLine(s, "You only have " + NumberText(banked) + " banked credits");
      return Step::kPlanetMenu;
    case Outcome::kBuilt: break;
  }
  SendLine(s, "Fighter factory construction completed");
  Report(game, landing);
  return Step::kMenu;
}

// Asks until the number fits. The maximum applies to the whole workforce and not to one hiring, so
// the more are employed, the fewer can be added.
Step Hire(Game& game, const Landing& landing) {
  DoorSession& s = game.session;
  SendLine(s, "All Factory workers must get paid or NONE will work");
  SendLine(s, "You currently have " + NumberText(game.data.GetPlanet(landing.planet).Workers) + " workers employed");
  for (;;) {
    // A negative result is not a usable number and brings the question back without touching the
    // records.
    const long long hired = WholeAnswer(Ask(game, "How many workers do you wish to hire (max 200)? ", 3));
    if (hired < 0) continue;
    bool tooMany = false;
    if (!ChangeLanded(game, landing, [&](PlayerRecord&, PlanetRecord& p) {
          // Hiring nothing is always allowed, so that a workforce set above
          // the limit elsewhere does not trap the caller here.
          tooMany = hired > 0 && p.Workers + hired > kFactoryMaxWorkers;
          if (!tooMany) p.Workers = ClampInt16(p.Workers + hired);
        })) {
      // The planet or ship is gone, so neither the limit message nor the report would make sense.
      return Gone();
    }
    if (!tooMany) break;
    SendLine(s, "200 workers is the max");
  }
  Report(game, landing);
  return Step::kMenu;
}

// With no workers it ends before asking. Otherwise a number above the present workforce is
// refused: of 10 workers, 11 cannot be fired, 10 leaves none, and 0 changes nothing but still ends
// the command.
Step Fire(Game& game, const Landing& landing) {
  DoorSession& s = game.session;
  if (game.data.GetPlanet(landing.planet).Workers <= 0) {
    SendLine(s, "You have no workers to FIRE.");
    return Step::kMenu;
  }
  for (;;) {
    const long long fired = WholeAnswer(Ask(game, "How many workers do you wish to FIRE? ", 3));
    if (fired < 0) continue;
    bool tooMany = false;
    if (!ChangeLanded(game, landing, [&](PlayerRecord&, PlanetRecord& p) {
          // Compared with the workforce as it is now, so two callers firing at once cannot take it
          // below zero.
          tooMany = fired > p.Workers;
          if (!tooMany) p.Workers = ClampInt16(p.Workers - fired);
        })) {
      return Gone();
    }
    if (!tooMany) break;
    SendLine(s, "You don't have that many");
  }
  Report(game, landing);
  return Step::kMenu;
}

Step Invest(Game& game, const Landing& landing) {
  DoorSession& s = game.session;
  for (;;) {
    // Read again on each pass, so that after a refusal the caller sees the present balance, and
    // the loop ends if the bank has been emptied meanwhile.
    const std::int32_t bank = game.data.GetPlayer(game.player).BankCredits;
    if (bank < 1) {
      SendLine(s, "You have no credits in your BANK to use.");
      return Step::kMenu;
    }
    SendLine(s, "You have" + NumberText(bank) + " credits available");
    const long long amount = WholeAnswer(Ask(game, "How many credits do you wish to invest in the factory? ", 11));
    bool valid = false;
    const auto invest = [&](PlayerRecord& me, PlanetRecord& p) {
      // The factory's cash must hold the sum: nothing beyond 32 bits.
      valid = amount <= me.BankCredits && p.FactoryCash + amount <= std::numeric_limits<std::int32_t>::max();
      if (!valid) return;
      me.BankCredits = ClampInt32(me.BankCredits - amount);
      p.FactoryCash = ClampInt32(p.FactoryCash + amount);
    };
    // A number outside the balance just shown skips the locked step and leaves valid false, which
    // leads to the message below. An amount of 0 passes and simply ends the command with the
    // report.
    if (amount >= 0 && amount <= bank && !ChangeLanded(game, landing, invest)) return Gone();
    if (valid) break;
    SendLine(s, "Invalid amount of credits!");
  }
  Report(game, landing);
  return Step::kMenu;
}

// The ship's whole cargo goes into the factory's stock, as much of each as
// its field holds; what does not fit stays aboard.
Step Transfer(Game& game, const Landing& landing) {
  SendLine(game.session, "Transfering ALL available raw materials from your ship");
  if (!ChangeLanded(game, landing, [](PlayerRecord& me, PlanetRecord& p) {
        // The two arrays are paired by index, so ore, organics and equipment must stand in the
        // same order in both.
        std::int16_t* cargo[] = {&me.Ore, &me.Organics, &me.Equipment};
        std::int16_t* stock[] = {&p.FactoryOre, &p.FactoryOrganics, &p.FactoryEquipment};
        for (int t = 0; t < 3; ++t) {
          // A negative stock counts as 0, otherwise the room would exceed what 16 bits hold.
          const int room = std::numeric_limits<std::int16_t>::max() - std::max<int>(*stock[t], 0);
          // Negative cargo moves nothing. With 32,700 in stock and 100 aboard, 67 are moved and 33
          // stay on the ship.
          const int moved = std::clamp<int>(*cargo[t], 0, room);
          *cargo[t] = static_cast<std::int16_t>(*cargo[t] - moved);
          *stock[t] = static_cast<std::int16_t>(*stock[t] + moved);
        }
      })) {
    return Gone();
  }
  Report(game, landing);
  return Step::kMenu;
}

// The question repeats until the wage is from 1 to 500; 0 is refused, so the command cannot be
// ended without setting a wage. The range is fixed, so the callback has nothing to test.
Step Wages(Game& game, const Landing& landing) {
  long long wage = 0;
  do {
    wage = WholeAnswer(Ask(game, "Daily Wage paid to the workers (1 - 500 credits)? ", 3));
  } while (wage < 1 || wage > kMaxWage);
  if (!ChangeLanded(game, landing, [&](PlayerRecord&, PlanetRecord& p) { p.Salaries = ClampInt16(wage); })) {
    return Gone();
  }
  Report(game, landing);
  return Step::kMenu;
}

// Reached only when the factory exists. B, L, R and the question mark are dealt with in
// FactoryMenu, so any letter unknown here gets the help.
Step FactoryCommand(Game& game, const Landing& landing, int command) {
  switch (command) {
    case 'F': return Fire(game, landing);
    case 'H': return Hire(game, landing);
    case 'I': return Invest(game, landing);
    case 'M': Report(game, landing); return Step::kMenu;
    case 'T': return Transfer(game, landing);
    case 'W': return Wages(game, landing);
    default: FactoryHelp(game); return Step::kMenu;
  }
}

}  // namespace

FactoryOutcome FactoryMenu(Game& game, const Landing& landing) {
  DoorSession& s = game.session;
  for (bool firstPass = true;; firstPass = false) {
    SendLine(s, "");
    // Looked up on every pass, because Build may just have set it, or another node may have.
    const bool working = game.data.GetPlanet(landing.planet).FactoryActive == 1;
    if (working && firstPass) SendLine(s, "Entering fighter factory");
    SendLine(s, "");
    const std::string answer = InputLine(s, "Factory command (B,F,H,I,L,M,R,T,W,?)? ").text;
    // The empty answer must be caught here, before its first character is used below.
    if (answer.empty() || answer == "?") {
      FactoryHelp(game);
      continue;
    }
    // Clearing bit 0x20 turns a small ASCII letter into its capital: b (0x62) becomes B (0x42).
    // Only the first character counts. The cast keeps characters above 127 from becoming negative.
    const int command = static_cast<unsigned char>(answer[0]) & ~0x20;
    Step step = Step::kMenu;
    if (command == 'B') {
      step = Build(game, landing);
    } else if (command == 'L') {
      return FactoryOutcome::kLeave;
    } else if (command == 'R') {
      return FactoryOutcome::kLandAgain;
    } else if (!working) {
      SendLine(s, "Building a factory must be your first action");
      FactoryHelp(game);
    } else {
      step = FactoryCommand(game, landing, command);
    }
    // Step::kMenu matches neither test, so the loop asks for the next command.
    if (step == Step::kPlanetMenu) return FactoryOutcome::kPlanetMenu;
    if (step == Step::kLeave) return FactoryOutcome::kLeave;
  }
}

}  // namespace starlane
