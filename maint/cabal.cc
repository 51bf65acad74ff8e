// The Cabal's day: regeneration at the headquarters, the secondary force,
// the wandering groups, the daily ranking, the attack groups and the hunt of
// the top player.
//
// Every change to a record is one locked update of a fresh read. A group's
// battle or bombing takes only its own losses from its sector, so fighters
// of another group merged there are kept.
#include "maint/cabal.h"

#include <algorithm>
#include <string>

#include "gamedb/messages.h"
#include "gamedb/planets.h"
#include "gamedb/players.h"
#include "gamedb/rankings.h"
#include "gamedb/text.h"
#include "maint/maintenance_random.h"
#include "maint/noted_step.h"

namespace starlane {
namespace {

// Progress of the day in the journal ("cabal.phase").
enum Phase : int {
  kLoaded = 1,
  kRecalled,
  kHomeChecked,
  kRegenerated,
  kSentOut,
  kWandering,  // "cabal.k" is the group whose turn it is
  kTargeted,
  kAttacking,  // "cabal.k" as above
  kSaved,
};

// Progress of one group's turn ("cabal.turn").
enum Turn : int {
  kTurnStart = 0,
  kHeading,     // the destination is chosen ("cabal.dest")
  kMoved,       // the group made its step; its planet attack is next (a
                // wandering group: its whole step is done)
  kBombed,      // the planet attack is done; the attack on a player is next
  kWanderedOn,  // a wandering group made its step; its planet attack is next
};

constexpr const char* kKilledTexts[] = {
    "Yoo weer eesy pickins hoo-man slyme",
    "Maybe neckst time yoo will fite better hoo-man",
    "Uss wait for thee hoo-man",
    "Sleap peessfully hoo-man, Uss wait for thee",
    "Next time Uss will bee less mersiful",
};
constexpr const char* kSparedTexts[] = {
    "Uss attaked yoo for targett practiss hoo-man",     "That wass a meer demostrasion of ours powerr hoo-man",
    "Hoo-man, uss dessided to spare thee.. thiss time", "Next time thee will be desstroied hoo-man slyme",
    "Our attak was rusht, therefor thee yet lives",
};

bool InUnion(int sector) { return sector >= 1 && sector <= kLastUnionSector; }

std::size_t At(int k) { return static_cast<std::size_t>(k); }

// A group's move writes two sector records, an attack on a ship the ship
// and its sector, a bombing the sector and its planet: each is a noted step
// (maint/noted_step.h).
constexpr StepKind<SectorRecord, SectorRecord> kMoveStep{"move", "from", "to"};
constexpr StepKind<PlayerRecord, SectorRecord> kAttackStep{"attack", "ship", "sector"};
constexpr StepKind<SectorRecord, PlanetRecord> kBombingStep{"bombing", "sector", "planet"};

// ---- the journal ----

long long Cursor(const Cabal& c, const std::string& key, long long otherwise = 0) {
  return c.m.state.Get(key, otherwise);
}

void Save(Cabal& c, int phase, int k = 0, int turn = kTurnStart, int dest = 0) {
  auto& cursor = c.m.state.cursor;
  cursor["cabal.phase"] = phase;
  cursor["cabal.k"] = k;
  cursor["cabal.turn"] = turn;
  cursor["cabal.dest"] = dest;
  cursor["cabal.reserve"] = c.reserve;
  cursor["cabal.weak"] = c.homeWeak ? 1 : 0;
  cursor["cabal.target"] = c.targetSector;
  cursor["cabal.player"] = c.targetPlayer;
  for (int g = 1; g <= c.groups; ++g) {
    cursor["loc." + std::to_string(g)] = c.location[At(g)];
    cursor["size." + std::to_string(g)] = c.size[At(g)];
  }
  // A noted step the resumed run did not come back to is not reported.
  ForgetStep(c.m, kMoveStep);
  ForgetStep(c.m, kAttackStep);
  ForgetStep(c.m, kBombingStep);
  c.m.SaveProgress();
}

void Restore(Cabal& c) {
  c.reserve = Cursor(c, "cabal.reserve");
  c.homeWeak = Cursor(c, "cabal.weak") != 0;
  c.targetSector = static_cast<int>(Cursor(c, "cabal.target"));
  c.targetPlayer = static_cast<int>(Cursor(c, "cabal.player"));
  for (int g = 1; g <= c.groups; ++g) {
    c.location[At(g)] = static_cast<int>(Cursor(c, "loc." + std::to_string(g)));
    c.size[At(g)] = static_cast<int>(Cursor(c, "size." + std::to_string(g)));
  }
}

// ---- texts ----

std::string MoveText(int k, int from, int to) {
  return "Moving Cabal Group" + NumberText(k) + " from Sector" + NumberText(from) + " to Sector" + NumberText(to);
}

// The owner of fighters a group fights, for the news.
std::string OwnerName(const GameData& data, int owner) {
  if (owner == kPirates) return "the Pirates";
  if (data.Map().IsPlayer(owner)) {
    const PlayerRecord p = data.GetPlayer(owner);
    if (p.InUse()) return p.TrimmedName();
  }
  return "nobody";
}

void Dissolve(Cabal& c, int k) {
  c.location[At(k)] = 0;
  c.size[At(k)] = 0;
}

// Takes `losses` of a group's fighters from its sector, leaving the rest
// (another group's share) there.
void TakeLosses(SectorRecord& s, int losses) {
  if (losses <= 0 || s.FighterOwner != kCabal) return;
  s.Fighters = static_cast<std::int16_t>(std::max(0, s.Fighters - losses));
  if (s.Fighters == 0) s.FighterOwner = 0;
}

int RandomDestination(const Cabal& c) {
  if (MaintenanceRandom(3) == 1) return c.hangOuts[MaintenanceRandom(6) - 1];
  return MaintenanceRandom(c.SectorCount());
}

// The first step of the route from `from` to `to`, 0 when there is none
// (arrived, or no route: then the error line goes to the news).
int NextStep(Cabal& c, int from, int to) {
  if (!c.m.data.Map().IsSector(from) || !c.m.data.Map().IsSector(to)) return 0;
  const Course course = FindPath(c.m.Warps(), from, to);
  if (!course.found) {
    LogPathNotFound(c.m.files, c.m.data, from, to);
    return 0;
  }
  return course.steps.empty() ? 0 : course.steps.front();
}

// The last player in record order whose ship is in `sector`.
int PlayerIn(const Cabal& c, int sector) {
  const std::vector<Occupant> here = c.m.data.Occupants(sector);
  return here.empty() ? 0 : here.back().record;
}

// One battle round of a group against defenders: true when the defender
// loses the fighter.
bool DefenderLosesRound() { return MaintenanceRandom(2) == 1; }

// A new group's size from the reserve, all in multiples of the strength:
// `large` while the reserve holds `plenty`, else `medium`; below `scarce`
// the reserve is refilled to `refill` and the group gets `small`.
struct Kit {
  int plenty, large, scarce, refill, small, medium;
};
constexpr Kit kWandererKit{500, 40, 300, 750, 10, 20};
constexpr Kit kAttackerKit{400, 20, 200, 600, 6, 15};

// Equips group k at the secondary sector. (The reserve is bookkeeping only:
// the fighters are drawn from the secondary sector when the group moves.)
void Equip(Cabal& c, int k, const Kit& kit) {
  const long long s = c.strength;
  c.location[At(k)] = c.secondary;
  if (c.reserve >= kit.plenty * s) {
    c.size[At(k)] = static_cast<int>(kit.large * s);
  } else if (c.reserve < kit.scarce * s) {
    c.reserve = kit.refill * s;
    c.size[At(k)] = static_cast<int>(kit.small * s);
  } else {
    c.size[At(k)] = static_cast<int>(kit.medium * s);
  }
  c.reserve -= c.size[At(k)];
}

// What came of a move.
struct MoveOutcome {
  bool owned = false, fought = false, repelled = false;
  int n = 0, owner = 0, cabalLosses = 0, defenderLosses = 0;

