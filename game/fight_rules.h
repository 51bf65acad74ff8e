// The chance-driven rules of a fight against sector fighters and of a
// retreat from them. Every draw comes from the one generator (gamedb/random.h),
// so a fixed seed replays a fight exactly.
#pragma once

namespace starlane {

constexpr int kMaxFighters = 25000;  // on a ship and in a sector

// One fight: `committed` of the ship's fighters against the sector's `defenders`.
struct Fight {
  int shipFighters = 0;  // F: all the ship's fighters when the fight began
  int committed = 0;     // U
  int defenders = 0;     // G
  int lost = 0;          // L: the ship's losses
  int killed = 0;        // K: defenders destroyed
  bool surrenderOffered = false;

  bool Over() const { return committed <= lost || defenders <= killed; }
};

// 25 while both sides still have more than 100 fighters, else 1.
int FightStepSize(const Fight& fight);

// The defenders call when the attackers outnumber them more than ten to one,
// the ship could take the survivors aboard within the limit, and no call was
// made yet in this fight.
bool SurrenderDue(const Fight& fight);

// The attacker's chance of winning one exchange: 0.19 in the Cabal's home
// sector, 0.49 elsewhere.
double ExchangeWinChance(bool cabalHome);

// One exchange decided by `draw` (RND): above `chance` the ship loses a step,
// otherwise the defenders do.
void Exchange(Fight& fight, double draw, double chance);

// Runs exchanges until the fight is over (true) or the defenders call to
// surrender (false); the caller answers the call and runs this again.
bool RunExchanges(Fight& fight, double chance);

// The ship's fighters after a surrender: its survivors plus the defenders left.
int FightersAfterSurrender(const Fight& fight);

// A retreat from `defenders` fighters by a ship with `shipFighters`.
struct Retreat {
  bool counterAttacked = false;
  int loss = 0;          // fighters lost to the counter-attack
  int fightersLeft = 0;  // the ship's fighters afterwards
  bool destroyed = false;
  bool captured = false;  // by the Cabal: the ship is taken to its home sector
};

// Decides a retreat from the draws: a ship without fighters (at the start or
// after the counter-attack) escapes on a coin toss; a ship with fighters is
// counter-attacked with chance 0.34; a ship that gets away from a larger
// Cabal force is captured with chance 0.4.
Retreat ResolveRetreat(int shipFighters, int defenders, bool cabalFighters);

}  // namespace starlane
