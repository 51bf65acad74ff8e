// The general-information editor: the game-wide settings of the general
// record and the editor password.
#include <limits>
#include <string>

#include "editor/editor.h"
#include "editor/password.h"
#include "gamedb/secrets.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

// Shows the general record's settings as a lettered menu and changes one of them per command.
// GeneralEditor loops over showing, asking and RunGeneralCommand, which looks the letter up in two
// tables: kSettings for numbers, handled by AskSetting, and kToggles for switches, handled by
// Flip. The password and the maintenance day have functions of their own. Each change is stored at
// once through a locked update, and the next round reads the record again, so the menu shows what
// is stored rather than what was typed.
constexpr long long kFieldMax = std::numeric_limits<std::int16_t>::max();
constexpr std::size_t kLeftColumn = 40;
constexpr std::size_t kShortestPassword = 2;
constexpr std::size_t kLongestPassword = 40;

// How a setting refuses an answer outside its range; the field stays as it is.
enum class Refusal {
  kWarning,  // an empty line and the warning
  kMessage,  // the message alone
  kEcho,     // the answer shown once more
  kSilent,
};

// One number question as a table row. low and high are both accepted values and must lie within
// the 16-bit field, since StoreIn throws beyond it. message may be null only for kEcho and
// kSilent, because AskSetting passes it to Say for the other two.
struct Setting {
  char key;
  const char* prompt;
  long long low;
  long long high;
  Refusal refusal;
  const char* message;
  std::int16_t GeneralRecord::*field;
};

// A high of kFieldMax marks a question without a limit of its own; AskSetting then answers a
// larger number with the range instead of the row's refusal. Letters must stay unique across this
// table, kToggles and the A and G commands, as the first match wins.
const Setting kSettings[] = {
    {'B', "Turns per day? ", 1, 32000, Refusal::kWarning, "*** Warning ***  Must be > 0 and less than 32000",
     &GeneralRecord::TurnsPerDay},
    {'C', "Number of fighters? ", 0, 25000, Refusal::kWarning, "*** Warning ***  Must be > 0 and less than 25000",
     &GeneralRecord::InitialFighters},
    {'D', "Number of credits? ", 0, 32000, Refusal::kWarning, "*** Warning ***  Must be > 0 and less than 32000",
     &GeneralRecord::InitialCredits},
    {'E', "Number of holds? ", 0, 50, Refusal::kWarning, "*** Warning ***  Must be > 0 and less than 51",
     &GeneralRecord::InitialHolds},
    {'F', "Days until deleted? ", 1, kFieldMax, Refusal::kWarning, "*** Warning ***  Must be > 0",
     &GeneralRecord::MaxInactiveDays},
    {'H', "Cabal regeneration? ", 0, kFieldMax, Refusal::kMessage, "Must be positive!",
     &GeneralRecord::CabalRegeneration},
    {'J', "Days until SL sysop messages (Galactic News) deleted? ", 0, kFieldMax, Refusal::kEcho, nullptr,
     &GeneralRecord::NewsKeepDays},
    {'K', "Maximum amount of Holds allowed? ", 0, kFieldMax, Refusal::kEcho, nullptr, &GeneralRecord::MaxHolds},
    {'L', "Maximum allowed Planet production of Ore? ", 0, kFieldMax, Refusal::kEcho, nullptr,
     &GeneralRecord::MaxPlanetOre},
    {'M', "Maximum allowed Planet production of Org? ", 0, kFieldMax, Refusal::kEcho, nullptr,
     &GeneralRecord::MaxPlanetOrganics},
    {'N', "Maximum allowed Planet production of Eqp? ", 0, kFieldMax, Refusal::kEcho, nullptr,
     &GeneralRecord::MaxPlanetEquipment},
    {'O', "Cabal Strength Level: 1-easiest -to- 10-hardest? ", 1, 10, Refusal::kSilent, nullptr,
     &GeneralRecord::CabalStrength},
    {'P', "Todays fighter price 90 - 110? ", 90, 110, Refusal::kSilent, nullptr, &GeneralRecord::FighterPrice},
};

