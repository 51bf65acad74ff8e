// The Cabal editor: the list of the Cabal's groups, one group's location,
// fighters and goal, and the Cabal's fixed locations and group counts.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

// The group tables hold 50 groups: two defence groups and 48 more.
constexpr int kMaxGroups = 50;
// Groups 1 and 2 are defence groups that exist whatever the counts say, so wanderers and attackers
// share the other 48 places.
constexpr int kMaxMovingGroups = kMaxGroups - 2;
// Small enough for the signed 16-bit fighter field that AskGroupFighters casts the answer to.
constexpr int kMaxGroupFighters = 25000;
constexpr int kFirstOutsideUnion = 8;  // sectors 1 .. 7 are the Union

// The group numbers run in blocks: 1 and 2 defend, the wanderers come next, and attackers fill the
// rest up to count. Changing the stored counts therefore changes the type of existing group
// numbers.
struct Groups {
  int count = 0;      // G
  int wanderers = 0;  // groups 3 .. 2 + wanderers wander
};

// Derives the numbering from the stored counts, taking a negative count as zero. With 5 wanderers
// and 3 attackers there are 10 groups: 3 to 7 wander and 8 to 10 attack. The total is also held to
// the table size and to the number of sectors.
Groups GroupsOf(const Editor& ed, const GeneralRecord& g) {
  Groups groups;
  groups.wanderers = std::max<int>(g.CabalWanderers, 0);
  groups.count =
      std::min({2 + groups.wanderers + std::max<int>(g.CabalAttackers, 0), kMaxGroups, ed.Map().SectorCount()});
  return groups;
}

// The order of the tests matters: the last group counts as the top player's attacker only if it is
// neither a defence group nor a wanderer. With 5 wanderers and 10 groups, 8 and 9 are plain
// attackers and 10 goes for the top player.
std::string KindOf(const Groups& groups, int k, bool detail) {
  if (k <= 2) return "Defense";
  if (k <= 2 + groups.wanderers) return "Wandering";
  if (k < groups.count) return detail ? "Atacking" : "Attack";
  return detail ? "Attacking Top Player" : "Attack top player";
}

// The Cabal fighters standing in `sector` (0 for no sector).
int CabalFightersIn(const Editor& ed, int sector) {
  if (!ed.Map().IsSector(sector)) return 0;
  const SectorRecord s = ed.data.GetSector(sector);
  // Fighters of another owner count as none, so a group whose sector was taken over shows a size
  // of 0.
  return s.FighterOwner == kCabal ? s.Fighters : 0;
}

std::string OwnerName(const Editor& ed, int owner) {
  if (ed.Map().IsPlayer(owner)) return ed.data.GetPlayer(owner).TrimmedName();
  if (owner == kCabal) return "Cabal";
  return "UNKNOWN";
}

// A group that shares its sector with an earlier group is merged into it,
// and a group without a sector is cleared, as the daily Cabal run does.
void TidyGroups(Editor& ed, const Groups& groups) {
  // Slot 0 is unused, so that group k sits at index k. All locations are read before the first
  // write, and the decisions below rest on this one snapshot.
  std::vector<int> location(static_cast<std::size_t>(groups.count + 1), 0);
  for (int k = 1; k <= groups.count; ++k) location[static_cast<std::size_t>(k)] = ed.data.GetCabalGroup(k).Location;
  for (int k = 1; k <= groups.count; ++k) {
    const int here = location[static_cast<std::size_t>(k)];
    const bool exists = ed.Map().IsSector(here);
    // Searches groups 1 to k - 1 only; reaching begin() + k means no earlier group stands here.
    // With locations 10, 20, 10, group 3 finds group 1 and is merged, while group 1 keeps the
    // sector.
    const bool merged = exists && std::find(location.begin() + 1, location.begin() + k, here) != location.begin() + k;
    if (exists && !merged) continue;
    // Only the group record is cleared. Fighters are stored with the sector, so they stay there
    // and now count for the earlier group alone.
    ed.data.UpdateCabalGroup(k, [&](CabalGroup& group) {
      if (group.Location != here) return;  // moved meanwhile
      group.Location = 0;
      group.Goal = 0;
    });
    if (merged) location[static_cast<std::size_t>(k)] = 0;
  }
}

