// The pirates' day: every pile of pirate fighters sets out as a fleet for a
// random sector, plunders planets, fights the fighters it meets or joins a
// player's defence, and settles where its voyage ends.
//
// The scan runs from the last sector down. A fleet under way is in the
// journal (its size, home, target and the last sector it reached), so a
// killed run goes on with it instead of losing or doubling it. No pile the
// pirates form reaches 25,000, and settling never overwrites another
// owner's fighters.
#include <algorithm>
#include <optional>

#include "gamedb/messages.h"
#include "gamedb/route.h"
#include "gamedb/text.h"
#include "maint/maintenance.h"
#include "maint/maintenance_random.h"
#include "maint/noted_step.h"
#include "maint/pirates.h"

namespace starlane {
namespace {

struct Pirates {
  Maintenance& m;
};

// A plunder writes the sector and its planet: a noted step
// (maint/noted_step.h). A fleet's launch, its meeting with fighters and its
// settling write one sector each, the fleet's progress going with it: noted
// steps of one record.
constexpr StepKind<SectorRecord, PlanetRecord> kPlunderStep{"plunder", "sector", "planet"};
constexpr StepKind<SectorRecord> kLaunchStep{"launch", "sector"};
constexpr StepKind<SectorRecord> kMeetStep{"meet", "sector"};
constexpr StepKind<SectorRecord> kSettleStep{"settle", "sector"};

void ForgetSteps(Maintenance& m) {
  ForgetStep(m, kPlunderStep);
  ForgetStep(m, kLaunchStep);
  ForgetStep(m, kMeetStep);
  ForgetStep(m, kSettleStep);
}

void SaveFleet(Pirates& p, const Fleet& fleet, int next) {
  auto& cursor = p.m.state.cursor;
  cursor["pirates.next"] = next;
  cursor["fleet.size"] = fleet.size;
  cursor["fleet.home"] = fleet.home;
  cursor["fleet.target"] = fleet.target;
  cursor["fleet.at"] = fleet.at;
  cursor["fleet.direct"] = fleet.direct ? 1 : 0;
  // A noted step the resumed voyage did not come back to is not reported.
  ForgetSteps(p.m);
  p.m.SaveProgress();
}

std::optional<Fleet> SavedFleet(const Maintenance& m) {
  if (m.state.Get("fleet.size") <= 0) return std::nullopt;
  Fleet f;
  f.size = static_cast<int>(m.state.Get("fleet.size"));
  f.home = static_cast<int>(m.state.Get("fleet.home"));
  f.target = static_cast<int>(m.state.Get("fleet.target"));
  f.at = static_cast<int>(m.state.Get("fleet.at"));
  f.direct = m.state.Get("fleet.direct") != 0;
  return f;
}

std::string DefenderName(const GameData& data, int owner) {
  if (owner == kCabal) return "The Cabal";
  if (data.Map().IsPlayer(owner)) return data.GetPlayer(owner).TrimmedName();
  return "nobody";
}

// Empties sector `home` of its pirate pile and sends it out; nothing when
// the sector holds none.
std::optional<Fleet> Launch(Pirates& p, int home) {
  GameData& data = p.m.data;
  Fleet fleet;
  fleet.home = fleet.at = home;
  if (const auto noted = TakeNotedOutcome(p.m, kLaunchStep, {{"sector", home}})) {
    // Sent out before the run was cut short.
    fleet.size = static_cast<int>(noted->at("size"));
    fleet.target = static_cast<int>(noted->at("target"));
    fleet.direct = noted->at("direct") != 0;
  } else {
    const SectorRecord seen = data.GetSector(home);
    if (seen.FighterOwner != kPirates || seen.Fighters <= 0) return std::nullopt;
    data.UpdateSector(home, [&](SectorRecord& s) {
      if (s.FighterOwner != kPirates || s.Fighters <= 0) return;
      const SectorRecord before = s;
      // A pile the pirates did not make may pass the cap: the rest stays home.
      fleet.size = std::min<int>(s.Fighters, kPirateCap - 1);
      s.Fighters = static_cast<std::int16_t>(s.Fighters - fleet.size);
      if (s.Fighters == 0) s.FighterOwner = 0;
      const int sectors = data.Map().SectorCount();
      fleet.target = home;
      for (int tries = 0; sectors > 1 && fleet.target == home && tries < 1000; ++tries) {
        fleet.target = MaintenanceRandom(sectors);
      }
      fleet.direct = s.Planet != 0 && MaintenanceFraction() < 0.2;
      NoteStep(p.m, kLaunchStep,
               {{"sector", home}, {"size", fleet.size}, {"target", fleet.target}, {"direct", fleet.direct}},
               StepRecord<SectorRecord>{home, before, s});
    });
    ForgetStep(p.m, kLaunchStep);
  }
  if (fleet.size == 0) return std::nullopt;
  if (!fleet.direct) {
    p.m.Show("    Moving" + NumberText(fleet.size) + " Pirate Ships from" + NumberText(home) + " to" +
             NumberText(fleet.target));
  }
  return fleet;
}

// A planet sector with no one else's fighters: the pirates take the
// planet's fighters and end their voyage there, unless the pile would reach
// the cap (then they pass by).
bool Plunder(Maintenance& m, Fleet& fleet, int s) {
  GameData& data = m.data;
  bool taken = false;
  int found = 0, plundered = 0, crew = fleet.size, planet = 0;
  if (const auto noted = TakeNotedOutcome(m, kPlunderStep, {{"sector", s}})) {
    // Written before the run was cut short.
    taken = true;
    found = static_cast<int>(noted->at("found"));
    plundered = static_cast<int>(noted->at("plundered"));
    crew = static_cast<int>(noted->at("crew"));
    planet = static_cast<int>(noted->at("planet"));
  } else {
    const SectorRecord seen = data.GetSector(s);
    planet = seen.Planet;
    if (!data.Map().IsPlanet(planet) || (seen.FighterOwner != kPirates && seen.FighterOwner != 0)) return false;
    data.UpdateTogether(
        [&](SectorRecord& here, PlanetRecord& world) {
          if (here.Planet != planet || (here.FighterOwner != kPirates && here.FighterOwner != 0)) return;
          found = std::max<int>(here.Fighters, 0);
          plundered = std::max<int>(world.FactoryFighters, 0);
          if (static_cast<long long>(fleet.size) + found + plundered >= kPirateCap) return;
          const SectorRecord hereBefore = here;
          const PlanetRecord worldBefore = world;
          world.FactoryFighters = 0;
          here.Fighters = static_cast<std::int16_t>(fleet.size + found + plundered);
          here.FighterOwner = kPirates;
          taken = true;
          NoteStep(m, kPlunderStep,
                   {{"sector", s}, {"planet", planet}, {"crew", crew}, {"found", found}, {"plundered", plundered}},
                   StepRecord<SectorRecord>{s, hereBefore, here}, StepRecord<PlanetRecord>{planet, worldBefore, world});
        },
        SectorRef(s), PlanetRef(planet));
    ForgetStep(m, kPlunderStep);
  }
  if (!taken) return false;
  const std::string name = data.GetPlanet(planet).TrimmedName();
  const std::string pirates = "   " + NumberText(crew + found);
  if (s != fleet.home) m.News(pirates + " Pirate Ships captured the Planet " + name);
  if (plundered > 0) m.News(pirates + " Pirates taking" + NumberText(plundered) + " fighters from the Planet " + name);
  fleet.size = 0;
  return true;
}

// Someone else's fighters: the Cabal's, or a player's pile that would pass
// the cap with the fleet, are fought; any other player's pile is joined.
// True when the voyage ends here.
bool Meet(Maintenance& m, Fleet& fleet, int s) {
  GameData& data = m.data;
  enum class Outcome { kPassed, kFought, kJoined } outcome = Outcome::kPassed;
  int owner = 0, defenders = 0, defenderLosses = 0;
  int n = fleet.size;
  int survivors = n;
  if (const auto noted = TakeNotedOutcome(m, kMeetStep, {{"sector", s}})) {
    // Met before the run was cut short.
    outcome = noted->at("joined") != 0 ? Outcome::kJoined : Outcome::kFought;
    owner = static_cast<int>(noted->at("owner"));
    defenders = static_cast<int>(noted->at("defenders"));
    defenderLosses = static_cast<int>(noted->at("defenderLosses"));
    n = static_cast<int>(noted->at("size"));
    survivors = static_cast<int>(noted->at("survivors"));
  } else {
    data.UpdateSector(s, [&](SectorRecord& here) {
      owner = here.FighterOwner;
      defenders = here.Fighters;
      if (defenders <= 0 || owner == 0 || owner == kPirates) return;
      const SectorRecord before = here;
      if (owner != kCabal && static_cast<long long>(n) + defenders <= kPirateCap) {
        here.Fighters = static_cast<std::int16_t>(defenders + n);
        outcome = Outcome::kJoined;
      } else {
        outcome = Outcome::kFought;
        ReseedFromClock();
        int left = defenders;
        survivors = n;
        while (left > 0 && survivors > 0) {
          if (RandomFraction() < 0.5) {
            --left;
          } else {
            --survivors;
          }
        }
        defenderLosses = defenders - left;
        here.Fighters = static_cast<std::int16_t>(left);
        if (left == 0) here.FighterOwner = 0;
      }
      NoteStep(m, kMeetStep,
               {{"sector", s},
                {"joined", outcome == Outcome::kJoined},
                {"owner", owner},
                {"defenders", defenders},
                {"defenderLosses", defenderLosses},
                {"size", n},
                {"survivors", survivors}},
               StepRecord<SectorRecord>{s, before, here});
    });
    ForgetStep(m, kMeetStep);
  }
  switch (outcome) {
    case Outcome::kPassed: return false;
    case Outcome::kJoined:
      m.News("   " + NumberText(n) + " Pirates grew tired of pillaging and joined the defense");
      m.News("    force in sector" + NumberText(s));
      if (data.Map().IsPlayer(owner)) {
        m.InSmallFiles([&] {
          SendRadioMessage(m.files, owner, kPirates, "LET THERE BE PEACE",
                           "Arrr-Harr, Matie, we tire of pirating. We join your group in sector" + NumberText(s),
                           ReadClock(), m.today);
        });
      }
      fleet.size = 0;
      return true;
    case Outcome::kFought: break;
  }
  m.News("   " + NumberText(n) + " Pirate Ships attacking" + NumberText(defenders) + " fighters belonging to " +
         DefenderName(data, owner));
  m.News(std::string("    - The Pirates ") + (survivors > 0 ? "WON!" : "LOST!"));
  if (data.Map().IsPlayer(owner) && defenderLosses > 0) {
    m.InSmallFiles([&] { RecordFighterLoss(m.files, owner, kPirates, defenderLosses); });
  }
  fleet.size = survivors;
  return survivors == 0;
}

// Puts the fleet down in `s` when it is empty or a pirate pile with room.
bool SettleIn(Maintenance& m, const Fleet& fleet, int s) {
  if (!m.data.Map().IsSector(s)) return false;
  bool settled = false;
  m.data.UpdateSector(s, [&](SectorRecord& here) {
    const bool empty = here.Fighters <= 0;
    const bool room = here.FighterOwner == kPirates && static_cast<long long>(here.Fighters) + fleet.size < kPirateCap;
    if (!empty && !room) return;
    const SectorRecord before = here;
    here.Fighters = static_cast<std::int16_t>(std::max<std::int16_t>(here.Fighters, 0) + fleet.size);
    here.FighterOwner = kPirates;
    settled = true;
    NoteStep(m, kSettleStep, {{"sector", s}}, StepRecord<SectorRecord>{s, before, here});
  });
  ForgetStep(m, kSettleStep);
  return settled;
}

void Voyage(Pirates& p, Fleet fleet, int next) {
  std::vector<int> route;
  if (!fleet.direct) {
    const Course course = FindPath(p.m.Warps(), fleet.at, fleet.target);
    if (course.found) {
      route = course.steps;
    } else {
      LogPathNotFound(p.m.files, p.m.data, fleet.at, fleet.target);
    }
  }
  int lastFree = 0;
  for (const int s : route) {
    if (VisitSector(p.m, fleet, s)) {
      fleet.size = 0;
      break;
    }
    if (p.m.data.GetSector(s).Fighters <= 0) lastFree = s;
    fleet.at = s;
    SaveFleet(p, fleet, next);
  }
  SettleFleet(p.m, fleet, lastFree);
  SaveFleet(p, Fleet{}, next);
}

}  // namespace

bool VisitSector(Maintenance& m, Fleet& fleet, int s) {
  // A meeting noted before the run was cut short may have left the sector empty.
  if (PeekNotedOutcome(m, kMeetStep, {{"sector", s}})) return Meet(m, fleet, s);
  return Plunder(m, fleet, s) || Meet(m, fleet, s);
}

void SettleFleet(Maintenance& m, const Fleet& fleet, int lastFree) {
  if (fleet.size <= 0) return;
  if (TakeNotedOutcome(m, kSettleStep, {})) return;  // settled before the run was cut short
  if (SettleIn(m, fleet, fleet.target) || SettleIn(m, fleet, fleet.home)) return;
  SettleIn(m, fleet, lastFree);
}

void MovePirates(Maintenance& m) {
  Pirates p{m};
  if (m.state.cursor.contains("pirates.next")) {
    FinishNotedStep(m, kPlunderStep);
    FinishNotedStep(m, kLaunchStep);
    FinishNotedStep(m, kMeetStep);
    FinishNotedStep(m, kSettleStep);
  } else {
    m.Show("");
    m.Show(" - The Pirates are now pummeling and pillaging the players...");
    SaveFleet(p, Fleet{}, m.data.Map().SectorCount());  // so that a noted first launch is found on resuming
  }
  int next = static_cast<int>(m.state.Get("pirates.next", m.data.Map().SectorCount()));
  if (const auto fleet = SavedFleet(m)) Voyage(p, *fleet, next);
  for (int home = next; home >= 1; --home) {
    const auto fleet = Launch(p, home);
    if (!fleet) continue;
    SaveFleet(p, *fleet, home - 1);
    Voyage(p, *fleet, home - 1);
  }
}

}  // namespace starlane
