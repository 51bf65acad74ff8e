// The soak test: many nodes of the real SL2 playing one network-mode galaxy
// at once, each a scripted caller, and the game file checked afterwards
// against what the callers were told.
//
// A caller reacts to what its screen shows: at the main prompt and at the
// attack prompt it picks an action from the table in actions.cc, types its
// key, answers the action's questions as they come and, when the next main
// or attack prompt ends the action, reads the action's results off the
// screen into its accounts (fighters that came or went, port units traded).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gamedb/records.h"
#include "gamedb/route.h"
#include "testing/harness.h"

namespace starlane::soak {

using Clock = std::chrono::steady_clock;

// What the callers know of the galaxy: its warps and ports, and the sectors
// they play in (the arena: a space dock and two ports that trade with each
// other, and the ways between them).
struct Galaxy {
  RecordMap map;
  std::vector<std::array<int, 6>> warps;  // by sector; index 0 unused
  WarpTable outsideWays;                  // the warps, less those back into the Union
  std::vector<int> portOf;                // the port of each sector, 0 none
  std::vector<int> portClass;             // by port
  std::vector<int> arena;                 // sectors the callers head for
  int initialFighters = 0;

  bool IsUnion(int sector) const { return sector >= 1 && sector <= 7; }
  // The next sector on a shortest way from `from` to `to` that keeps out of
  // the Union once outside it; 0 when there is none.
  int NextStep(int from, int to) const;
  // The sectors of a shortest way from `from` to `to`, both included.
  std::vector<int> Way(int from, int to) const;
};

// The event of a ship destroyed by a sector mine, with its fighters on board.
inline constexpr const char* kMineDeaths = "ships destroyed by mines";

// What the callers were told, added up over every node.
struct Accounts {
  // Fighters that came into the galaxy (+) or left it (-), by cause.
  std::map<std::string, long long> fighters;
  // Units each (port, commodity) gave up: in deals, and in failed haggles
  // (a failed haggle takes the units from the port, but never more than it
  // still holds, so those count as at most).
  std::map<std::pair<int, int>, long long> dealt;
  std::map<std::pair<int, int>, long long> failed;
  std::map<std::string, long long> actions;  // how often each action ran
  std::map<std::string, long long> events;   // other things seen (refusals, deaths)

  long long FighterChange() const;
  void Merge(const Accounts& other);
};

class Caller;

// One question of an action: when `prompt` (a regular expression) shows,
// `answer` gives the reply from the prompt's match, typed with Enter after
// a short think (a longer one when `slow`).
struct Step {
  std::regex prompt;
  std::function<std::string(Caller&, const std::smatch&)> answer;
  bool slow = false;
};

// One result text: each match of `pattern` in the action's screen text, in
// the order they were shown, is handed to `count`.
struct Tally {
  std::regex pattern;
  std::function<void(Caller&, const std::smatch&)> count;
};

enum class Where { kLogOn, kMain, kAttack };

// A row of the action table.
struct Action {
  std::string name;
  Where where = Where::kMain;
  int weight = 1;
  std::function<bool(const Caller&)> possible;  // empty: always
  std::string key;                              // typed at the prompt
  std::vector<Step> steps;
  std::vector<Tally> tallies;
};

// The action table and the tallies every action's text is read with.
const std::vector<Action>& Actions();
const std::vector<Tally>& CommonTallies();

struct SoakOptions {
  std::string sl2;
  std::string directory;
  std::chrono::seconds length{20};
  // The longest think before a quick answer, in milliseconds; a slow one
  // thinks up to ten times as long. Short thinks make every node update the
  // arena's records (its ports' stock, its sectors' fighters) many times a
  // second, so that two nodes' updates of one record meet.
  int think = 250;
  bool verbose = false;  // every visit's screen is printed when it ends
};

// One node: visits of SL2 one after the other, under one player name until
// the player may not play any more today, then under a new one.
class Caller {
 public:
  Caller(int node, const Galaxy& galaxy, const SoakOptions& options, unsigned seed);

  // Starts a visit, reads the screen and answers it; `ending` asks the
  // caller to quit at its next prompt. False once the node is done.
  bool Poll(Clock::time_point now, bool ending);
  int Descriptor();
  void Stop();

  const Accounts& Books() const { return accounts_; }
  const std::vector<std::string>& Failures() const { return failures_; }
  // Every player name this node has played under.
  const std::vector<std::string>& Names() const { return names_; }

  // --- for the action table ---
  std::mt19937& Random() { return random_; }
  int Draw(int low, int high);  // low .. high
  bool Chance(double p);
  const Galaxy& Map() const { return galaxy_; }
  Accounts& Books() { return accounts_; }
  // The screen text of the running action up to the prompt being answered.
  std::string_view Before() const;
  bool visitEnds = false;  // a text said the visit ends (quit, death, refusal)
  bool newName = false;    // the next visit plays under a new name
  bool nodeDone = false;   // no more visits on this node (the game is full)
  int sector = 0;          // where the ship is, as last shown
  int shipFighters = 0;    // on board, as the attack prompt showed
  int target = 0;          // the arena sector the caller heads for
  bool tradedHere = false;
  int commodity = -1;             // the commodity being haggled over
  long long agreed = 0;           // the units agreed on in the haggle
  long long pendingFighters = 0;  // fighters asked for at the dock

 private:
  void StartVisit();
  void EndVisit();
  void Read();
  void React(Clock::time_point now, bool ending);
  void Begin(const Action& action);
  void Finish(std::size_t end);
  void Fail(const std::string& what);
  const Action& Choose(Where where, bool ending);
  std::string PlayerFirst() const;
  std::string PlayerLast() const;

  int node_;
  char nodeChar_;
  const Galaxy& galaxy_;
  const SoakOptions& options_;
  std::mt19937 random_;
  int identity_ = 1;
  std::unique_ptr<harness::Program> program_;
  std::size_t rawSeen_ = 0;
  std::string screen_;       // the visit's output, plain
  std::size_t cursor_ = 0;   // what has been reacted to
  std::size_t segment_ = 0;  // where the running action's text begins
  std::size_t promptAt_ = 0;
  const Action* action_ = nullptr;
  std::string reply_;
  bool replying_ = false;
  Clock::time_point replyAt_;
  Clock::time_point lastChange_;
  Accounts accounts_;
  std::vector<std::string> failures_;
  std::vector<std::string> names_;
};

}  // namespace starlane::soak