  StepValues Values(int k, int from, int to) const {
    return {{"k", k},
            {"from", from},
            {"to", to},
            {"owned", owned},
            {"fought", fought},
            {"repelled", repelled},
            {"n", n},
            {"owner", owner},
            {"cabalLosses", cabalLosses},
            {"defenderLosses", defenderLosses}};
  }
  static MoveOutcome From(const StepValues& v) {
    const auto get = [&v](const char* key) { return static_cast<int>(v.at(key)); };
    return {get("owned") != 0, get("fought") != 0, get("repelled") != 0, get("n"),
            get("owner"),      get("cabalLosses"), get("defenderLosses")};
  }
};

MoveOutcome MakeMove(Cabal& c, int k, int from, int to) {
  MoveOutcome o;
  // Both sectors in one locked step: the fighters that leave one arrive in
  // the other, whatever another node does meanwhile.
  c.m.data.UpdateTogether(
      [&](SectorRecord& a, SectorRecord& b) {
        if (a.FighterOwner != kCabal) return;
        const SectorRecord aBefore = a, bBefore = b;
        o.owned = true;
        o.n = std::clamp<int>(c.size[At(k)], 0, a.Fighters);
        a.Fighters = static_cast<std::int16_t>(a.Fighters - o.n);
        if (a.Fighters == 0) a.FighterOwner = 0;
        if (b.Fighters <= 0 || b.FighterOwner == kCabal) {
          b.Fighters = ClampInt16(static_cast<long long>(std::max<std::int16_t>(b.Fighters, 0)) + o.n);
          b.FighterOwner = b.Fighters > 0 ? kCabal : 0;
        } else {
          o.fought = true;
          o.owner = b.FighterOwner;
          const int f = b.Fighters;
          while (o.defenderLosses < f && o.cabalLosses < o.n) {
            if (DefenderLosesRound()) {
              ++o.defenderLosses;
            } else {
              ++o.cabalLosses;
            }
          }
          o.repelled = o.defenderLosses < f;
          if (o.repelled) {
            b.Fighters = static_cast<std::int16_t>(f - o.defenderLosses);
          } else {
            b.Fighters = static_cast<std::int16_t>(o.n - o.cabalLosses);
            b.FighterOwner = b.Fighters > 0 ? kCabal : 0;
          }
        }
        NoteStep(c.m, kMoveStep, o.Values(k, from, to), StepRecord<SectorRecord>{from, aBefore, a},
                 StepRecord<SectorRecord>{to, bBefore, b});
      },
      SectorRef(from), SectorRef(to));
  ForgetStep(c.m, kMoveStep);
  return o;
}

// What came of an attack on a ship.
struct AttackOutcome {
  bool attacked = false, destroyed = false;
  int playerLosses = 0, cabalLosses = 0, carried = 0;