// Showing the list also writes to the data: groups are tidied first, then read again, so the rows
// show the records after merging.
void ShowGroups(Editor& ed, const Groups& groups) {
  TidyGroups(ed, groups);
  Say(ed);
  Say(ed, " Group Location Size Goal  Type");
  Say(ed, " ===== ======== ==== ===== ====");
  for (int k = 1; k <= groups.count; ++k) {
    const CabalGroup group = ed.data.GetCabalGroup(k);
    std::string line;
    AppendColumn(line, k, 4);
    if (!ed.Map().IsSector(group.Location)) {
      line += "   [Does not exist]";
    } else {
      AppendColumn(line, group.Location, 12);
      AppendColumn(line, CabalFightersIn(ed, group.Location), 20);
      // A goal of 0 stands for no goal and is left blank.
      if (group.Goal != 0) {
        AppendColumn(line, group.Goal, 24);
        line += " ";
      } else {
        line += "      ";
      }
      line += KindOf(groups, k, false);
    }
    Say(ed, line);
  }
}

void ShowGroup(Editor& ed, const Groups& groups, int g) {
  const CabalGroup group = ed.data.GetCabalGroup(g);
  Say(ed, "Group:" + NumberText(g));
  Say(ed, ed.Map().IsSector(group.Location) ? "[A] Sector: Sector" + NumberText(group.Location)
                                            : "[A] Sector: [Cabal Record NOT Used]");
  Say(ed, "[B] Fighters:" + NumberText(CabalFightersIn(ed, group.Location)));
  Say(ed, "[C] Goal:" + NumberText(group.Goal));
  Say(ed, "    Type: " + KindOf(groups, g, true));
  Say(ed, "[ENTER]  Edit another group/return to main menu");
}

// Defence groups take no goal. A wandering group may be given one only with 50 to 100 fighters, an
// attacking group only with 20 to 50; outside that range the secondary location is named and the
// stored goal stays as it is. A group without a sector has 0 fighters and so is turned away too.
void AskGoal(Editor& ed, const Groups& groups, int g) {
  if (g <= 2) return;
  const CabalGroup group = ed.data.GetCabalGroup(g);
  const int fighters = CabalFightersIn(ed, group.Location);
  const int secondary = ed.data.GetGeneral().CabalSecondary;
  if (g <= 2 + groups.wanderers && (fighters < 50 || fighters > 100)) {
    Say(ed, "This group will be to Sector" + NumberText(secondary));
    return;
  }
  if (g > 2 + groups.wanderers && (fighters < 20 || fighters > 50)) {
    Say(ed, "This group will set course for Sector" + NumberText(secondary));
    return;
  }
  if (const auto goal = AskInRange(ed, "New Goal? ", 1, ed.Map().SectorCount())) {
    ed.data.UpdateCabalGroup(g, [&](CabalGroup& r) { r.Goal = static_cast<std::int16_t>(*goal); });
  }
}

// The group's fighters stand in its sector: a group without one has none to set.
void AskGroupFighters(Editor& ed, int g) {
  const int sector = ed.data.GetCabalGroup(g).Location;
  if (!ed.Map().IsSector(sector)) return;
  const auto fighters = AskInRange(ed, "Number of Fighters? ", 0, kMaxGroupFighters);
  if (!fighters) return;
  // Count and owner are set together: the number replaces whatever stood in the sector, including
  // another owner's fighters, and is not added to it.
  ed.data.UpdateSector(sector, [&](SectorRecord& s) {
    s.Fighters = static_cast<std::int16_t>(*fighters);
    s.FighterOwner = kCabal;
  });
}

void AskGroupSector(Editor& ed, const Groups& groups, int g) {
  const CabalGroup before = ed.data.GetCabalGroup(g);
  const auto sector = AskInRange(ed, "Sector Location? ", 0, ed.Map().SectorCount());
  if (!sector || *sector == before.Location) return;
  const int s = static_cast<int>(*sector);
  // Sector 0 is a valid answer that takes the group off the map; it has no sector record to look
  // up.
  if (s != 0) {
    const SectorRecord there = ed.data.GetSector(s);
    if (there.Fighters > 0) {
      Say(ed, "***WARNING*** There WERE fighters in that sector belonging to " + OwnerName(ed, there.FighterOwner));
    }
  }
  const int hadFighters = CabalFightersIn(ed, before.Location);
  ed.data.UpdateCabalGroup(g, [&](CabalGroup& r) { r.Location = static_cast<std::int16_t>(s); });
  // Only a group that had no Cabal fighters at its former location is asked for fighters and a
  // goal, as when it is first placed.
  if (s != 0 && hadFighters == 0) {
    // Fighters must come before the goal, because AskGoal reads their number from the new sector
    // and refuses a moving group that has none.
    AskGroupFighters(ed, g);
    AskGoal(ed, groups, g);
  }
}

