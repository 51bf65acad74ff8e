// T: the team menu. Creating, joining and leaving a team, giving credits or
// fighters to a team mate in the same sector, listing where the mates are,
// and reinforcing the sector's defence force.
//
// Every change that follows an answer is one locked update of fresh records
// with its limits checked again inside the lock: a transfer between two
// ships locks both.
#include <optional>
#include <string>
#include <vector>

#include "game/commands.h"
#include "game/dialogue.h"
#include "game/fight_rules.h"
#include "gamedb/news.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

constexpr int kPasswordWidth = 8;
constexpr int kTeamNameWidth = 30;
constexpr int kShortest = 3;  // passwords and team names
// The ANSI window: menu items from row 4, the member list from row 12 down
// to the last inner row, 38 columns wide.
constexpr std::size_t kFirstItemRow = 4;
constexpr int kListRow = 12;
constexpr int kLastInnerRow = 18;
constexpr std::size_t kInnerWidth = 38;

const char* const kNoTeam = "You don't belong to a Team!";
const char* const kAlreadyInTeam = "You already belong to a Team! ";
const char* const kNobodyHere = "There is no one else in this sector";

// A message line of the dialogue: with ANSI on, on row 22 below the window,
// row 23 cleared; a second line of the same message goes to row 23. The
// prompt on row 21 leaves both in sight.
void Say(Game& game, const std::string& text) {
  SendLine(game.session, game.Screen().Row23 + game.Screen().Row22 + text);
}
void SayBelow(Game& game, const std::string& text) { SendLine(game.session, game.Screen().Row23 + text); }

// A message followed by the ANSI screen's pause.
void Notice(Game& game, const std::string& text) {
  Say(game, text);
  PauseWithAnsi(game);
}

Answer Question(Game& game, const std::string& prompt, int width = 0) {
  return Ask(game, game.Screen().Row21 + prompt, width);
}

// An answer taken as typed: blanks and ";" are part of it.
std::string LiteralQuestion(Game& game, const std::string& prompt, int width, Echo echo = Echo::kNormal) {
  return InputLine(game.session, game.Screen().Row21 + prompt, {.longest = width, .noStacking = true, .echo = echo})
      .text;
}

// Blanks the inside of the ANSI window from `first` to `last` row. Like a
// window drawn, the blanking is no page of text for the paging prompt.
void ClearWindowRows(Game& game, int first, int last) {
  for (int row = first; row <= last; ++row) {
    game.session.flow.lineCount = 0;
    SendText(game.session, "\x1b[" + std::to_string(row) + ";2H" + std::string(kInnerWidth, ' '));
  }
  game.session.flow.lineCount = 0;
}

void ShowMenu(Game& game, bool member) {
  DoorSession& s = game.session;
  const bool ansi = game.AnsiOn();
  const std::string lead = ansi ? "\x1b[1C" : "";
  std::vector<std::string> items = {"1) Exit Team menu", "2) Create a Team", "3) Join a Team"};
  if (member) {
    items.insert(items.end(), {"4) Quit a Team", "5) Cash Transfer", "6) Fighter Transfer",
                               "7) Search for Team member(s)", "8) Xfer fighters to defense force."});
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    SendLine(s, (ansi ? "\x1b[" + std::to_string(kFirstItemRow + i) + ";1H" : "") + lead + items[i]);
  }
}

bool MayFormOrJoin(Game& game, const PlayerRecord& me, const char* other, const char* wait) {
  if (me.Team != 0) {
    Say(game, kAlreadyInTeam);
    SayBelow(game, other);
    PauseWithAnsi(game);
    return false;
  }
  if (me.DayQuitTeam >= game.today) {
    Notice(game, wait);
    return false;
  }
  return true;
}

// The password of a new team, or nothing when the player gave up.
std::optional<std::string> AskNewPassword(Game& game) {
  while (true) {
    SendLine(game.session,
             game.Screen().Row20 + "To form a Team you will need to input up to an 8 character Team Password");
    const std::string typed = LiteralQuestion(game, "Enter Password [ENTER]=quit? ", kPasswordWidth);
    if (typed.empty()) return std::nullopt;
    const std::string password = TrimRight(typed);
    if (password.size() < kShortest) {
      Notice(game, "Password MUST be more than 2 characters and no more than 8!");
      continue;
    }
    // The refusal of a shorter try goes once a password passes.
    if (game.AnsiOn()) SendText(game.session, game.Screen().Row22);
    const std::string confirm = Question(game, "[" + password + "]   Is this password correct ([Y]/N)? ").text;
    if (confirm.empty() || IsYes(confirm)) return password;
  }
}