  StepValues Values(int k, int player, int at) const {
    return {{"k", k},
            {"ship", player},
            {"sector", at},
            {"attacked", attacked},
            {"destroyed", destroyed},
            {"playerLosses", playerLosses},
            {"cabalLosses", cabalLosses},
            {"carried", carried}};
  }
  static AttackOutcome From(const StepValues& v) {
    const auto get = [&v](const char* key) { return static_cast<int>(v.at(key)); };
    return {get("attacked") != 0, get("destroyed") != 0, get("playerLosses"), get("cabalLosses"), get("carried")};
  }
};

AttackOutcome MakeAttack(Cabal& c, int k, int player, int at, int a) {
  AttackOutcome o;
  c.m.data.UpdateTogether(
      [&](PlayerRecord& p, SectorRecord& here) {
        if (here.FighterOwner != kCabal || !p.InUse() || p.KilledBy != 0 || p.Sector != at) return;
        const PlayerRecord pBefore = p;
        const SectorRecord hereBefore = here;
        o.attacked = true;
        // Only an attack that happens alerts a ship on line.
        if (p.OnLine == -1) p.AttackedBy = kCabal;
        o.carried = std::max<int>(p.Fighters, 0);
        while (o.playerLosses <= o.carried && o.cabalLosses < a) {
          if (DefenderLosesRound()) {
            ++o.playerLosses;
          } else {
            ++o.cabalLosses;
          }
        }
        o.destroyed = o.playerLosses > o.carried;
        p.Fighters = static_cast<std::int16_t>(o.destroyed ? 0 : o.carried - o.playerLosses);
        // The group's losses only: another group's fighters merged here stay.
        here.Fighters = static_cast<std::int16_t>(std::max(0, here.Fighters - o.cabalLosses));
        if (here.Fighters == 0) here.FighterOwner = 0;
        NoteStep(c.m, kAttackStep, o.Values(k, player, at), StepRecord<PlayerRecord>{player, pBefore, p},
                 StepRecord<SectorRecord>{at, hereBefore, here});
      },
      PlayerRef(player), SectorRef(at));
  ForgetStep(c.m, kAttackStep);
  return o;
}

// ---- the headquarters ----

void Recall(Cabal& c) {
  c.m.Show(MoveText(2, c.secondary, c.hq));
  MoveGroup(c, 2, c.secondary, c.hq);
}

void CheckHeadquarters(Cabal& c) {
  const int rebuilt = 750 * c.strength;
  const int weak = 200 * c.strength;
  bool rebuild = false;
  c.m.data.UpdateSector(c.hq, [&](SectorRecord& s) {
    if (s.FighterOwner == kCabal && s.Fighters >= weak) return;
    rebuild = true;
    s.Fighters = static_cast<std::int16_t>(rebuilt);
    s.FighterOwner = kCabal;
  });
  if (rebuild) c.size[1] = rebuilt;
}

// The new fighters are added once, however the run was cut short: the
// journal notes the headquarters' count before the addition ("cabal.before")
// while its lock is held, so a resumed run that finds another count knows
// the addition was written. (A count changed in play after a run was killed
// between the note and the write costs that day's new fighters, never
// doubles them.)
void Regenerate(Cabal& c, bool resumed) {
  const int wanted = std::max<int>(0, c.m.data.GetGeneral().CabalRegeneration);
  auto& cursor = c.m.state.cursor;
  c.m.data.UpdateSector(c.hq, [&](SectorRecord& s) {
    if (resumed && s.Fighters != Cursor(c, "cabal.before")) return;
    cursor["cabal.before"] = s.Fighters;
    cursor["cabal.added"] = std::clamp(30000 - s.Fighters, 0, wanted);
    c.m.SaveProgress();
    s.Fighters = static_cast<std::int16_t>(s.Fighters + Cursor(c, "cabal.added"));
  });
}

void Split(Cabal& c) {
  const long long x = static_cast<long long>(c.size[1]) + c.size[2] + Cursor(c, "cabal.added");
  const int s = c.strength;
  c.homeWeak = x < 300LL * s;
  if (x < 200LL * s) {
    c.size[1] = static_cast<int>(x);
    Dissolve(c, 2);
    return;
  }
  c.size[1] = 300 * s;
  c.size[2] = static_cast<int>(std::min<long long>(x - 200LL * s, 32767));
  c.location[2] = c.hq;
  c.reserve = c.size[2];
}

void SendOut(Cabal& c) {
  c.m.Show(MoveText(2, c.hq, c.secondary));
  MoveGroup(c, 2, c.hq, c.secondary);
  c.m.Show("Cabal Defense force in Sector" + NumberText(c.hq) + " (Cabal HQ) contains" + NumberText(c.size[1]) +
           " fighters");
  c.m.Show("Secondary Defense force in Sector" + NumberText(c.secondary) + "  contains" + NumberText(c.size[2]) +
           " fighters");
}

// ---- wandering groups ----

// True when the group made its step: its planet attack is next.
bool WandererStep(Cabal& c, int k) {
  for (int tries = 0; tries < kUnionTries; ++tries) {
    if (c.size[At(k)] == 0 || c.location[At(k)] <= 0) EquipWanderer(c, k);
    // A goal outside the galaxy (the editor stores any number) is no goal.
    const int goal = c.m.data.GetCabalGroup(k).Goal;
    if (goal != c.location[At(k)] && c.m.data.Map().IsSector(goal)) break;
    const int fresh = RandomDestination(c);
    c.m.data.UpdateCabalGroup(k, [fresh](CabalGroup& g) { g.Goal = static_cast<std::int16_t>(fresh); });
  }
  const int s = c.strength;
  int goal = c.m.data.GetCabalGroup(k).Goal;
  if (c.size[At(k)] < 7 * s || c.size[At(k)] > 100 * s) goal = c.secondary;
  if (c.homeWeak) goal = c.hq;
  if (goal != c.m.data.GetCabalGroup(k).Goal) {
    c.m.data.UpdateCabalGroup(k, [goal](CabalGroup& g) { g.Goal = static_cast<std::int16_t>(goal); });
  }
  c.m.Show(MoveText(k, c.location[At(k)], goal));
  const int next = NextStep(c, c.location[At(k)], goal);
  if (next == 0) return false;
  MoveGroup(c, k, c.location[At(k)], next);
  return true;
}

void WandererTurn(Cabal& c, int k, int turn) {
  for (int tries = 0; tries < kUnionTries; ++tries) {
    if (turn != kMoved && turn != kWanderedOn && WandererStep(c, k)) {
      Save(c, kWandering, k, kWanderedOn);
      turn = kWanderedOn;
    }
    if (turn == kWanderedOn) {
      AttackPlanet(c, k);
      if (c.size[At(k)] < 0 || c.location[At(k)] == 0) EquipWanderer(c, k);
    }
    if (turn != kMoved) Save(c, kWandering, k, kMoved);
    turn = kTurnStart;
    if (!InUnion(c.location[At(k)]) || c.size[At(k)] == 0) return;
  }
  Dissolve(c, k);  // it cannot leave the Union: its fighters stay as they stand
}

// ---- attack groups ----

int AttackDestination(Cabal& c, int k) {
  int d = 0;
  if (k == c.groups) {
    d = c.targetSector;
  } else {
    for (int tries = 0; tries < kUnionTries; ++tries) {
      d = RandomDestination(c);
      if (d != c.location[At(k)]) break;
    }
  }
  const int s = c.strength;
  if (c.size[At(k)] < 5 * s || c.size[At(k)] > 60 * s) d = c.secondary;
  return d;
}

// After the group's step into a new sector: the planet there, then a ship.
// False when the group was lost and re-equipped (its day ends).
bool AfterStep(Cabal& c, int k, int dest, int turn) {
  if (turn == kMoved) {
    AttackPlanet(c, k);
    if (c.size[At(k)] < 0 || c.location[At(k)] == 0) {
      EquipAttacker(c, k);
      return false;
    }
    Save(c, kAttacking, k, kBombed, dest);
  }
  if (k != c.groups) {
    // A noted attack is reported even when its ship has moved on since.
    const auto noted = PeekNotedOutcome(c.m, kAttackStep, {{"k", k}});
    const int p = noted ? static_cast<int>(noted->at("ship")) : PlayerIn(c, c.location[At(k)]);
    if (p != 0) AttackPlayer(c, p, 3 * c.strength, k);
  }
  return true;
}

// Steps towards `dest` from wherever the group stands; `turn` says where a
// resumed turn stopped.
void StepTowards(Cabal& c, int k, int dest, int turn) {
  if (turn == kMoved || turn == kBombed) {
    if (!AfterStep(c, k, dest, turn)) return;
  }
  const bool hunter = k == c.groups;
  for (int steps = 0; steps <= c.SectorCount() && c.location[At(k)] != dest; ++steps) {
    if (hunter && c.location[At(k)] == c.targetSector) break;
    const int next = NextStep(c, c.location[At(k)], dest);
    if (next == 0) break;
    MoveGroup(c, k, c.location[At(k)], next);
    Save(c, kAttacking, k, kMoved, dest);
    if (!AfterStep(c, k, dest, kMoved)) return;
    Save(c, kAttacking, k, kHeading, dest);
  }
  if (hunter && c.targetPlayer != 0 && c.location[At(k)] == dest) {
    AttackPlayer(c, c.targetPlayer, c.size[At(k)], k);
  }
}

void AttackerTurn(Cabal& c, int k, int turn, int dest) {
  for (int tries = 0; tries < kUnionTries; ++tries) {
    if (turn == kTurnStart) {
      if (c.size[At(k)] == 0 || c.location[At(k)] <= 0) EquipAttacker(c, k);
      dest = AttackDestination(c, k);
      c.m.Show(MoveText(k, c.location[At(k)], dest));
      Save(c, kAttacking, k, kHeading, dest);
      turn = kHeading;
    }
    StepTowards(c, k, dest, turn);
    turn = kTurnStart;
    if (!InUnion(c.location[At(k)]) || c.size[At(k)] == 0) return;
  }
  Dissolve(c, k);
}

// ---- the target of the hunt ----

void ChooseTarget(Cabal& c) {
  c.m.Show("Ranking players.");
  c.m.Show("");
  const PlayerRanking ranking = RankPlayers(c.m.data, RankFormula::kDaily);
  c.targetSector = 0;
  c.targetPlayer = 0;
  if (ranking.top >= 1 && c.m.data.Map().IsPlayer(ranking.top)) {
    const PlayerRecord top = c.m.data.GetPlayer(ranking.top);
    if (top.RankValue >= kTopPlayerThreshold) {
      c.targetSector = top.Sector;
      c.targetPlayer = ranking.top;
    }
  }
  if (c.targetSector < 8 || c.targetSector > c.SectorCount() || c.targetPlayer == 0) {
    c.targetSector = c.secondary;
    c.targetPlayer = 0;
  }
}

// Runs the part of the day that `phase` has not done yet.
void RunFrom(Cabal& c, int phase) {
  if (phase < kRecalled) {
    Recall(c);
    Save(c, kRecalled);
  }
  if (phase < kHomeChecked) {
    CheckHeadquarters(c);
    Save(c, kHomeChecked);
  }
  if (phase < kRegenerated) {
    Regenerate(c, c.m.state.cursor.contains("cabal.before"));
    Save(c, kRegenerated);
  }
  if (phase < kSentOut) {
    Split(c);
    SendOut(c);
    Save(c, kSentOut);
  }
  const int lastWanderer = 2 + c.wanderers;
  if (phase < kTargeted) {
    int k = phase == kWandering ? static_cast<int>(Cursor(c, "cabal.k", 3)) : 3;
    int turn = phase == kWandering ? static_cast<int>(Cursor(c, "cabal.turn")) : kTurnStart;
    for (; k <= lastWanderer; ++k, turn = kTurnStart) {
      WandererTurn(c, k, turn);
      Save(c, kWandering, k + 1);
    }
    ChooseTarget(c);
    Save(c, kTargeted);
  }
  if (phase < kSaved) {
    const bool resumed = phase == kAttacking;
    int k = resumed ? static_cast<int>(Cursor(c, "cabal.k", lastWanderer + 1)) : lastWanderer + 1;
    int turn = resumed ? static_cast<int>(Cursor(c, "cabal.turn")) : kTurnStart;
    int dest = resumed ? static_cast<int>(Cursor(c, "cabal.dest")) : 0;
    for (; k <= c.groups; ++k, turn = kTurnStart, dest = 0) {
      AttackerTurn(c, k, turn, dest);
      Save(c, kAttacking, k + 1);
    }
    SaveGroupLocations(c);
    Save(c, kSaved);
  }
}

}  // namespace

void LoadCabal(Cabal& c) {
  const GeneralRecord g = c.m.data.GetGeneral();
  const int sectors = c.SectorCount();
  auto sector = [sectors](int s) { return s >= 1 && s <= sectors ? s : 0; };
  c.strength = std::clamp<int>(g.CabalStrength, 1, 10);
  c.hq = sector(g.CabalHQ);
  c.secondary = sector(g.CabalSecondary);
  for (int i = 1; i <= 6; ++i) c.hangOuts[i - 1] = sector(g.CabalBase(i)) != 0 ? g.CabalBase(i) : std::max(c.hq, 1);
  const int limit = std::min(kMaxCabalGroups, sectors);
  c.wanderers = std::clamp<int>(g.CabalWanderers, 0, limit - 2);
  const int attackers = std::clamp<int>(g.CabalAttackers, 0, limit - 2 - c.wanderers);
  c.groups = 2 + c.wanderers + attackers;
  c.location.assign(At(c.groups + 1), 0);
  c.size.assign(At(c.groups + 1), 0);
  for (int k = 1; k <= c.groups; ++k) c.location[At(k)] = sector(c.m.data.GetCabalGroup(k).Location);
  for (int k = 1; k <= c.groups; ++k) {
    for (int later = k + 1; later <= c.groups; ++later) {
      if (c.location[At(k)] != 0 && c.location[At(later)] == c.location[At(k)]) c.location[At(later)] = 0;
    }
  }
  for (int k = 1; k <= c.groups; ++k) {
    if (c.location[At(k)] == 0) continue;
    const SectorRecord s = c.m.data.GetSector(c.location[At(k)]);
    if (s.FighterOwner == kCabal) c.size[At(k)] = s.Fighters;
  }
}

void MoveGroup(Cabal& c, int k, int from, int to) {
  GameData& data = c.m.data;
  MoveOutcome o;
  if (const auto noted = TakeNotedOutcome(c.m, kMoveStep, {{"k", k}, {"from", from}, {"to", to}})) {
    o = MoveOutcome::From(*noted);  // written before the run was cut short
  } else {
    if (!data.Map().IsSector(from) || !data.Map().IsSector(to) || from == to) return;
    o = MakeMove(c, k, from, to);
  }
  if (!o.owned) {
    Dissolve(c, k);  // its sector was taken
    return;
  }
  c.location[At(k)] = to;
  c.size[At(k)] = o.n;
  if (!o.fought) return;
  if (o.repelled) {
    Dissolve(c, k);
  } else {
    c.size[At(k)] = o.n - o.cabalLosses;
    if (c.size[At(k)] == 0) Dissolve(c, k);
  }
  if (data.Map().IsPlayer(o.owner) && o.defenderLosses > 0) {
    c.m.InSmallFiles([&] { RecordFighterLoss(c.m.files, o.owner, kCabal, o.defenderLosses); });
  }
  c.m.News("      Group" + NumberText(k) + " in Sctr" + NumberText(to) + "(" + OwnerName(data, o.owner) + "): lost" +
           NumberText(o.cabalLosses) + ", dstrd" + NumberText(o.defenderLosses) + " (" +
           (o.repelled ? "Cabal ftrs dstrd)" : "Plyr ftrs dstrd)"));
}

void AttackPlanet(Cabal& c, int k) {
  const int at = c.location[At(k)];
  BombingResult bombing;
  if (const auto noted = TakeNotedOutcome(c.m, kBombingStep, {{"k", k}, {"sector", at}})) {
    // Written before the run was cut short.
    bombing.bombed = true;
    bombing.planet = static_cast<int>(noted->at("planet"));
    bombing.name = c.m.data.GetPlanet(bombing.planet).TrimmedName();
    bombing.formerOwner = static_cast<int>(noted->at("formerOwner"));
    bombing.fightersLost = static_cast<int>(noted->at("fightersLost"));
    bombing.destroyed = noted->at("destroyed") != 0;
  } else {
    if (at <= 0 || c.size[At(k)] < 1) return;
    // The group's losses leave the sector in the same locked step.
    bombing = BombPlanet(c.m.data, at, c.size[At(k)], kCabalBombing,
                         [&](const BombingResult& r, const SectorRecord& hereBefore, SectorRecord& here,
                             const PlanetRecord& planetBefore, const PlanetRecord& planet) {
                           TakeLosses(here, r.fightersLost);
                           NoteStep(c.m, kBombingStep,
                                    {{"k", k},
                                     {"sector", at},
                                     {"planet", r.planet},
                                     {"formerOwner", r.formerOwner},
                                     {"fightersLost", r.fightersLost},
                                     {"destroyed", r.destroyed}},
                                    StepRecord<SectorRecord>{at, hereBefore, here},
                                    StepRecord<PlanetRecord>{r.planet, planetBefore, planet});
                         });
    ForgetStep(c.m, kBombingStep);
  }
  if (!bombing.bombed) return;
  c.m.News("Cabal group" + NumberText(k) + " attacked the planet \"" + bombing.name + "\"");
  c.size[At(k)] -= bombing.fightersLost;
  if (bombing.destroyed) {
    if (c.m.data.Map().IsPlayer(bombing.formerOwner)) {
      c.m.InSmallFiles([&] {
        SendRadioMessage(c.m.files, bombing.formerOwner, kCabal, "USS ATTACK ON THEE PLANET",
                         "Yoo planet wass too easi to desstroy hoo-man", ReadClock(), c.m.today);
      });
    }
    c.m.News("Planet \"" + bombing.name + "\" destroyed!");
  }
  if (c.size[At(k)] < 1) {
    Dissolve(c, k);
    c.m.News("Cabal fighters destroyed!");
  }
}

void AttackPlayer(Cabal& c, int player, int strength, int k) {
  GameData& data = c.m.data;
  const int at = c.location[At(k)];
  if (!data.Map().IsPlayer(player) || !data.Map().IsSector(at)) return;
  c.m.Show("Cabal Group" + NumberText(k) + " is attacking " + data.GetPlayer(player).TrimmedName());
  AttackOutcome o;
  if (const auto noted = TakeNotedOutcome(c.m, kAttackStep, {{"k", k}, {"ship", player}, {"sector", at}})) {
    o = AttackOutcome::From(*noted);  // written before the run was cut short
  } else {
    const int a = std::min(strength, c.size[At(k)]);
    if (a < 1) return;
    o = MakeAttack(c, k, player, at, a);
  }
  if (!o.attacked) return;

  const std::string name = data.GetPlayer(player).TrimmedName();
  c.size[At(k)] -= o.cabalLosses;
  const bool dissolved = c.size[At(k)] < 1;
  if (dissolved) Dissolve(c, k);
  // The ship itself is the loss beyond its fighters.
  const int fightersLost = std::min(o.playerLosses, o.carried);
  if (fightersLost > 0) c.m.InSmallFiles([&] { RecordFighterLoss(c.m.files, player, kCabal, fightersLost); });
  if (o.destroyed) {
    RecordDeath(c.m.files, data, player, kCabal);
    data.UpdatePlayer(player, [](PlayerRecord& p) { p.AttackedBy = 0; });
  }
  c.m.News("      Group" + NumberText(k) + " --> " + name + ": lost" + NumberText(o.cabalLosses) + ", dstrd" +
           NumberText(o.playerLosses) +
           (dissolved     ? " (Cabal dstrd)"
            : o.destroyed ? " (Player dstrd)"
                          : ""));
  if (dissolved) return;
  const bool killed = o.destroyed;
  const char* text = killed ? kKilledTexts[MaintenanceRandom(5) - 1] : kSparedTexts[MaintenanceRandom(5) - 1];
  c.m.InSmallFiles([&] {
    SendRadioMessage(c.m.files, player, kCabal, killed ? "THEE QWIK DEMIZE" : "USS ATTACK ON THEE HOO-MAN", text,
                     ReadClock(), c.m.today);
  });
}

void EquipWanderer(Cabal& c, int k) { Equip(c, k, kWandererKit); }

void EquipAttacker(Cabal& c, int k) { Equip(c, k, kAttackerKit); }

void SaveGroupLocations(Cabal& c) {
  // As the next day's load would see them: one group per sector, none in the Union.
  for (int k = 1; k <= c.groups; ++k) {
    if (InUnion(c.location[At(k)])) c.location[At(k)] = 0;
    for (int earlier = 1; earlier < k; ++earlier) {
      if (c.location[At(k)] != 0 && c.location[At(earlier)] == c.location[At(k)]) c.location[At(k)] = 0;
    }
  }
  for (int k = 1; k <= c.groups; ++k) {
    const auto where = static_cast<std::int16_t>(c.location[At(k)]);
    if (c.m.data.GetCabalGroup(k).Location == where) continue;
    c.m.data.UpdateCabalGroup(k, [where](CabalGroup& g) { g.Location = where; });
  }
}

void RunCabal(Maintenance& m) {
  const bool resumed = m.state.cursor.contains("cabal.phase");
  if (!resumed) {
    m.Show("Cabal Maintenance may take several minutes, Please be patient.");
    m.Show("Moving the Cabal...");
    m.News("    Cabal report:");
  }
  Cabal c(m);
  LoadCabal(c);
  if (c.hq == 0 || c.secondary == 0) {
    m.Show("The Cabal's headquarters or secondary sector lies outside the galaxy: the Cabal rests today.");
    return;
  }
  if (resumed) {
    FinishNotedStep(m, kMoveStep);
    FinishNotedStep(m, kAttackStep);
    FinishNotedStep(m, kBombingStep);
    Restore(c);
  } else {
    Save(c, kLoaded);
  }
  RunFrom(c, static_cast<int>(m.state.Get("cabal.phase", kLoaded)));
}

}  // namespace starlane
