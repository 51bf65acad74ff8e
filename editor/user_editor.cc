// The user editor: a player's every field, a new player in a free slot and
// the deletion of a player.
#include <limits>
#include <string>

#include "editor/editor.h"
#include "gamedb/name_index.h"
#include "gamedb/names.h"
#include "gamedb/players.h"
#include "gamedb/session_lock.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

constexpr int kMaxTurns = 255;
constexpr int kMaxFighters = 25000;
constexpr int kMaxCargo = 50;
constexpr long long kMaxCredits = 320000000;
constexpr long long kMaxBank = 2000000;
constexpr int kMaxMines = 20;
constexpr int kMaxProbes = 30;
constexpr int kNewCloak = -15;  // a bought cloaking device
constexpr long long kLowestCode = std::numeric_limits<std::int16_t>::min();
constexpr std::size_t kShortestName = 2;
constexpr std::size_t kLongestName = 32;
constexpr const char* kCargoRefusal = "Total Cargo amount is greater than the number of Holds!";
constexpr const char* kFullCommandPrompt = "User Editor Command (A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,!,?=List)? ";

// The argument is today minus the stored day, so 2 means two days back and -1 means tomorrow.
// NumberText puts a space before a number that is not negative, which is why the texts joined to
// it here and below end without one.
std::string DaysAgoText(int ago) {
  if (ago == 0) return " today";
  if (ago > 0) return NumberText(ago) + " days ago";
  return " Will be allowed on in" + NumberText(-ago) + " days";
}

// The special codes are tried before the number is taken for a player, and GetPlayer is called
// just for numbers the map counts as players. A stale or odd code is shown as a number instead of
// being looked up.
std::string KilledByText(const Editor& ed, int code) {
  switch (code) {
    case 0: return "[No one]";
    case kActivePlayer: return "[an active player]";
    case kSectorMine: return "[A sector mine]";
    case kToBeInitialized: return "[To be initialized]";
    case kDeletedPlayer: return "[A person who has been deleted]";
    case kCabal: return "[Cabal]";
    default: break;
  }
  if (ed.Map().IsPlayer(code)) return ed.data.GetPlayer(code).TrimmedName() + " (#" + NumberText(code) + ")";
  return "Unknown value:" + NumberText(code);
}

void ShowPlayer(Editor& ed, int p) {
  const PlayerRecord r = ed.data.GetPlayer(p);
  Say(ed);
  Say(ed, "User:" + NumberText(p));
  if (!r.InUse()) {
    Say(ed, "[A] Name: ");
    Say(ed, "[Player record not used]");
    return;
  }
  const std::string whole = WholePlayerName(ed.files, ed.data, p);
  std::string name = "[A] Name: " + whole;
  if (ed.config.UsesAliases()) name += "  (" + RealNameOf(ed.files, whole).value_or("") + ")";
  Say(ed, name);
  Say(ed, "[B] Last day on:" + DaysAgoText(ed.Today() - r.LastDayOn));
  Say(ed, "[C] Killed by: " + KilledByText(ed, r.KilledBy));
  Say(ed, "[D] Turns left:" + NumberText(r.TurnsLeft));
  Say(ed, "[E] Location: sector" + NumberText(r.Sector));
  Say(ed, "[F] Fighters:" + NumberText(r.Fighters));
  Say(ed, "[G] Total cargo holds: " + NumberText(r.Holds));
  Say(ed, "[H] Ore:" + NumberText(r.Ore) + "   [I] Org:" + NumberText(r.Organics) +
              "   [J] Eqp:" + NumberText(r.Equipment));
  Say(ed, "[K] Trading Credits: " + NumberText(r.Credits));
  Say(ed, "[L] Last sector in:" + NumberText(r.LastSector));
  if (r.Team > 0) {
    Say(ed, "[M] Belongs to a Team: Yes");
    Say(ed, "[N] Team [" + NumberText(r.Team) + "]");
  } else {
    Say(ed, std::string("[M] Belongs to a Team: ") + (r.Team == 0 ? "NO" : "UNKNOWN"));
  }
  Say(ed, std::string("[O] Cloaked: ") + (r.CloakDays != 0 ? "YES" : "NO"));
  Say(ed, "[P] Day Player quit team:" + NumberText(r.DayQuitTeam));
  Say(ed, "[Q] Banking credits:" + NumberText(r.BankCredits));
  Say(ed, "[R] Sector Mines:" + NumberText(r.Mines));
  Say(ed, "[S] Sector Probes:" + NumberText(r.Probes));
  Say(ed, std::string("[T] ANSI Graphics: ") + (r.Ansi == 1 ? "ON" : "OFF"));
  Say(ed, "[!] Delete player");
  Say(ed, "[ENTER] - Edit another player/return to main menu");
}

