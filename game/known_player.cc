// A known player: the refusals (locked out, no turns, killed today), the
// report of fighters lost since the last visit, the new ship of a killed
// player, the local password and the day's turns.
#include "game/log_on.h"

#include "gamedb/messages.h"
#include "gamedb/name_index.h"
#include "gamedb/news.h"
#include "gamedb/players.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

// The count includes the first question: the loop in CheckLocalPassword asks for tries 0 to 4, so
// a right fifth answer still passes and a wrong one ends the visit.
constexpr int kPasswordTries = 5;

// The log-on's refusals; each ends the visit without a change to the record.
void RefuseIfBarred(Game& game, const PlayerRecord& player) {
  DoorSession& session = game.session;
  // A last day in the future is a lock-out: with today at 100 and LastDayOn at 102 the caller
  // reads "another 2 day(s)". The code below relies on ReturnToBBS not coming back.
  if (player.LastDayOn > game.today) {
    SendLine(session, "I'm sorry, but you won't be allowed on for another" + NumberText(player.LastDayOn - game.today) +
                          " day(s)");
    ReturnToBBS(session);
  }
  if (player.LastDayOn != game.today) return;
  // RunLogOnEvents reads this mark later to leave out the day's sales on a second visit.
  game.onToday = true;
  SendLine(session, "You have been on today.");
  // Turns are tested before the killing, so a player who is both out of turns and killed today
  // hears about the turns.
  if (player.TurnsLeft <= 0) {
    SendLine(session, "You don't have any turns left today. You will be allowed to play tomorrow.");
    ReturnToBBS(session);
  }
  // A killing reaches this line when the last day on is today; an older one passes and is settled
  // in WelcomeBackPlayer with a new ship.
  if (player.KilledBy != 0) {
    SendLine(session, "You were killed today. You will be allowed to play tomorrow.");
    ReturnToBBS(session);
  }
}

// "Name  Team [3] [Name]": a destroyer with its team.
std::string DestroyerText(const Game& game, int destroyer) {
  if (!game.data.Map().IsPlayer(destroyer)) return KillerName(game.data, destroyer);
  const PlayerRecord who = game.data.GetPlayer(destroyer);
  std::string text = TrimRight(who.Name);
  if (who.Team > 0) {
    text += "  Team [" + std::to_string(who.Team) + "]";
    const std::string teamName = TeamNameOf(game, who.Team);
    if (!teamName.empty()) text += " [" + teamName + "]";
  }
  return text;
}

void ReportFighterLosses(Game& game) {
  DoorSession& session = game.session;
  SendLine(session, "The following happened to your ship since your last time on:");
  // The messages are marked read as they are taken; the lines follow.
  const std::vector<PlayerMessage> messages = TakePlayerMessages(game.files, game.player);
  for (const PlayerMessage& m : messages) {
    // A message of another type still prints a line, so the report does not end in "Nothing" when
    // something was on file.
    if (m.Type != kFightersDestroyed) {
      SendLine(session, "[Unknown message]");
    } else if (m.ByWhom == kDeletedPlayer) {
      SendLine(session, "A deleted player destroyed" + NumberText(m.Count) + " fighters.");
    } else if (m.ByWhom == kCabal) {
      SendLine(session, "The Cabal destroyed" + NumberText(m.Count) + " fighters.", 1);
    } else {
      SendLine(session, DestroyerText(game, m.ByWhom) + " destroyed" + NumberText(m.Count) + " of your fighters.");
    }
  }
  if (messages.empty()) SendLine(session, "Nothing");
}

// The special codes are compared before player numbers. A code that fits no branch, such as
// kToBeInitialized, prints nothing and the new ship follows without a reason.
void ReportKiller(Game& game, int killer) {
  DoorSession& session = game.session;
  switch (killer) {
    case kSectorMine: SendLine(session, "You have been killed by a sector mine!"); return;
    case kDeletedPlayer: SendLine(session, "You have been killed by a deleted player."); return;
    case kPirates: SendLine(session, "You have been killed by pirates."); return;
    case kCabal: SendLine(session, "You have been killed by the Cabal!", 1); return;
    default: break;
  }
  // The player's own number is a player number too, so it has to be tested before the general
  // case.
  if (killer == game.player) {
    SendLine(session);
    SendLine(session, "You managed to kill yourself on your last time on.", 1);
  } else if (game.data.Map().IsPlayer(killer)) {
    SendLine(session, TrimRight(game.data.GetPlayer(killer).Name) + " destroyed your ship!");
  }
}

void StartTheDay(Game& game) {
  const PlayerRecord player = game.data.UpdatePlayer(game.player, [&](PlayerRecord& p) {
    // Returning here keeps what is left of today's turns: 3 left stays 3 and is what the line
    // below shows, while a last day of yesterday refills to TurnsPerDay.
    if (p.LastDayOn >= game.today) return;
    p.TurnsLeft = game.general.TurnsPerDay;
    p.LastDayOn = ClampInt16(game.today);
  });
  SendLine(game.session);
  SendLine(game.session, "You have" + NumberText(player.TurnsLeft) + " turns today.");
}

}  // namespace

void CheckLocalPassword(Game& game, const PlayerRecord& player) {
  DoorSession& session = game.session;
  if (!session.terminal.local || game.general.LocalPasswordRequired == 0) return;
  const std::string password = TrimRight(player.LocalPassword);
  // A blank field means that no password was set, and the player gets in without a question.
  if (password.empty()) return;
  for (int tries = 0; tries < kPasswordTries; ++tries) {
    if (InputLine(session, "Enter your local password? ", {.echo = Echo::kMasked}).text == password) return;
  }
  ReturnToBBS(session);
}

void WelcomeBackPlayer(Game& game, const PlayerRecord& player) {
  DoorSession& session = game.session;
  game.playerName = WholePlayerName(game.files, game.data, game.player);
  session.status.playerName = game.playerName;
  BlankLines(session, 2);
  // Logged before the refusals, so a refused visit leaves its line in the news as well.
  AppendNews(game.files, game.data,
             NewsStamp() + " " + game.playerName + "(" + std::to_string(game.player) + "): Logged on");
  // This must precede the report: taking the messages marks them read, and a refused player would
  // lose them unseen.
  RefuseIfBarred(game, player);
  ReportFighterLosses(game);
  // A killed player proves the password too before the new ship is given.
  CheckLocalPassword(game, player);
  if (player.KilledBy != 0) {
    ReportKiller(game, player.KilledBy);
    // The new ship brings the day's turns and date with it, hence the return before StartTheDay.
    InitializeShip(game, game.player, game.today);
    return;
  }
  StartTheDay(game);
}

}  // namespace starlane