void EditGroup(Editor& ed, const Groups& groups, int g) {
  ShowGroup(ed, groups, g);
  while (true) {
    const std::string answer = InputLine(ed.session, "Cabal Editor Command (A,B,C): ").text;
    switch (CommandKey(answer)) {
      case 0: return;
      case 'A': AskGroupSector(ed, groups, g); break;
      case 'B': AskGroupFighters(ed, g); break;
      case 'C': AskGoal(ed, groups, g); break;
      default: break;
    }
  }
}

// --- the Cabal's fixed locations and group counts ---

struct Place {
  char key;
  const char* label;
  // A pointer to member lets the same table row serve for showing, comparing and storing the
  // location.
  std::int16_t GeneralRecord::*field;
  int lowest;  // the headquarters and the secondary force stay outside the Union
};

const Place kPlaces[] = {
    {'A', "[A] Cabal HQ Location: ", &GeneralRecord::CabalHQ, kFirstOutsideUnion},
    {'B', "[B] Cabal Secondary Defense force location: ", &GeneralRecord::CabalSecondary, kFirstOutsideUnion},
    {'C', "[C] Cabal Location Around Base #1: ", &GeneralRecord::CabalBase1, 1},
    {'D', "[D] Cabal Location Around Base #2: ", &GeneralRecord::CabalBase2, 1},
    {'E', "[E] Cabal Location Around Base #3: ", &GeneralRecord::CabalBase3, 1},
    {'F', "[F] Cabal Location Around Base #4: ", &GeneralRecord::CabalBase4, 1},
    {'G', "[G] Cabal Location Around Base #5: ", &GeneralRecord::CabalBase5, 1},
    {'H', "[H] Cabal Location Around Base #6: ", &GeneralRecord::CabalBase6, 1},
};

void ShowCabalInfo(Editor& ed) {
  Say(ed, "[Cabal Group Specific Info]");
  Say(ed);
  const GeneralRecord g = ed.data.GetGeneral();
  for (const Place& place : kPlaces) Say(ed, place.label + NumberText(g.*place.field));
  Say(ed, "[I] # of Cabal Type II fighters (wanderers): " + NumberText(g.CabalWanderers));
  Say(ed, "[J] # of Cabal Type III fighters (attackers): " + NumberText(g.CabalAttackers));
  Say(ed);
}

// Moves the Cabal's fighters from `from` to `to`; fighters of anyone else
// stay where they are.
void MoveCabalFighters(Editor& ed, int from, int to) {
  const RecordMap& map = ed.Map();
  // A place that was never set, or lies off the map, has no fighters to move.
  if (!map.IsSector(from) || !map.IsSector(to) || from == to) return;
  ed.data.UpdateTogether(
      [](SectorRecord& old, SectorRecord& now) {
        if (old.FighterOwner != kCabal || old.Fighters <= 0) return;
        // Cabal fighters already there are added to, others are replaced: 300 arriving at 200 of
        // the Cabal's make 500, but at 200 of a player's they leave 300.
        const int already = now.FighterOwner == kCabal ? now.Fighters : 0;
        // The sum is formed as an int and can pass the 16-bit field: 20000 + 20000 is 40000, above
        // 32767.
        now.Fighters = ClampInt16(already + old.Fighters);
        now.FighterOwner = kCabal;
        old.Fighters = 0;
        old.FighterOwner = 0;
      },
      SectorRef(from), SectorRef(to));
}