// A range-tested question for one field of player p.
template <class Field>
void AskPlayerField(Editor& ed, int p, const char* prompt, long long low, long long high, Field PlayerRecord::*field) {
  // StoreField is given one field and the answer, not a whole record, so a change made to another
  // field while the question was open survives. ENTER yields no value and leaves the field alone,
  // even when it already lies outside the range.
  if (const auto value = AskInRange(ed, prompt, low, high)) StoreField(ed, &GameData::UpdatePlayer, p, field, *value);
}

// A day field asked as days ago.
void AskPlayerDay(Editor& ed, int p, const char* intro, const char* prompt, std::int16_t PlayerRecord::*field) {
  Say(ed, intro);
  // AskDaysAgo hands back the day itself, not the number typed: 2 is stored as today - 2, and -1
  // as today + 1.
  if (const auto day = AskDaysAgo(ed, prompt)) StoreField(ed, &GameData::UpdatePlayer, p, field, *day);
}

void AskKiller(Editor& ed, int p) {
  Say(ed, "Who Killed player? (-101=active player, -100=mine, -99=dead user, -1=Cabal)");
  const int last = ed.Map().lastPlayerRecord;
  // Kept wide until the range has been tested; the cast to 16 bits comes last, in the update.
  long long killer = 0;
  while (true) {
    const std::string answer = AskText(ed, "Enter search string or player number: ");
    if (answer.empty()) return;
    // A leading minus marks a code and bypasses the search, so -100 is taken as the sector mine
    // and not as a search string.
    if (answer[0] == '-') {
      killer = AnswerValue(answer);
      // For example, -40000 is below -32768, so the range is shown and the question comes again,
      // while -99 leaves the loop and is stored.
      if (killer >= kLowestCode) break;
      Say(ed, RangeMessage(kLowestCode, -1));
      continue;
    }
    // This must come before FindRecord, whose 0 means that nobody was found. Without the test a
    // typed 0 could not be told from a failed search, and the killer could not be cleared.
    if (ParseWholeNumber(answer) == 0) break;  // alive again
    killer = FindRecord(ed, answer, SearchForm::kRecords, 1, last);
    if (killer == 0) return;  // nobody found: the old value stays
    break;
  }
  ed.data.UpdatePlayer(p, [&](PlayerRecord& r) {
    // A living ship that gets a killer is destroyed.
    if (r.KilledBy == 0 && killer != 0) r.Sector = 0;
    r.KilledBy = static_cast<std::int16_t>(killer);
  });
}

void AskHolds(Editor& ed, int p) {
  while (true) {
    const auto holds = AskNumber(ed, "Number of Cargo Holds? ");
    if (!holds) return;
    // Read again for each answer, so the limit follows a change of the game's settings made while
    // the question is open.
    const int maxHolds = ed.data.GetGeneral().MaxHolds;
    if (*holds < 0 || *holds > maxHolds) {
      Say(ed, "Valid Numbers are 0 to" + NumberText(maxHolds));
      continue;
    }
    bool fits = false;
    ed.data.UpdatePlayer(p, [&](PlayerRecord& r) {
      // The cargo is summed from the record being updated, not from the one shown earlier. With 10
      // ore, 12 organics and 8 equipment the sum is 30: 29 holds are refused and 30 are taken. A
      // refusal leaves the record's fields unchanged and asks again.
      fits = *holds >= r.Ore + r.Organics + r.Equipment;
      if (fits) r.Holds = static_cast<std::int16_t>(*holds);
    });
    if (fits) return;
    Say(ed, kCargoRefusal);
  }
}

// The cargo after `field` is set to `amount`.
long long CargoWith(const PlayerRecord& r, std::int16_t PlayerRecord::*field, long long amount) {
  // The field's present amount is taken out before the new one goes in. With 10 ore, 12 organics
  // and 5 equipment, setting equipment to 9 gives 27 - 5 + 9 = 31. The result is wide because
  // AskCargo also calls this with amounts it has not yet found to be in range.
  return r.Ore + r.Organics + r.Equipment - r.*field + amount;
}

