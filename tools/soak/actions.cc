// The table of what the scripted callers do.
//
// Adding a command to the soak test:
//   1. Add a row to Actions(): a name, where it starts (Where::kMain for the
//      main prompt, Where::kAttack for the attack prompt), a weight (how
//      often it is picked against the other rows of that prompt), when it
//      is possible (or {} for always), and the key typed.
//   2. List its questions as Steps: the prompt, a regular expression of the
//      game's own text, and the answer, made from the prompt's match, the
//      caller's state and Before() (the action's screen text so far). Mark
//      a question slow when a long think widens a race worth finding.
//   3. List its results as Tallies: a regular expression of each result
//      text the game shows and what it adds to the caller's Books().
//      Fighters that enter or leave the galaxy go to Books().fighters under
//      a cause (+ made or bought, - destroyed or lost): the check compares
//      their sum with the fighters in the file, so a command that makes,
//      sells or destroys fighters must count each one it tells the caller
//      about. Units a port gives up go to Books().dealt (or .failed).
//      Texts that end the visit set visitEnds (and newName when the player
//      may not come back today).
//   4. When the command changes records in a new way, add the invariant to
//      checks.cc.
// The action ends when the next main or attack prompt shows; its tallies are
// read then, over its text only, in the order the texts were shown.
#include <algorithm>
#include <string>

#include "tools/soak/soak.h"

namespace starlane::soak {
namespace {

long long Number(const std::ssub_match& m) { return std::stoll(m.str()); }

// The last number that `pattern`'s first group matches in `text`.
long long LastNumber(std::string_view text, const std::regex& pattern, long long otherwise = -1) {
  long long found = otherwise;
  const std::string s(text);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), pattern); it != std::sregex_iterator(); ++it) {
    found = std::stoll((*it)[1].str());
  }
  return found;
}

// How often `word` occurs in `text`.
int Occurrences(std::string_view text, std::string_view word) {
  int n = 0;
  for (auto at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

// Whether one of `texts` shows after the last `prompt` in `text`: the answer
// to that prompt was refused.
bool EndsAfterLast(std::string_view text, std::string_view prompt, std::initializer_list<std::string_view> texts) {
  const auto last = text.rfind(prompt);
  if (last == std::string_view::npos) return false;
  const std::string_view since = text.substr(last);
  for (std::string_view t : texts) {
    if (since.find(t) != std::string_view::npos) return true;
  }
  return false;
}

int CommodityIndex(const std::string& name) { return name == "Ore" ? 0 : name == "Organics" ? 1 : 2; }

// The port the ship is docked at: the port of its sector.
std::pair<int, int> Goods(const Caller& c) {
  const int port = c.sector >= 1 && c.sector < static_cast<int>(c.Map().portOf.size())
                       ? c.Map().portOf[static_cast<std::size_t>(c.sector)]
                       : 0;
  return {port, c.commodity};
}

// Where to go next: towards the caller's arena sector, a new one once there.
std::string NextSector(Caller& c) {
  const Galaxy& g = c.Map();
  if (c.target == 0 || c.target == c.sector) {
    c.target = g.arena[static_cast<std::size_t>(c.Draw(0, static_cast<int>(g.arena.size()) - 1))];
  }
  int next = g.NextStep(c.sector, c.target);
  if (next == 0 && c.sector >= 1 && c.sector <= g.map.SectorCount()) {
    next = g.warps[static_cast<std::size_t>(c.sector)][static_cast<std::size_t>(c.Draw(0, 5))];
  }
  return std::to_string(std::max(next, 1));
}

// An offer for the port's price: mostly the price itself (a deal), now and
// then a haggle that the port may answer with a better price or break off.
std::string Offer(Caller& c) {
  static const std::regex asking(R"((?:We'll sell them for|We'll buy them for|Our final offer is) ?(\d+) credits\.)");
  static const std::regex poor(R"(You only have ?(\d+) credits!)");
  static const std::regex offered(R"(Your offer\? )");
  const std::string_view before = c.Before();
  const long long price = LastNumber(before, asking, 1);
  // Only what came after the last offer says whether it was refused.
  std::size_t last = 0;
  const std::string s(before);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), offered); it != std::sregex_iterator(); ++it) {
    last = static_cast<std::size_t>(it->position(0));
  }
  const std::string_view since = before.substr(last);
  if (const long long have = LastNumber(since, poor); have >= 0) return std::to_string(have);
  if (since.find("That was pretty funny") != std::string_view::npos || c.Chance(0.8)) return std::to_string(price);
  const bool buying = before.find("do you want to buy") != std::string_view::npos;
  return std::to_string(std::max(1LL, buying ? price * 7 / 10 : price * 13 / 10));
}