// The name of a new team in the name case, or nothing for an empty answer.
std::optional<std::string> AskTeamName(Game& game) {
  while (true) {
    const std::string name =
        LiteralQuestion(game, "Please enter a name for your Team (30 chars. max)? ", kTeamNameWidth);
    if (name.empty()) return std::nullopt;
    // Blanks are part of the name and count towards its length.
    if (name.size() >= kShortest) return NameCase(name);
    Notice(game, "Team name MUST be less than 30 chars and more than 2!");
  }
}

void CreateCommand(Game& game) {
  const PlayerRecord me = game.data.GetPlayer(game.player);
  if (!MayFormOrJoin(game, me, "You must quit a team to form another Team.",
                     "You must wait 1 day before creating a Team")) {
    return;
  }
  const std::optional<std::string> password = AskNewPassword(game);
  if (!password) return;
  SayBelow(game, "REMEMBER YOUR TEAM PASSWORD!  -=> " + *password);
  const std::optional<std::string> name = AskTeamName(game);
  if (!name) return;

  // Another node (the sysop's editor) may have put the player in a team meanwhile.
  const int team = FormTeam(game.files, game.data, *name, *password, game.player);
  if (team == 0) return Notice(game, kAlreadyInTeam);
  AppendNews(game.files, game.data, game.playerName + " Created Team" + NumberText(team) + " the " + *name);
  Say(game, "Team number [" + NumberText(team) + "] the [" + *name + "] CREATED!");
}

void JoinCommand(Game& game) {
  while (true) {
    const PlayerRecord me = game.data.GetPlayer(game.player);
    if (!MayFormOrJoin(game, me, "You must quit one team to join another Team.",
                       "You must wait 1 day before joining a Team")) {
      return;
    }
    const Answer typed = Question(game, "What Team number do you wish to join (0=quit)? ");
    if (typed.text.size() > 2 || typed.number <= 0) return;
    const long long team = WholeAnswer(typed);
    const int teams = RecordFile::Exists(game.files, kTeamFile) ? TeamCount(game.files) : 0;
    if (team < 1 || team > teams) {
      Say(game, "Invalid Team number!");
      // The answer is then taken as a command of the menu.
      if (typed.text == "3") continue;
      if (typed.text.size() == 1 && typed.text[0] >= '4' && typed.text[0] <= '8') Notice(game, kNoTeam);
      return;
    }
    const TeamRecord record = GetTeam(game.files, static_cast<int>(team));
    if (record.Captain == 0) return Notice(game, "That Team is not active!");
    if (record.Members >= kMaxTeamMembers) return Notice(game, "The Team you picked has a maximum amount of members!");
    const std::string name = TrimRight(record.TeamName);
    Say(game, "Team #" + NumberText(team) + (name.empty() ? "" : " the " + name));
    const std::string password =
        LiteralQuestion(game, "Please enter Password to Join Team? ", kPasswordWidth, Echo::kMasked);
    switch (JoinTeam(game.files, game.data, game.player, static_cast<int>(team), JoinRules{password, game.today})) {
      case JoinResult::kJoined:
        AppendNews(game.files, game.data, game.playerName + " Joined Team" + NumberText(team));
        return Say(game, "Your Team info has been recorded!  Have fun!");
      case JoinResult::kWrongPassword: return Say(game, "Invalid Password entered!");
      case JoinResult::kFull: return Notice(game, "The Team you picked has a maximum amount of members!");
      case JoinResult::kInactive: return Notice(game, "That Team is not active!");
      case JoinResult::kNoSuchTeam: return Say(game, "Invalid Team number!");
      case JoinResult::kAlreadyMember: return Notice(game, kAlreadyInTeam);
      case JoinResult::kMustWait: return Notice(game, "You must wait 1 day before joining a Team");
    }
    return;
  }
}

void QuitTeamCommand(Game& game) {
  if (!IsYes(Question(game, "Are you sure you wish to quit your Team [N]? ").text)) return;
  LeaveTeam(game.files, game.data, game.player, game.today);
  Notice(game, "You have been removed from Team play");
}

// The first team mate in the player's sector that the player accepts, by
// "Transfer <what> to <name> (Y/[N])? "; 0 when none is accepted.
int ChooseMate(Game& game, const PlayerRecord& me, const std::string& what) {
  for (const Occupant& here : game.data.Occupants(me.Sector)) {
    const int p = here.record;
    if (p == game.player) continue;
    // Read again after the answer about the one before.
    const PlayerRecord mate = game.data.GetPlayer(p);
    if (!mate.InUse() || mate.Team != me.Team) continue;
    if (IsYes(Question(game, "Transfer " + what + " to " + TrimRight(mate.Name) + " (Y/[N])? ").text)) return p;
  }
  return 0;
}