void AskCargo(Editor& ed, int p, const char* prompt, std::int16_t PlayerRecord::*field) {
  while (true) {
    const auto amount = AskNumber(ed, prompt);
    if (!amount) return;
    // An amount outside 0 to 50 is never stored. When it would also overfill the holds, both
    // messages appear, the cargo one first; a negative amount lowers the total, so it mostly gets
    // the range alone.
    if (*amount < 0 || *amount > kMaxCargo) {
      const PlayerRecord now = ed.data.GetPlayer(p);
      if (CargoWith(now, field, *amount) > now.Holds) Say(ed, kCargoRefusal);
      Say(ed, "Valid Numbers are 0 to" + NumberText(kMaxCargo));
      continue;
    }
    bool fits = false;
    ed.data.UpdatePlayer(p, [&](PlayerRecord& r) {
      // Tested inside the update, so that holds or other cargo changed on another node in the
      // meantime count. With 30 holds and 22 units of other cargo, 8 fits and 9 does not.
      fits = CargoWith(r, field, *amount) <= r.Holds;
      if (fits) r.*field = static_cast<std::int16_t>(*amount);
    });
    if (fits) return;
    Say(ed, kCargoRefusal);
  }
}

void ToggleCloak(Editor& ed, int p) {
  // Whatever non-zero count is left goes to 0, and 0 becomes a new device. The message is taken
  // from the record UpdatePlayer returns, so it tells what was stored.
  const PlayerRecord after =
      ed.data.UpdatePlayer(p, [](PlayerRecord& r) { r.CloakDays = r.CloakDays == 0 ? kNewCloak : 0; });
  Say(ed, after.CloakDays != 0 ? "User Cloaked: YES" : "User Cloaked: NO");
}

void ToggleAnsi(Editor& ed, int p) {
  // A value other than 1 counts as off, as in ShowPlayer, so the first toggle turns it on.
  ed.data.UpdatePlayer(p, [](PlayerRecord& r) { r.Ansi = r.Ansi == 1 ? 0 : 1; });
}

// N: the player joins a team, leaving the old one first, so that every
// team's member count stays the number of players carrying it.
void AskTeam(Editor& ed, int p) {
  while (true) {
    const auto team = AskNumber(ed, "Team Number for this user? ");
    // The player's own team is kept; no team (0) is not a team to join.
    if (!team || (*team != 0 && *team == ed.data.GetPlayer(p).Team)) return;
    const int count = TeamCount(ed.files);
    if (*team < 1 || *team > count) {
      Say(ed, "*** Valid Team Numbers are 1 to" + NumberText(count) + " ***");
      continue;
    }
    const int t = static_cast<int>(*team);
    const TeamRecord record = GetTeam(ed.files, t);
    JoinResult result = record.Captain == 0                 ? JoinResult::kInactive
                        : record.Members >= kMaxTeamMembers ? JoinResult::kFull
                                                            : JoinResult::kJoined;
    if (result == JoinResult::kJoined) {
      LeaveTeam(ed.files, ed.data, p, std::nullopt);
      result = JoinTeam(ed.files, ed.data, p, t, JoinRules{});
    }
    switch (result) {
      case JoinResult::kJoined: return;
      case JoinResult::kFull: Say(ed, "*** This Team has the maximum amount of members ***"); break;
      case JoinResult::kInactive: Say(ed, "*** This Team is INACTIVE ***"); break;
      default: Say(ed, "*** Valid Team Numbers are 1 to" + NumberText(count) + " ***"); break;
    }
  }
}

// M: a member leaves the team; anyone else is asked for one.
void SwitchTeam(Editor& ed, int p) {
  // Tests for non-zero, so a negative team number, shown as UNKNOWN, is also cleared through
  // LeaveTeam and does not lead to the question.
  if (ed.data.GetPlayer(p).Team != 0) {
    LeaveTeam(ed.files, ed.data, p, std::nullopt);
    Say(ed, "Team User: NO");
    return;
  }
  Say(ed, "Team User: YES");
  AskTeam(ed, p);
}

// The name of a player as the sysop gives it: the alias and the BBS name
// with aliases on, or the name alone.
struct GivenName {
  std::string name;
  std::string bbsName;
};

// A slot in use other than `self` whose name is `name` (compared as the
// log-on finds ships), or 0.
int OtherPlayerNamed(const Editor& ed, const std::string& name, int self) {
  for (const int q : PlayersNamedLike(ed.files, ed.data, name)) {
    if (q != self && WholePlayerName(ed.files, ed.data, q) == name) return q;
  }
  return 0;
}