Tally Count(const char* pattern, std::function<void(Caller&, const std::smatch&)> count) {
  return Tally{std::regex(pattern), std::move(count)};
}

Step Ask(const char* prompt, std::function<std::string(Caller&, const std::smatch&)> answer, bool slow = false) {
  return Step{std::regex(prompt), std::move(answer), slow};
}

// A visit that may not go on: the player comes back under a new name.
Tally Refusal(const char* text) {
  return Count(text, [](Caller& c, const std::smatch&) {
    c.visitEnds = true;
    c.newName = true;
    ++c.Books().events["refused at log-on"];
  });
}

std::vector<Action> MakeActions() {
  std::vector<Action> t;

  t.push_back({"log on",
               Where::kLogOn,
               1,
               {},
               "",
               {Ask(R"(Do you want instructions \(Y/\[N\]\)\? )", [](Caller&, const std::smatch&) { return "N"; }),
                // Private radio messages (the pirates' among them) are erased or kept.
                Ask(R"(Message Command \(Q\)uit, \(E\)rase, continue to \[R\]ead\? )",
                    [](Caller& c, const std::smatch&) { return c.Chance(0.7)   ? "E"
                                                               : c.Chance(0.5) ? ""
                                                                               : "Q"; }),
                Ask(R"(Tickets cost 10 Credits\. \(\[Y\]/N\)\? )",
                    [](Caller& c, const std::smatch&) { return c.Chance(0.3) ? "Y" : "N"; }),
                Ask(R"(Enter a 4 digit number for the lottery computer: )",
                    [](Caller& c, const std::smatch&) {
                      return c.Chance(0.1) ? std::string("123") : std::to_string(c.Draw(1000, 9999));
                    })},
               {Refusal(R"(You were killed today\. You will be allowed to play tomorrow\.)"),
                Refusal(R"(You don't have any turns left today\. You will be allowed to play tomorrow\.)"),
                Count(R"(I'm sorry but the game is full\.)", [](Caller& c, const std::smatch&) {
                  c.visitEnds = true;
                  c.nodeDone = true;
                  ++c.Books().events["game full"];
                })}});

  t.push_back({"move",
               Where::kMain,
               40,
               {},
               "M",
               {Ask(R"(To which sector\? )", [](Caller& c, const std::smatch&) { return NextSector(c); })},
               {Count(R"(You can't get there from here\.)",
                      [](Caller& c, const std::smatch&) { ++c.Books().events["no such warp"]; })}});

  // A trading port's haggles or a space dock's purchases.
  t.push_back(
      {"port",
       Where::kMain,
       30,
       [](const Caller& c) { return Goods(c).first > 0 && !c.tradedHere; },
       "P",
       {Ask(R"(How many holds of (Ore|Organics|Equipment) do you want to (?:buy|sell) \[(\d+)\]\? )",
            [](Caller& c, const std::smatch& m) {
              const int offered = static_cast<int>(Number(m[2]));
              return c.Chance(0.8) ? std::string() : std::to_string(c.Draw(1, offered));
            }),
        Ask(R"(Your offer\? )", [](Caller& c, const std::smatch&) { return Offer(c); }, true),
        Ask(R"(How many holds do you want to buy \(max ?(\d+)\) \[0\]\? )",
            [](Caller& c, const std::smatch& m) {
              return c.Chance(0.3) ? std::to_string(c.Draw(1, static_cast<int>(std::min(Number(m[1]), 3LL)))) : "0";
            }),
        Ask(R"(How many fighters do you want to buy \(max ?(\d+)\) \[0\]\? )",
            [](Caller& c, const std::smatch& m) {
              return std::to_string(c.Draw(0, static_cast<int>(std::min(Number(m[1]), 300LL))));
            }),
        Ask(R"(How many turns do you want to buy \(max ?(\d+)\) \[0\]\? )",
            [](Caller& c, const std::smatch&) { return c.Chance(0.1) ? "1" : "0"; }),
        Ask(R"(Would you like to buy one \(Y/\[N\]\)\? )",
            [](Caller& c, const std::smatch&) { return c.Chance(0.5) ? "Y" : "N"; }),
        Ask(R"(Buy a CLOAKING device for 5,000 credits \(Y/\[N\]\)\? )",
            [](Caller& c, const std::smatch&) { return c.Chance(0.1) ? "Y" : "N"; }),
        Ask(R"(Buy a probe for 750 credits \(Y/\[N\]\)\? )",
            [](Caller& c, const std::smatch&) { return c.Chance(0.3) ? "Y" : "N"; })},
       {Count(R"(Entering Space Dock\.\.\.)", [](Caller& c, const std::smatch&) { c.tradedHere = true; }),
        Count(R"(How many holds of (Ore|Organics|Equipment) do you want to)",
              [](Caller& c, const std::smatch& m) { c.commodity = CommodityIndex(m[1].str()); }),
        Count(R"(Agreed, ?(\d+) units\.)", [](Caller& c, const std::smatch& m) { c.agreed = Number(m[1]); }),
        Count(R"(Computer reports your Trading Efficiency is:)",
              [](Caller& c, const std::smatch&) {
                c.Books().dealt[Goods(c)] += c.agreed;
                c.agreed = 0;
              }),
        Count(R"(Sorry, they no longer (?:have|want) that many|You no longer have )",
              [](Caller& c, const std::smatch&) {
                ++c.Books().events["deals refused as no longer fitting"];
                c.agreed = 0;
              }),
        Count(R"(NO DEAL!|You insult us\.)",
              [](Caller& c, const std::smatch&) {
                c.Books().failed[Goods(c)] += c.agreed;
                c.agreed = 0;
              }),
        // The typed answer is echoed after the prompt.
        Count(R"(How many fighters do you want to buy \(max ?\d+\) \[0\]\? (\d+)\n)",
              [](Caller& c, const std::smatch& m) {
                c.pendingFighters = Number(m[1]);
                c.Books().fighters["bought at the dock"] += c.pendingFighters;
              }),
        // Settled: the next offer, or the credits shown after a purchase made.
        Count(R"(How many turns do you want|Sector Mines cost|Buy a CLOAKING|Buy a probe|\nYou have ?\d+ credits\.)",
              [](Caller& c, const std::smatch&) { c.pendingFighters = 0; }),
        // A ship destroyed on another node meanwhile buys nothing: the attack
        // notice ends the visit.
        Count(R"(You have been attacked and killed by a currently active player!)",
              [](Caller& c, const std::smatch&) {
                c.Books().fighters["bought at the dock"] -= c.pendingFighters;
                c.pendingFighters = 0;
              }),
        Count(R"(That purchase is no longer possible\.)",
              [](Caller& c, const std::smatch&) {
                c.Books().fighters["bought at the dock"] -= c.pendingFighters;
                c.pendingFighters = 0;
                ++c.Books().events["purchases refused as no longer fitting"];
              }),
        Count(R"(Sorry, but you don't have any turns left\.)",
              [](Caller& c, const std::smatch&) { ++c.Books().events["no turns to dock"]; })}});

  t.push_back({"drop or take fighters",
               Where::kMain,
               20,
               [](const Caller& c) { return c.sector > 7; },
               "F",
               {Ask(R"(How many fighters do you want defending this sector\? )",
                    [](Caller& c, const std::smatch&) {
                      static const std::regex available(R"(You have ?(\d+) fighters available\.)");
                      const int all = static_cast<int>(LastNumber(c.Before(), available, 0));
                      if (c.Chance(0.3)) return std::string("0");
                      if (c.Chance(0.7)) return std::to_string(std::min(all, c.Draw(5, 30)));
                      return std::to_string(c.Draw(0, all / 2));
                    })},
               {Count(R"(There are already fighters in this sector!)",
                      [](Caller& c, const std::smatch&) { ++c.Books().events["sector guarded by others"]; })}});

  // The team menu: one or two of its commands, then back to the main prompt.
  // Every soak team has the same password, so that callers join each other.
  t.push_back(
      {"team",
       Where::kMain,
       8,
       {},
       "T",
       {Ask(R"(Team Command \((1,2,3|1,2,3,4,5,6,7,8),\?\)\? )",
            [](Caller& c, const std::smatch& m) {
              static const std::regex asked(R"(Team Command \()");
              const std::string before(c.Before());
              const auto times =
                  std::distance(std::sregex_iterator(before.begin(), before.end(), asked), std::sregex_iterator());
              if (times > 2 || c.Chance(0.2)) return std::string("1");
              if (m[1].length() == 5) return std::string(c.Chance(0.3) ? "2" : "3");
              const int pick = c.Draw(1, 20);
              return std::string(pick == 1 ? "4" : pick <= 7 ? "5" : pick <= 13 ? "6" : pick <= 16 ? "8" : "7");
            }),
        Ask(R"(Enter Password \[ENTER\]=quit\? )", [](Caller&, const std::smatch&) { return "soakpw"; }),
        Ask(R"(Is this password correct \(\[Y\]/N\)\? )", [](Caller&, const std::smatch&) { return "Y"; }),
        Ask(R"(Please enter a name for your Team \(30 chars\. max\)\? )",
            [](Caller& c, const std::smatch&) { return "soak team " + std::to_string(c.Draw(1, 999)); }),
        Ask(R"(What Team number do you wish to join \(0=quit\)\? )",
            [](Caller& c, const std::smatch&) { return std::to_string(c.Draw(1, 8)); }),
        Ask(R"(Please enter Password to Join Team\? )", [](Caller&, const std::smatch&) { return "soakpw"; }, true),
        Ask(R"(Are you sure you wish to quit your Team \[N\]\? )", [](Caller&, const std::smatch&) { return "Y"; }),
        Ask(R"(Transfer (?:Credits|Fighters) to another Team member \[N\]\? )",
            [](Caller&, const std::smatch&) { return "Y"; }),
        // A long think once the mate is chosen: the mate may move, spend or fight meanwhile.
        Ask(R"(Transfer (?:Credits|Fighters) to .* \(Y/\[N\]\)\? )",
            [](Caller& c, const std::smatch&) { return c.Chance(0.8) ? "Y" : "N"; }, true),
        Ask(R"(How many (Credits|Fighters) do you wish to Transfer\? )",
            [](Caller& c, const std::smatch& m) {
              static const std::regex held(R"(You have ?(\d+) (?:credits|Fighters)\. )");
              const long long have = LastNumber(c.Before(), held, 0);
              if (have <= 0 || c.Chance(0.2)) return std::string("0");
              const long long most = m[1] == "Credits" ? std::min(have, 5000LL) : std::min(have, 30LL);
              return std::to_string(c.Draw(1, static_cast<int>(most)));
            },
            true),
        Ask(R"(How many fighters do you wish to transfer \[0\]\? )",
            [](Caller& c, const std::smatch&) {
              static const std::regex held(R"(You have ?(\d+) fighters\.)");
              const long long have = LastNumber(c.Before(), held, 0);
              return have <= 0 || c.Chance(0.2) ? std::string("0")
                                                : std::to_string(c.Draw(1, static_cast<int>(std::min(have, 20LL))));
            },
            true)},
       {Count(R"(Team number \[ ?\d+\] the \[.*\] CREATED!)",
              [](Caller& c, const std::smatch&) { ++c.Books().events["teams created"]; }),
        Count(R"(Your Team info has been recorded!)",
              [](Caller& c, const std::smatch&) { ++c.Books().events["teams joined"]; }),
        Count(R"(Credits Transfered!|Fighters Transfered!|Fighters transfered)",
              [](Caller& c, const std::smatch&) { ++c.Books().events["team transfers"]; }),
        Count(R"(Maximum amount of fighters per player is 25000|The maximum amount of fighters on defense is 25,000!)",
              [](Caller& c, const std::smatch&) { ++c.Books().events["team transfers refused at the limit"]; })}});

  // The computer: one of its reports, then its exit. The autopilot is never
  // engaged: its keys would answer the prompts this caller reacts to.
  const auto sector = [](Caller& c, const std::smatch&) { return std::to_string(c.Draw(0, 1001)); };
  t.push_back(
      {"computer",
       Where::kMain,
       6,
       {},
       "C",
       {Ask(R"(Computer Command \(1,2,3,4,5,6,7,8,9,\?\)\? )",
            [](Caller& c, const std::smatch&) {
              if (c.Before().find("Computer Command") != std::string_view::npos) return std::string("1");
              static const char* kReports[] = {"2", "3", "6", "7", "9", "?"};
              return std::string(kReports[c.Draw(0, 5)]);
            }),
        Ask(R"(What sector number is the port in\? )", sector), Ask(R"(What sector do you want to get to\? )", sector),
        Ask(R"(Enter course into AutoPilot \(Y/\[N\]\)\? )", [](Caller&, const std::smatch&) { return "N"; }),
        Ask(R"(Scan which sector\? )",
            [](Caller& c, const std::smatch&) {
              const Galaxy& g = c.Map();
              if (c.sector < 1 || c.sector > g.map.SectorCount() || c.Chance(0.2))
                return std::to_string(c.Draw(0, 2001));
              return std::to_string(
                  g.warps[static_cast<std::size_t>(c.sector)][static_cast<std::size_t>(c.Draw(0, 5))]);
            })},
       {Count(R"(\*\* Computer Malfunction \*\*)",
              [](Caller& c, const std::smatch&) { ++c.Books().events["computer malfunctions"]; })}});

  // The computer's rankings and radio: a message to another caller or to
  // all, written, listed and edited; the review that shows and frees them.
  const auto times = [](Caller& c, const char* text) {
    long long n = 0;
    for (std::size_t at = c.Before().find(text); at != std::string_view::npos; at = c.Before().find(text, at + 1)) ++n;
    return n;
  };
  t.push_back(
      {"radio and rankings",
       Where::kMain,
       4,
       {},
       "C",
       {Ask(R"(Computer Command \(1,2,3,4,5,6,7,8,9,\?\)\? )",
            [](Caller& c, const std::smatch&) {
              if (c.Before().find("Computer Command") != std::string_view::npos) return std::string("1");
              static const char* kEntries[] = {"4", "5", "5", "8"};
              return std::string(kEntries[c.Draw(0, 3)]);
            }),
        Ask(R"(Transmit this message to\? \(search string\) or ALL\? )",
            [](Caller& c, const std::smatch&) {
              return c.Chance(0.3) ? "all" : c.Chance(0.9) ? "node" : "nobody at all";
            }),
        Ask(R"([^\n]* \(\[Y\]/N\)\? )", [](Caller& c, const std::smatch&) { return c.Chance(0.4) ? "" : "N"; }),
        Ask(R"(\]\nSubject: )",
            [](Caller& c, const std::smatch&) {
              return c.Chance(0.1) ? std::string() : "soak " + std::to_string(c.Draw(1, 999));
            }),
        Ask(R"(\n [123]: )",
            [](Caller& c, const std::smatch&) {
              return c.Chance(0.2) ? std::string()
                                   : "a line; of " + std::string(static_cast<std::size_t>(c.Draw(0, 60)), 'x');
            }),
        Ask(R"(Message Command \(A\)bort, \(E\)dit, \(L\)ist, \[T\]ransmit\? )",
            [times](Caller& c, const std::smatch&) {
              if (times(c, "Message Command (A)bort") > 2) return std::string("T");
              const int pick = c.Draw(1, 20);
              return std::string(pick == 1 ? "A" : pick <= 5 ? "E" : pick <= 8 ? "L" : "");
            }),
        Ask(R"(Edit which line, \(S\)ubject,1,2,3,\[Q\]uit\? )",
            [](Caller& c, const std::smatch&) {
              static const char* kParts[] = {"S", "1", "2", "3", "Q"};
              return std::string(kParts[c.Draw(0, 4)]);
            }),
        Ask(R"(\]\n \? )", [](Caller& c, const std::smatch&) { return "edited " + std::to_string(c.Draw(1, 99)); }),
        Ask(R"(Is this okay \(Y/\[N\]\)\? )",
            [times](Caller& c, const std::smatch&) {
              return times(c, "Is this okay") > 1 || c.Chance(0.7) ? "Y" : "N";
            }),
        Ask(R"(Message Command \(Q\)uit, \(E\)rase, continue to \[R\]ead\? )",
            [](Caller& c, const std::smatch&) { return c.Chance(0.5)   ? "E"
                                                       : c.Chance(0.5) ? ""
                                                                       : "Q"; })},
       {Count(R"(Message sent\.)", [](Caller& c, const std::smatch&) { ++c.Books().events["radio messages sent"]; }),
        Count(R"(The radio message file is full\.)",
              [](Caller& c, const std::smatch&) { ++c.Books().events["radio file full"]; }),
        Count(R"(SL2 release 6 Player Rankings: )",
              [](Caller& c, const std::smatch&) { ++c.Books().events["rankings shown"]; })}});

  // The bank: a deposit or a withdrawal, sometimes of more than there is.
  const auto amount = [](Caller& c, std::string_view have) {
    static const std::regex balance(R"((Trading|Banking) Credits: +(\d+))");
    long long credits[2] = {0, 0};
    const std::string text(c.Before());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), balance); it != std::sregex_iterator(); ++it) {
      credits[(*it)[1].str() == "Banking"] = std::stoll((*it)[2].str());
    }
    const long long most = std::min(credits[have == "Banking"], 99999LL);
    return std::to_string(c.Chance(0.1) ? most + 1 : c.Draw(0, static_cast<int>(most)));
  };
  t.push_back(
      {"bank",
       Where::kMain,
       4,
       {},
       "B",
       {Ask(R"(Auto-Transactor Command \(1,2,3\)\? )",
            [](Caller& c, const std::smatch&) {
              const std::string_view before = c.Before();
              const bool moved = before.find("Deposit How Many") != std::string_view::npos ||
                                 before.find("withdraw [0]") != std::string_view::npos;
              return std::string(moved ? "1" : c.Chance(0.6) ? "2" : "3");
            }),
        Ask(R"(Deposit How Many \[0\]\? )", [amount](Caller& c, const std::smatch&) { return amount(c, "Trading"); }),
        Ask(R"(How much do you wish to withdraw \[0\]\? )",
            [amount](Caller& c, const std::smatch&) { return amount(c, "Banking"); })},
       {}});

  t.push_back({"gamble",
               Where::kMain,
               3,
               {},
               "G",
               {Ask(R"(99999 max or \[0\]\? )",
                    [](Caller& c, const std::smatch&) {
                      static const std::regex have(R"(You have ?(\d+) credits\.)");
                      const long long credits = LastNumber(c.Before(), have, 0);
                      return std::to_string(c.Draw(0, static_cast<int>(std::min(credits + 1, 99999LL))));
                    })},
               {}});

  t.push_back({"mine",
               Where::kMain,
               3,
               [](const Caller& c) { return c.sector > 7; },
               "S",
               {Ask(R"(Drop a mine in this sector \(Y/\[N\]\)\? )",
                    [](Caller& c, const std::smatch&) { return c.Chance(0.8) ? "Y" : "N"; }),
                Ask(R"(this sector unharmed \(\[Y\]/N\)\? )",
                    [](Caller& c, const std::smatch&) { return c.Chance(0.5) ? "" : "N"; })},
               {Count(R"(This sector now contains a mine\.)",
                      [](Caller& c, const std::smatch&) { ++c.Books().events["mines laid"]; })}});

  t.push_back(
      {"probe",
       Where::kMain,
       3,
       {},
       "R",
       {Ask(R"(Launch Probe towards which Sector \(1 to \d+\)\? )",
            [](Caller& c, const std::smatch&) { return std::to_string(c.Draw(0, c.Map().map.SectorCount())); })},
       {Count(R"(Ships sensors reports an ANTI-MATTER explosion\.)",
              [](Caller& c, const std::smatch&) { ++c.Books().events["probes lost to mines"]; })}});

  // L: buying a planet where there is none, else a few commands on it.
  t.push_back(
      {"planet",
       Where::kMain,
       8,
       [](const Caller& c) { return c.sector > 7; },
       "L",
       {Ask(R"(Do you wish to buy a planet \(Y/\[N\]\)\? )",
            [](Caller& c, const std::smatch&) { return c.Chance(0.6) ? "Y" : "N"; }),
        Ask(R"(Press \[ENTER\] to quit\? )",
            [](Caller& c, const std::smatch&) {
              return c.Chance(0.9) ? "World " + std::to_string(c.Draw(1, 999)) : std::string();
            },
            true),
        Ask(R"(Planet command \(1,2,3,4,\[A\],D,F,I,L,R,\?\)\? )",
            [](Caller& c, const std::smatch&) {
              if (Occurrences(c.Before(), "Planet command (") > 4) return std::string("L");
              static const char* const commands[] = {"A", "", "1", "2", "3", "4", "I", "F", "F", "D", "R", "?", "L"};
              return std::string(commands[c.Draw(0, 12)]);
            }),
        Ask(R"(How much \[(\d+)\]\? )",
            [](Caller& c, const std::smatch& m) {
              return c.Chance(0.5) ? std::string() : std::to_string(c.Draw(0, static_cast<int>(Number(m[1])) + 1));
            }),
        Ask(R"(Which one do you want to increase \(1,2,3\)\? )",
            [](Caller& c, const std::smatch&) { return std::to_string(c.Draw(0, 3)); }),
        Ask(R"((?:Ore|Organics|Equipment): Increase by how many units\? )",
            [](Caller& c, const std::smatch&) {
              const std::string_view before = c.Before();
              const bool refused =
                  EndsAfterLast(before, "Increase by how many units? ", {"The most it can be is", "You're too poor."});
              return refused ? std::string() : std::to_string(c.Draw(1, 2));
            }),
        // A long think before bombing: other ships may land meanwhile.
        Ask(R"(Are you sure \(Y/\[N\]\)\? )", [](Caller& c, const std::smatch&) { return c.Chance(0.5) ? "Y" : "N"; }),
        Ask(R"(You have ?(\d+) fighters\.\nHow many fighters do you wish to use \[0\]\? )",
            [](Caller& c, const std::smatch& m) {
              return std::to_string(c.Draw(0, static_cast<int>(std::min(Number(m[1]), 10LL))));
            },
            true),
        Ask(R"(Factory command \(B,F,H,I,L,M,R,T,W,\?\)\? )",
            [](Caller& c, const std::smatch&) {
              if (Occurrences(c.Before(), "Factory command (") > 4) return std::string(c.Chance(0.8) ? "R" : "L");
              static const char* const commands[] = {"B", "B", "H", "F", "I", "M", "T", "W", "?", "R", "L"};
              return std::string(commands[c.Draw(0, 10)]);
            }),
        Ask(R"(Do you want to build a factory\? )", [](Caller&, const std::smatch&) { return "Y"; }, true),
        // Zero is always accepted: a refused number ends there.
        Ask(R"(How many workers do you wish to hire \(max 200\)\? )",
            [](Caller& c, const std::smatch&) { return std::to_string(c.Chance(0.3) ? 0 : c.Draw(1, 80)); }),
        Ask(R"(How many workers do you wish to FIRE\? )",
            [](Caller& c, const std::smatch&) { return std::to_string(c.Chance(0.5) ? 0 : c.Draw(1, 30)); }),
        Ask(R"(How many credits do you wish to invest in the factory\? )",
            [](Caller& c, const std::smatch&) { return std::to_string(c.Chance(0.3) ? 0 : c.Draw(1, 3000)); }),
        Ask(R"(Daily Wage paid to the workers \(1 - 500 credits\)\? )",
            [](Caller& c, const std::smatch&) { return std::to_string(c.Draw(1, 500)); })},
       {Count(R"(Planet created!)", [](Caller& c, const std::smatch&) { ++c.Books().events["planets bought"]; }),
        Count(R"(Another ship has just made a planet in this sector\.)",
              [](Caller& c, const std::smatch&) { ++c.Books().events["planets bought by another meanwhile"]; }),
        Count(R"( DESTROYED!)", [](Caller& c, const std::smatch&) { ++c.Books().events["planets destroyed"]; }),
        Count(R"(Fighter factory construction completed)",
              [](Caller& c, const std::smatch&) { ++c.Books().events["factories built"]; }),
        // Bombing losses ("You lost 3 fighters.") and the planet's return fire ("You lost 2 fighters").
        Count(R"(You lost ?(\d+) fighters)",
              [](Caller& c, const std::smatch& m) { c.Books().fighters["lost bombing planets"] -= Number(m[1]); }),
        Count(R"(\n ?(\d+) Freshly manufactured fighters have now joined your fleet)",
              [](Caller& c, const std::smatch& m) { c.Books().fighters["taken from factories"] += Number(m[1]); })}});

  // A: a fight with another ship in the sector. What the target loses is
  // counted from its owner's fighter-loss reports (a destroyed ship's losses
  // are not shown to the attacker).
  t.push_back(
      {"attack a ship",
       Where::kMain,
       8,
       [](const Caller& c) { return c.sector > 7; },
       "A",
       {Ask(R"(Attack .+ \(\[Y\]/N\)\? )", [](Caller& c, const std::smatch&) { return c.Chance(0.7) ? "Y" : "N"; }),
        // A long think: another attacker or the target may act meanwhile.
        Ask(R"(How many fighters do you wish to use \[0\]\? )",
            [](Caller& c, const std::smatch&) { return std::to_string(c.Draw(0, 8)); }, true)},
       {Count(R"(You lost ?(\d+) fighter\(s\),)",
              [](Caller& c, const std::smatch& m) { c.Books().fighters["lost attacking ships"] -= Number(m[1]); }),
        Count(R"(You destroyed the ship)",
              [](Caller& c, const std::smatch&) { ++c.Books().events["ships destroyed in fights"]; }),
        Count(R"(There are no other ships here to attack\.)",
              [](Caller& c, const std::smatch&) { ++c.Books().events["no ship to attack"]; })}});

  t.push_back({"info", Where::kMain, 4, {}, "I", {}, {}});
  t.push_back({"display", Where::kMain, 4, {}, "D", {}, {}});

  const Step sure = Ask(R"(Are you sure \(\[Y\]/N\)\? )", [](Caller& c, const std::smatch&) {
    c.visitEnds = true;
    return "Y";
  });
  t.push_back({"quit", Where::kMain, 2, {}, "Q", {sure}, {}});

  t.push_back(
      {"attack",
       Where::kAttack,
       60,
       [](const Caller& c) { return c.shipFighters > 0; },
       "A",
       {Ask(R"(How many fighters do you wish to use\? )",
            [](Caller& c, const std::smatch&) {
              return std::to_string(c.Chance(0.7) ? c.shipFighters : c.Draw(1, c.shipFighters));
            }),
        // A long think at the surrender: the sector's owner may act meanwhile.
        Ask(R"(Will you accept our surrender \(\[Y\]/N\)\? )",
            [](Caller& c, const std::smatch&) { return c.Chance(0.8) ? "Y" : "N"; }, true)},
       {Count(R"(You lost ?(\d+) fighter\(s\))",
              [](Caller& c, const std::smatch& m) { c.Books().fighters["lost attacking"] -= Number(m[1]); }),
        Count(R"(You destroyed ?(\d+) enemy fighters\.)",
              [](Caller& c, const std::smatch& m) { c.Books().fighters["destroyed attacking"] -= Number(m[1]); }),
        Count(R"(The defence of this sector has changed!|The surrender is off)",
              [](Caller& c, const std::smatch&) { ++c.Books().events["defence changed during a fight"]; }),
        Count(R"(fighters surrendered!)", [](Caller& c, const std::smatch&) { ++c.Books().events["surrenders"]; })}});

  t.push_back({"retreat",
               Where::kAttack,
               25,
               {},
               "R",
               {},
               {Count(R"(ENEMY COUNTER-ATTACK! You lost ?(\d+) fighters)",
                      [](Caller& c, const std::smatch& m) { c.Books().fighters["lost retreating"] -= Number(m[1]); }),
                Count(R"(You have been captured by the Cabal!)",
                      [](Caller& c, const std::smatch&) { ++c.Books().events["captured"]; })}});
  t.push_back({"attack-prompt display", Where::kAttack, 3, {}, "D", {}, {}});
  t.push_back({"attack-prompt info", Where::kAttack, 3, {}, "I", {}, {}});
  t.push_back({"quit at the attack prompt", Where::kAttack, 1, {}, "Q", {sure}, {}});
  return t;
}