// Asks until a sector is accepted. An empty one is taken at once, an occupied one only after a Y,
// even if the fighters are the Cabal's own; no answer or the present location changes nothing.
void AskPlace(Editor& ed, const Place& place) {
  const int sectors = ed.Map().SectorCount();
  std::optional<long long> sector;
  while (true) {
    sector = AskInRange(ed, "Sector Location? ", place.lowest, sectors);
    if (!sector || *sector == ed.data.GetGeneral().*place.field) return;
    const SectorRecord there = ed.data.GetSector(static_cast<int>(*sector));
    if (there.Fighters <= 0) break;
    const std::string owner = there.FighterOwner == kCabal ? "Cabal" : OwnerName(ed, there.FighterOwner);
    Say(ed, "***WARNING*** There are fighters in that sector belonging to " + owner + " ***");
    if (CommandKey(InputLine(ed.session, "Use this Sector Location? ").text) == 'Y') break;
  }
  int old = 0;
  ed.data.UpdateGeneral([&](GeneralRecord& r) {
    // The former location is taken inside the update, so the fighters leave the place that was
    // really replaced, even if it changed during the prompts.
    old = r.*place.field;
    r.*place.field = static_cast<std::int16_t>(*sector);
  });
  MoveCabalFighters(ed, old, static_cast<int>(*sector));
}

// I and J: wanderers and attackers together stay within the group tables.
void AskGroupCount(Editor& ed, const char* prompt, std::int16_t GeneralRecord::*field,
                   std::int16_t GeneralRecord::*other) {
  while (true) {
    // With 10 attackers stored, for example, up to 38 wanderers may be entered.
    const int room = kMaxMovingGroups - std::max<int>(ed.data.GetGeneral().*other, 0);
    const auto count = AskInRange(ed, prompt, 0, room);
    if (!count) return;
    bool fits = false;
    ed.data.UpdateGeneral([&](GeneralRecord& r) {
      // The other count may have changed while the prompt was open, so the limit is tested again
      // on the record being written. If it no longer fits, nothing is stored and the loop asks
      // with the new room.
      fits = *count + std::max<int>(r.*other, 0) <= kMaxMovingGroups;
      if (fits) r.*field = static_cast<std::int16_t>(*count);
    });
    if (fits) return;
  }
}

void CabalInfoEditor(Editor& ed) {
  ShowCabalInfo(ed);
  while (true) {
    const std::string answer =
        InputLine(ed.session, "Cabal Editor Command (A,B,C,D,E,F,G,H,I,J,?=list [ENTER] quits): ").text;
    const char key = CommandKey(answer);
    if (key == 0) return;
    for (const Place& place : kPlaces) {
      if (place.key == key) AskPlace(ed, place);
    }
    if (key == 'I') {
      AskGroupCount(ed, "Input number of Group II fighters (wanderers): ", &GeneralRecord::CabalWanderers,
                    &GeneralRecord::CabalAttackers);
    }
    if (key == 'J') {
      AskGroupCount(ed, "Input number of Group III fighters (attackers): ", &GeneralRecord::CabalAttackers,
                    &GeneralRecord::CabalWanderers);
    }
    // Reached after any key that does not quit, which is how ? gets its list without a branch of
    // its own.
    ShowCabalInfo(ed);
  }
}

}  // namespace

void CabalEditor(Editor& ed) {
  bool list = true;
  while (true) {
    // Worked out again on each pass, because CabalInfoEditor can change the counts and with them
    // the valid group numbers and types.
    Groups groups = GroupsOf(ed, ed.data.GetGeneral());
    if (list) ShowGroups(ed, groups);
    list = false;
    Say(ed, "Input Group Number, or [C] for Cabal specific info (? = list)");
    Say(ed);
    const std::string answer = InputLine(ed.session, "[ENTER] - Exit Cabal Editor: ").text;
    if (answer.empty()) return;
    if (answer[0] == '?') {
      list = true;
      continue;
    }
    if (CommandKey(answer) == 'C') {
      CabalInfoEditor(ed);
      continue;
    }
    const long long g = AnswerValue(answer);
    // The range is checked on the wide value, before the cast to int below could cut a huge number
    // down to a valid one.
    if (g < 1 || g > groups.count) {
      Say(ed, "Invalid group number. Must be 1 -" + NumberText(groups.count) + "!");
      continue;
    }
    EditGroup(ed, groups, static_cast<int>(g));
  }
}

}  // namespace starlane