// A switch of the general record: `set` becomes 0, anything else `set`.
struct Toggle {
  char key;
  std::int16_t GeneralRecord::*field;
  // The stored "on" value differs between switches, 1 for one and -1 for the others, and the menu
  // compares with exactly that value.
  std::int16_t set;
  const char* shownWhenSet;
  const char* shownWhenCleared;
};

const Toggle kToggles[] = {
    {'I', &GeneralRecord::SysopMessagesOff, 1, "Messages to SysOp: Off", "Messages to SysOp: On"},
    {'Q', &GeneralRecord::SalesAllowed, -1, "Sales On", "Sales Off"},
    {'R', &GeneralRecord::LocalPasswordRequired, -1, "Local Password ON", "Local Password OFF"},
};

std::string TwoColumns(std::string left, const std::string& right) {
  // "[B] Turns per day: 50" has 21 characters and gets 19 blanks. A left part of 40 or more is not
  // cut; the right part then follows it directly.
  if (left.size() < kLeftColumn) left.resize(kLeftColumn, ' ');
  return left + right;
}

std::string MaintenanceDayText(int ago) {
  // The leading blank matches the sign blank that NumberText puts before a positive number, so the
  // words line up after the colon.
  if (ago == 0) return " Today";
  if (ago == 1) return " Yesterday";
  // A day set in the future gives a negative count and ends up here too, since only 0 and 1 have
  // words.
  return NumberText(ago) + " days ago";
}

void ShowSettings(Editor& ed) {
  // The fresh copy also goes into ed.general, which Today needs further down for its start year.
  const GeneralRecord g = ed.general = ed.data.GetGeneral();
  const RecordMap& map = ed.Map();
  Say(ed);
  Say(ed, "    Maximum number of players:" + NumberText(g.LastPlayerRecord - 1));
  Say(ed, "    Number of sectors:" + NumberText(map.SectorCount()));
  Say(ed, "    Number of ports:" + NumberText(map.PortCount()));
  Say(ed);
  Say(ed, "[A] Change editor password              [K] Maximum # of holds:" + NumberText(g.MaxHolds));
  Say(ed, TwoColumns("[B] Turns per day:" + NumberText(g.TurnsPerDay),
                     "[L] Max Planet production of Ore:" + NumberText(g.MaxPlanetOre)));
  Say(ed, TwoColumns("[C] Initial fighters:" + NumberText(g.InitialFighters),
                     "[M] Max Planet production of Org:" + NumberText(g.MaxPlanetOrganics)));
  Say(ed, TwoColumns("[D] Initial credits:" + NumberText(g.InitialCredits),
                     "[N] Max Planet production of Eqp:" + NumberText(g.MaxPlanetEquipment)));
  Say(ed, TwoColumns("[E] Initial cargo holds:" + NumberText(g.InitialHolds),
                     "[O] Cabal Strength Level:" + NumberText(g.CabalStrength)));
  Say(ed, TwoColumns("[F] Max days of inactivity:" + NumberText(g.MaxInactiveDays),
                     "[P] Fighter Price Today:" + NumberText(g.FighterPrice)));
  // The difference is in days: with today 400 and a last run on 399 it is 1, shown as Yesterday.
  // For sales only -1 counts as YES, the same value that Flip stores.
  Say(ed, TwoColumns("[G] Last day maintence run:" + MaintenanceDayText(ed.Today() - g.LastMaintenanceDay),
                     std::string("[Q] Allow Sales? ") + (g.SalesAllowed == -1 ? "YES" : "NO")));
  Say(ed, TwoColumns("[H] Cabal regeneration:" + NumberText(g.CabalRegeneration) + " ftrs/day",
                     std::string("[R] Local PW required? ") + (g.LocalPasswordRequired == -1 ? "YES" : "NO")));
  Say(ed, std::string("[I] Messages to SL sysop: ") + (g.SysopMessagesOff == 1 ? "Off" : "On"));
  Say(ed, "[J] Days until messages to SL sysop are deleted: " + NumberText(g.NewsKeepDays));
}