std::vector<Tally> MakeCommonTallies() {
  std::vector<Tally> t;
  t.push_back(Count(R"(Your ship is being initialized\.)",
                    [](Caller& c, const std::smatch&) { c.Books().fighters["new ships"] += c.Map().initialFighters; }));
  t.push_back(Count(R"((?:^|\n)Sector: ?(\d+)\n)", [](Caller& c, const std::smatch& m) {
    const int s = static_cast<int>(Number(m[1]));
    if (s != c.sector) c.tradedHere = false;
    c.sector = s;
  }));
  t.push_back(Count(R"(Fighters: ?(\d+) /)",
                    [](Caller& c, const std::smatch& m) { c.shipFighters = static_cast<int>(Number(m[1])); }));
  t.push_back(Count(R"(matter into ?(\d+) mean and revengeful defense force fighters!)",
                    [](Caller& c, const std::smatch& m) { c.Books().fighters["made by the Cabal"] += Number(m[1]); }));
  // The log-on's report of fighters destroyed by another ship (a destroyed
  // ship's losses are told only there; the rest are read off SLPMSG.DAT).
  t.push_back(
      Count(R"((?:^|\n)Node\d+ Pilot\d+(?:  Team \[ ?\d+\](?: \[[^\]\n]*\])?)? destroyed ?(\d+) of your fighters\.)",
            [](Caller& c, const std::smatch& m) {
              c.Books().fighters["destroyed in ship fights, reported"] -= Number(m[1]);
            }));
  // Destroyed by another ship while on line: the attack notice ends the visit.
  t.push_back(
      Count(R"(You have been attacked and killed by a currently active player!)", [](Caller& c, const std::smatch&) {
        c.visitEnds = true;
        ++c.Books().events["ships destroyed while on line"];
      }));
  t.push_back(Count(R"(Your ship has been destroyed)", [](Caller& c, const std::smatch&) {
    c.visitEnds = true;
    ++c.Books().events["ships destroyed"];
  }));
  // The fighters on board go with the ship; the check finds them in the
  // record of each ship a mine destroyed.
  t.push_back(Count(R"(Your ship has been destroyed by a sector mine!)",
                    [](Caller& c, const std::smatch&) { ++c.Books().events[kMineDeaths]; }));
  return t;
}

}  // namespace

const std::vector<Action>& Actions() {
  static const std::vector<Action> table = MakeActions();
  return table;
}

const std::vector<Tally>& CommonTallies() {
  static const std::vector<Tally> tallies = MakeCommonTallies();
  return tallies;
}

}  // namespace starlane::soak