// Whether `mate` may still receive from `me`: in use, alive, in the same
// team and sector.
bool StillBeside(const PlayerRecord& me, const PlayerRecord& mate) {
  return mate.InUse() && mate.KilledBy == 0 && mate.Sector != 0 && me.Team > 0 && mate.Team == me.Team &&
         mate.Sector == me.Sector;
}

// What a transfer moves: credits or fighters, with the texts of its dialogue.
struct Goods {
  const char* noun;       // in the questions: "Credits", "Fighters"
  const char* none;       // the giver has none
  const char* ownUnit;    // after the giver's amount
  const char* theirUnit;  // after the mate's amount
  const char* howMany;
  int width;            // digits of the answer
  const char* tooMany;  // more than the giver has
  const char* done;
  long long (*held)(const PlayerRecord&);
  // Why the mate cannot take `amount` more; empty when it can.
  std::string (*refusal)(const PlayerRecord& mate, long long amount);
  void (*add)(PlayerRecord&, long long amount);
};

const Goods kCredits = {
    "Credits",
    "You don't have any Credits.",
    " credits. ",
    " credits.",
    "How many Credits do you wish to Transfer? ",
    5,
    "You don't have that many Credits!",
    "Credits Transfered!",
    [](const PlayerRecord& p) -> long long { return p.Credits; },
    [](const PlayerRecord& mate, long long amount) {
      return FitsInt32(mate.Credits + amount) ? std::string() : TrimRight(mate.Name) + " can't hold that many Credits!";
    },
    [](PlayerRecord& p, long long amount) { p.Credits = static_cast<std::int32_t>(p.Credits + amount); },
};

const Goods kFighters = {
    "Fighters",
    "You don't have any Fighters.",
    " Fighters. ",
    " fighters.",
    "How many Fighters do you wish to Transfer? ",
    4,
    "You don't have that many Fighters.",
    "Fighters Transfered!",
    [](const PlayerRecord& p) -> long long { return p.Fighters; },
    [](const PlayerRecord& mate, long long amount) {
      return mate.Fighters + amount <= kMaxFighters ? std::string()
                                                    : std::string("Maximum amount of fighters per player is 25000");
    },
    [](PlayerRecord& p, long long amount) { p.Fighters = static_cast<std::int16_t>(p.Fighters + amount); },
};

// Gives credits or fighters to a mate in the sector. The amounts are checked
// when asked and again inside the one update of both ships, which also finds
// the mate still in use, alive, in the team and in the sector.
void TransferCommand(Game& game, const Goods& goods) {
  if (!IsYes(Question(game, std::string("Transfer ") + goods.noun + " to another Team member [N]? ").text)) return;
  const PlayerRecord me = game.data.GetPlayer(game.player);
  if (goods.held(me) < 1) return Notice(game, goods.none);
  const int mate = ChooseMate(game, me, goods.noun);
  if (mate == 0) return Notice(game, kNobodyHere);
  while (true) {
    const PlayerRecord now = game.data.GetPlayer(game.player);
    const PlayerRecord them = game.data.GetPlayer(mate);
    Say(game, "You have" + NumberText(goods.held(now)) + goods.ownUnit + TrimRight(them.Name) + " has" +
                  NumberText(goods.held(them)) + goods.theirUnit);
    const long long amount = WholeAnswer(Question(game, goods.howMany, goods.width));
    if (amount <= 0) return;
    std::string refused = amount > goods.held(now) ? goods.tooMany : goods.refusal(them, amount);
    if (refused.empty()) {
      bool gone = false;
      game.data.UpdateTogether(
          [&](PlayerRecord& giver, PlayerRecord& taker) {
            gone = !StillBeside(giver, taker);
            refused = gone ? kNobodyHere : amount > goods.held(giver) ? goods.tooMany : goods.refusal(taker, amount);
            if (!refused.empty()) return;
            goods.add(giver, -amount);
            goods.add(taker, amount);
          },
          PlayerRef(game.player), PlayerRef(mate));
      if (gone) return Notice(game, kNobodyHere);
    }
    if (refused.empty()) {
      BlankLines(game.session, 1);
      return Notice(game, goods.done);
    }
    Notice(game, refused);
  }
}