// Asked again while another player has the name: the log-on would find
// only one of the two ships.
std::optional<GivenName> AskPlayerName(Editor& ed, int p) {
  const bool aliases = ed.config.UsesAliases();
  std::optional<std::string> name;
  while (true) {
    name = AskName(ed, aliases ? "Alias Name? " : "New Name? ", kShortestName, kLongestName,
                   "The name is limited to 32 characters.");
    if (!name) return std::nullopt;
    const int other = OtherPlayerNamed(ed, *name, p);
    if (other == 0) break;
    Say(ed, "That name is already used by player" + NumberText(other) + ".");
  }
  GivenName given{*name, *name};
  if (aliases) {
    const auto real = AskName(ed, "Real Name? ", kShortestName, kLongestName, "The name is limited to 32 characters.");
    if (real) given.bbsName = *real;
  }
  return given;
}

// After the name is written: another node gave it to a ship meanwhile.
bool NameTakenMeanwhile(Editor& ed, const std::string& name, int p) {
  if (OtherPlayerNamed(ed, name, p) == 0) return false;
  Say(ed, "That name was just taken by another player; nothing was changed.");
  return true;
}

// With aliases, the BBS name maps to the new alias, and an old alias that
// is gone maps to nothing.
void RecordAlias(Editor& ed, const GivenName& given, const std::string& oldName) {
  if (!ed.config.UsesAliases()) return;
  // An empty oldName means that no alias has gone, as for a new player.
  if (!oldName.empty()) RemoveNameByAlias(ed.files, oldName);
  // Earlier entries of this BBS name go before the new one is added; otherwise it would map to two
  // aliases. Renaming Ace to Star Blazer removes the Ace entry and leaves Ann Trader mapped to
  // Star Blazer alone.
  RemoveNamesByRealName(ed.files, given.bbsName);
  AddName(ed.files, given.bbsName, given.name);
}

void Rename(Editor& ed, int p) {
  const auto given = AskPlayerName(ed, p);
  if (!given) return;
  bool renamed = false;
  PlayerRecord before;
  const std::string wholeBefore = WholePlayerName(ed.files, ed.data, p);
  ChangePlayerNamed(ed.files, ed.data, p, given->name, [&](PlayerRecord& r) {
    if (!r.InUse()) return false;
    before = r;
    renamed = true;
    return true;
  });
  if (!renamed) return;
  // Written first, then looked for: of two nodes naming two ships at once,
  // at least one sees the other.
  if (NameTakenMeanwhile(ed, given->name, p)) {
    ChangePlayerNamed(ed.files, ed.data, p, wholeBefore,
                      [&](PlayerRecord& r) { return r.InUse() && r.TrimmedName() == given->name; });
    return;
  }
  const std::string oldName = before.TrimmedName();
  RecordAlias(ed, *given, oldName == given->name ? "" : oldName);
}

// A fresh ship in free slot p, claimed with its name in one locked update,
// so that a new player on another node cannot take the slot as well.
void CreatePlayer(Editor& ed, int p) {
  std::optional<GivenName> given;
  while (!given) given = AskPlayerName(ed, p);
  const GeneralRecord g = ed.data.GetGeneral();
  const int today = ed.Today();
  // A new player of the game takes the slot's session before claiming it.
  const auto session = PlayerSessionLock::TryLock(ed.files, p);
  bool created = false;
  if (session) {
    ChangePlayerNamed(ed.files, ed.data, p, given->name, [&](PlayerRecord& r) {
      if (r.InUse()) return false;
      GiveFreshShip(r, g, today);
      // Nothing of the slot's old occupant stays with the new player.
      r.LocalPassword.clear();
      r.BankCredits = 0;
      r.OnLine = 0;
      r.Team = 0;
      created = true;
      return true;
    });
  }
  if (!created) {
    Say(ed, "That slot has just been taken by a new player.");
    return;
  }
  if (NameTakenMeanwhile(ed, given->name, p)) {
    ChangePlayerNamed(ed.files, ed.data, p, "", [&](PlayerRecord& r) {
      if (r.TrimmedName() != given->name) return false;
      r.Name.clear();
      r.NameLength = 0;
      return false;
    });
    return;
  }
  RecordAlias(ed, *given, "");
}

