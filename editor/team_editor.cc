// The team editor: the records of SLTEAM.DAT. The team counts stay equal to
// the players carrying each team: freeing a team clears its members' team,
// and the captain named for a team is made one of its members.
#include <string>

#include "editor/editor.h"
#include "editor/password.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

constexpr std::size_t kLongestTeamName = 30;
constexpr std::size_t kLongestTeamPassword = 8;
constexpr int kEditorCaptain = 1;  // an active team without a captain yet

void ShowTeam(Editor& ed, int t) {
  const TeamRecord team = GetTeam(ed.files, t);
  Say(ed, "    Team [" + std::to_string(t) + "]");
  Say(ed, "[A] Team Name         " + TrimRight(team.TeamName));
  // The password itself is never shown.
  Say(ed, "[B] Team Password:    " + std::string(TrimRight(team.TeamPassword).empty() ? "" : "********"));
  Say(ed, "[C] Players on Team:  " + NumberText(team.Members));
  Say(ed, std::string("[D] Team Active?      ") + (team.Captain >= 1 ? "Yes" : "NO"));
  if (team.Captain > 1) {
    const std::string captain = ed.Map().IsPlayer(team.Captain) ? ed.data.GetPlayer(team.Captain).TrimmedName() : "";
    Say(ed, "[E] Team Captain:     " + captain + "   (" + std::to_string(team.Captain) + ")");
  }
  Say(ed, "[ENTER]  Edit another team/return to main menu");
}

void AskTeamName(Editor& ed, int t) {
  if (const auto name = AskName(ed, "New Name? ", 1, kLongestTeamName, "The name is limited to 30 characters")) {
    UpdateTeam(ed.files, t, [&](TeamRecord& r) { r.TeamName = *name; });
  }
}

void AskTeamPassword(Editor& ed, int t) {
  while (true) {
    // Like every answer of the team editor, upper-cased.
    const std::string password = AskPassword(ed, "New Team Password? ", true);
    if (password.empty()) return;
    if (password.size() <= kLongestTeamPassword) {
      UpdateTeam(ed.files, t, [&](TeamRecord& r) { r.TeamPassword = password; });
      return;
    }
    Say(ed, "The password is limited to 8 characters");
  }
}

// The players carrying team t, counted afresh.
int CountMembers(Editor& ed, int t) {
  int members = 0;
  for (int p = 2; p <= ed.Map().lastPlayerRecord; ++p) {
    const PlayerRecord r = ed.data.GetPlayer(p);
    if (r.InUse() && r.Team == t) ++members;
  }
  return members;
}

// C: the member count is the number of players carrying the team.
void RecountMembers(Editor& ed, int t) {
  const int members = CountMembers(ed, t);
  UpdateTeam(ed.files, t, [&](TeamRecord& r) { r.Members = static_cast<std::int16_t>(members); });
  Say(ed, "Players carrying this team:" + NumberText(members));
}

// E: the captain, who becomes a member of the team (leaving another first).
void AskCaptain(Editor& ed, int t) {
  const int last = ed.Map().lastPlayerRecord;
  while (true) {
    Say(ed, "Who is team captain?");
    const std::string answer = AskText(ed, "Enter a search string or user number: ");
    if (answer.empty()) return;
    const int p = FindRecord(ed, answer, SearchForm::kRecords, 1, last);
    if (!ed.Map().IsPlayer(p) || !ed.data.GetPlayer(p).InUse()) {
      Say(ed, "Valid User numbers are 2 to" + NumberText(last));
      continue;
    }
    if (ed.data.GetPlayer(p).Team != t) {
      if (GetTeam(ed.files, t).Members >= kMaxTeamMembers) {
        Say(ed, "*** This Team has the maximum amount of members ***");
        continue;
      }
      LeaveTeam(ed.files, ed.data, p, std::nullopt);
      if (JoinTeam(ed.files, ed.data, p, t, JoinRules{}) != JoinResult::kJoined) {
        Say(ed, "*** This Team has the maximum amount of members ***");
        continue;
      }
    }
    UpdateTeam(ed.files, t, [&](TeamRecord& r) { r.Captain = static_cast<std::int16_t>(p); });
    return;
  }
}

// D: an active team is freed, its members' team cleared; a free team is
// activated and its name, password, members and captain asked in turn.
void SwitchActive(Editor& ed, int t) {
  if (GetTeam(ed.files, t).Captain != 0) {
    // Each member leaves as from the game (the player and the count in one
    // change), so that a kill midway leaves the count right.
    for (int p = 2; p <= ed.Map().lastPlayerRecord; ++p) {
      if (ed.data.GetPlayer(p).Team == t) LeaveTeam(ed.files, ed.data, p, std::nullopt);
    }
    UpdateTeam(ed.files, t, [](TeamRecord& r) {
      r.TeamName.clear();
      r.TeamPassword.clear();
      r.Members = 0;
      r.Captain = 0;
    });
    Say(ed, "Team is now INACTIVE");
    return;
  }
  UpdateTeam(ed.files, t, [](TeamRecord& r) { r.Captain = kEditorCaptain; });
  Say(ed, "Team is now ACTIVE");
  AskTeamName(ed, t);
  AskTeamPassword(ed, t);
  RecountMembers(ed, t);
  AskCaptain(ed, t);
}

void EditTeam(Editor& ed, int t) {
  ShowTeam(ed, t);
  while (true) {
    const std::string answer = InputLine(ed.session, "Team Editor Command (A,B,C,D,E,?=list): ").text;
    switch (CommandKey(answer)) {
      case 0: return;
      case '?': ShowTeam(ed, t); break;
      case 'A': AskTeamName(ed, t); break;
      case 'B': AskTeamPassword(ed, t); break;
      case 'C': RecountMembers(ed, t); break;
      case 'D': SwitchActive(ed, t); break;
      case 'E': AskCaptain(ed, t); break;
      default: break;
    }
  }
}

}  // namespace

void TeamEditor(Editor& ed) {
  while (true) {
    const auto t = AskNumber(ed, "Enter Team number you wish to edit - [ENTER]=exit? ");
    if (!t) break;
    if (*t <= 0) continue;
    if (*t > TeamCount(ed.files)) {
      Say(ed, "Invalid Team Number!");
      continue;
    }
    EditTeam(ed, static_cast<int>(*t));
  }
}

}  // namespace starlane