// ENTER keeps the field. For C, 30000 is above 25000 and gets the warning; for F, 0 gets the
// warning but 40000 gets the range, being beyond the field; for K, -5 is just shown again. A
// refused answer is not asked again here: control goes back to the menu.
void AskSetting(Editor& ed, const Setting& setting) {
  const std::string answer = InputLine(ed.session, setting.prompt).text;
  if (answer.empty()) return;
  const long long value = AnswerValue(answer);
  if (value >= setting.low && value <= setting.high) {
    StoreGeneralField(ed, setting.field, value);
    return;
  }
  // An unbounded question refuses a value beyond the field with the range.
  if (setting.high == kFieldMax && value > kFieldMax) {
    Say(ed, RangeMessage(setting.low, setting.high));
    return;
  }
  switch (setting.refusal) {
    case Refusal::kWarning:
      Say(ed);
      Say(ed, setting.message);
      break;
    case Refusal::kMessage: Say(ed, setting.message); break;
    case Refusal::kEcho: Say(ed, answer); break;
    case Refusal::kSilent: break;
  }
}

void Flip(Editor& ed, const Toggle& toggle) {
  // The new value is worked out from the record inside the locked update, not from the copy the
  // menu showed, so a change made meanwhile is not undone. A value that is neither 0 nor set
  // becomes set.
  const GeneralRecord g = ed.data.UpdateGeneral(
      [&](GeneralRecord& r) { r.*toggle.field = r.*toggle.field == toggle.set ? 0 : toggle.set; });
  // The text follows the record that UpdateGeneral returned, so it reports the state after the
  // flip.
  Say(ed, g.*toggle.field == toggle.set ? toggle.shownWhenSet : toggle.shownWhenCleared);
}

void AskMaintenanceDay(Editor& ed) {
  Say(ed, "Last day maintenance run. 0=Today, 1=Yesterday, -1=Tomorrow");
  // On day 400 an answer of 1 stores 399 and -1 stores 401. ENTER gives nullopt and leaves the day
  // alone.
  if (const auto day = AskDaysAgo(ed, "Number of Days? ")) {
    StoreGeneralField(ed, &GeneralRecord::LastMaintenanceDay, *day);
  }
}

void ChangePassword(Editor& ed) {
  Say(ed);
  // The current password is required before a new one is asked for; a wrong one costs a two-second
  // pause and leads back to the menu without a second try.
  if (!CheckEditorPassword(ed, AskPassword(ed, "Please enter the current editor password: "))) {
    Pause(ed.session, 2);
    Say(ed, "Invalid.");
    return;
  }
  Say(ed, "Noting that UPPER case is different than lower case, what is the new password?  ? ");
  while (true) {
    const std::string password = AskPassword(ed, "Password? ");
    // ENTER gives up and leaves the old password in force.
    if (password.empty()) return;
    // Both ends count: 2 and 40 characters are accepted, while 1 and 41 show the message and ask
    // again.
    if (password.size() >= kShortestPassword && password.size() <= kLongestPassword) {
      // A new password that already matches the current one is not stored again.
      if (!CheckEditorPassword(ed, password)) StoreEditorPassword(ed, password);
      return;
    }
    Say(ed, "You are limited to 40 character.");
  }
}

void RunGeneralCommand(Editor& ed, const std::string& answer) {
  const char key = CommandKey(answer);
  for (const Setting& setting : kSettings) {
    if (setting.key == key) return AskSetting(ed, setting);
  }
  for (const Toggle& toggle : kToggles) {
    if (toggle.key == key) return Flip(ed, toggle);
  }
  if (key == 'A') return ChangePassword(ed);
  if (key == 'G') return AskMaintenanceDay(ed);
  // No table or command took the letter, so the answer is only shown back and the menu follows.
  Say(ed, answer);
}

}  // namespace

void GeneralEditor(Editor& ed) {
  while (true) {
    Say(ed, "[General Starlane Editor]");
    ShowSettings(ed);
    Say(ed);
    const std::string answer =
        InputLine(ed.session, "General Edit Command (A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R) [ENTER] quits? ").text;
    // ENTER is the one way out of the loop. It also means that RunGeneralCommand never gets an
    // empty answer.
    if (answer.empty()) return;
    RunGeneralCommand(ed, answer);
  }
}

}  // namespace starlane