void SearchCommand(Game& game) {
  DoorSession& s = game.session;
  const bool ansi = game.AnsiOn();
  const std::string lead = ansi ? "\x1b[1C" : "";
  // With ANSI each line fills the window's width, so no earlier text shows through.
  auto line = [&](const std::string& text) { SendLine(s, lead + (ansi ? PadText(text, kInnerWidth) : text)); };
  if (ansi) {
    ClearWindowRows(game, kListRow, kLastInnerRow);
    SendText(s, "\x1b[" + std::to_string(kListRow) + ";1H");
  }
  line("Locating Other Team members.");
  BlankUnlessAnsi(game);
  line("Name                 Sector");
  line("==================== ======");
  const int team = game.data.GetPlayer(game.player).Team;
  bool found = false;
  const std::vector<PlayerRecord> players = game.data.GetPlayers();
  for (int p = 2; p <= game.data.Map().lastPlayerRecord; ++p) {
    if (p == game.player) continue;
    const PlayerRecord& mate = players[static_cast<std::size_t>(p)];
    if (!mate.InUse() || mate.Team != team) continue;
    line(PadText(TrimRight(mate.Name), 20) + " " + (mate.Sector == 0 ? "Dead!" : NumberText(mate.Sector)));
    found = true;
  }
  line("");
  if (!found) line("None Found");
  PauseWithAnsi(game);
}

void DefenceCommand(Game& game) {
  BlankLines(game.session, 1);
  while (true) {
    const PlayerRecord me = game.data.GetPlayer(game.player);
    if (!game.data.Map().IsSector(me.Sector)) return;
    const SectorRecord sector = game.data.GetSector(me.Sector);
    if (sector.Fighters <= 0) return Notice(game, "There is no defense force located here!");
    Say(game, "You have" + NumberText(me.Fighters) + " fighters.");
    SayBelow(game, "There are" + NumberText(sector.Fighters) + " fighters here.");
    const Answer typed = Question(game, "How many fighters do you wish to transfer [0]? ");
    if (typed.text.empty() || typed.text == "0" || typed.text.size() > 5 || typed.number <= 0) return;
    const long long amount = WholeAnswer(typed);
    if (amount > me.Fighters) {
      Notice(game, "You only have" + NumberText(me.Fighters) + " fighters!");
      continue;
    }
    if (sector.Fighters + amount > kMaxFighters) {
      Notice(game, "The maximum amount of fighters on defense is 25,000!");
      continue;
    }
    bool done = false;
    game.data.UpdateTogether(
        [&](PlayerRecord& ship, SectorRecord& here) {
          // The force is reinforced whoever owns it; its owner stays.
          done = here.Fighters > 0 && amount <= ship.Fighters && here.Fighters + amount <= kMaxFighters;
          if (!done) return;
          ship.Fighters = static_cast<std::int16_t>(ship.Fighters - amount);
          here.Fighters = static_cast<std::int16_t>(here.Fighters + amount);
        },
        PlayerRef(game.player), SectorRef(me.Sector));
    if (!done) continue;  // the records changed meanwhile: shown again as they are now
    return Notice(game, "Fighters transfered");
  }
}

}  // namespace

void TeamCommand(Game& game) {
  DoorSession& s = game.session;
  const bool ansi = game.AnsiOn();
  if (ansi) DrawWindow(s, " Team ", 2, 1, 18, 40, 7);
  SendLine(s, ansi ? "\x1b[3;1H\x1b[1C[Team menu]" : "[Team menu]");
  BlankUnlessAnsi(game);
  BlankUnlessAnsi(game);
  bool shownFor = game.data.GetPlayer(game.player).Team != 0;
  ShowMenu(game, shownFor);
  while (true) {
    BlankUnlessAnsi(game);
    const PlayerRecord me = game.data.GetPlayer(game.player);
    const bool member = me.Team != 0;
    // The window's menu follows a change of membership.
    if (ansi && member != shownFor) {
      ClearWindowRows(game, static_cast<int>(kFirstItemRow), kLastInnerRow);
      ShowMenu(game, member);
      shownFor = member;
    }
    const char command =
        FirstLetter(Question(game, member ? "Team Command (1,2,3,4,5,6,7,8,?)? " : "Team Command (1,2,3,?)? ").text);
    if (command == '1') return;
    if (command == '?') {
      ShowMenu(game, member);
      continue;
    }
    if (command < '2' || command > '8') continue;
    if (command >= '4' && !member) {
      if (command == '5' || command == '6') {
        Say(game, kNoTeam);
      } else {
        Notice(game, kNoTeam);
      }
      continue;
    }
    switch (command) {
      case '2': CreateCommand(game); break;
      case '3': JoinCommand(game); break;
      case '4': QuitTeamCommand(game); break;
      case '5': TransferCommand(game, kCredits); break;
      case '6': TransferCommand(game, kFighters); break;
      case '7': SearchCommand(game); break;
      case '8': DefenceCommand(game); break;
      default: break;
    }
  }
}

}  // namespace starlane