// True when the player was deleted.
bool AskDelete(Editor& ed, int p) {
  const std::string name = ed.data.GetPlayer(p).TrimmedName();
  if (CommandKey(InputLine(ed.session, "Delete " + name + " (Y/[N])? ").text) != 'Y') return false;
  // Held through the deletion, so that no visit of the player begins meanwhile.
  const auto session = PlayerSessionLock::TryLock(ed.files, p);
  if (!session) {
    Say(ed, name + " is playing now and cannot be deleted.");
    return false;
  }
  Say(ed, "Deleting " + name + "...");
  DeletePlayer(ed.files, ed.config, ed.data, p);
  return true;
}

// One command on player p; false when the player is gone (deleted).
bool RunUserCommand(Editor& ed, int p, char key) {
  const int sectors = ed.Map().SectorCount();
  switch (key) {
    case 'A': Rename(ed, p); break;
    case 'B':
      AskPlayerDay(ed, p, "Day user last played.  0=today, 1=yesterday, -1=tomorrow", "Number of days? ",
                   &PlayerRecord::LastDayOn);
      break;
    case 'C': AskKiller(ed, p); break;
    case 'D': AskPlayerField(ed, p, "Number of Turns left? ", 0, kMaxTurns, &PlayerRecord::TurnsLeft); break;
    case 'E': AskPlayerField(ed, p, "Sector Location? ", 1, sectors, &PlayerRecord::Sector); break;
    case 'F': AskPlayerField(ed, p, "Number of Fighters? ", 0, kMaxFighters, &PlayerRecord::Fighters); break;
    case 'G': AskHolds(ed, p); break;
    case 'H': AskCargo(ed, p, "Amount of Ore? ", &PlayerRecord::Ore); break;
    case 'I': AskCargo(ed, p, "Amount of Organics? ", &PlayerRecord::Organics); break;
    case 'J': AskCargo(ed, p, "Amount of Equipment? ", &PlayerRecord::Equipment); break;
    case 'K': AskPlayerField(ed, p, "Number of Credits? ", 0, kMaxCredits, &PlayerRecord::Credits); break;
    case 'L': AskPlayerField(ed, p, "Last Sector player was in? ", 1, sectors, &PlayerRecord::LastSector); break;
    case 'M': SwitchTeam(ed, p); break;
    case 'N': AskTeam(ed, p); break;
    case 'O': ToggleCloak(ed, p); break;
    case 'P':
      AskPlayerDay(ed, p, "Day Player quit Team.  0=Today, 1=Yesterday, -1=Tomorrow", "Number of Days? ",
                   &PlayerRecord::DayQuitTeam);
      break;
    case 'Q':
      if (const auto bank = AskInRange(ed, "Number of Banking Credits? ", 0, kMaxBank,
                                       "*** Must be at least 0 and no more than 2,000,000 ***")) {
        StoreField(ed, &GameData::UpdatePlayer, p, &PlayerRecord::BankCredits, *bank);
      }
      break;
    case 'R': AskPlayerField(ed, p, "Number of Sectors Mines? ", 0, kMaxMines, &PlayerRecord::Mines); break;
    case 'S': AskPlayerField(ed, p, "Number of Probes? ", 0, kMaxProbes, &PlayerRecord::Probes); break;
    case 'T': ToggleAnsi(ed, p); break;
    case '!': return !AskDelete(ed, p);
    default: break;
  }
  return true;
}

void EditPlayer(Editor& ed, int p) {
  ShowPlayer(ed, p);
  while (true) {
    const bool inUse = ed.data.GetPlayer(p).InUse();
    const std::string answer = InputLine(ed.session, inUse ? kFullCommandPrompt : "User Editor Command (A)? ").text;
    if (answer.empty()) return;
    const char key = CommandKey(answer);
    if (!inUse) {
      if (key == 'A') CreatePlayer(ed, p);
    } else if (!RunUserCommand(ed, p, key)) {
      return;
    }
    ShowPlayer(ed, p);
  }
}

}  // namespace

void UserEditor(Editor& ed) {
  const int last = ed.Map().lastPlayerRecord;
  while (true) {
    Say(ed, "Input user NUMBER or NAME or search string or ? for Help!");
    const std::string answer = AskText(ed, "[ENTER] - Exit User Editor: ");
    if (answer.empty()) return;
    // Must precede FindRecord, which would take the question mark for a search string.
    if (answer == "?") {
      Say(ed, "Enter a user number or a search string.");
      Say(ed, "Note that upper case is DIFFERENT than lower case in the search string.");
      Say(ed, "Press ENTER to exit the user editor.");
      continue;
    }
    const int p = FindRecord(ed, answer, SearchForm::kRecords, 1, last);
    if (p == 0) return;
    EditPlayer(ed, p);
  }
}

}  // namespace starlane
