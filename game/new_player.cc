// A new player: a free record, the inactivity notice, the local password and
// a first ship; or, when every record is taken, the game-full refusal.
#include "game/log_on.h"

#include "gamedb/name_index.h"
#include "gamedb/names.h"
#include "gamedb/news.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

// The free player slots in record order, from one range read.
std::vector<int> FreeRecords(const Game& game) {
  std::vector<int> free;
  const PlayerSlots slots(game.data);
  for (int p = 2; p <= slots.LastRecord(); ++p) {
    if (!slots.InUse(p)) free.push_back(p);
  }
  return free;
}

[[noreturn]] void RefuseGameFull(Game& game) {
  DoorSession& session = game.session;
  SendLine(session, "I'm sorry but the game is full.");
  SendLine(session, "Please leave a message for the Sysop so");
  SendLine(session, "he can save a space for you when one opens up.");
  AppendNews(game.files, game.data,
             "*** " + NewsStamp() + " " + game.playerName + ": New player not allowed - game full.");
  RemoveNamesByRealName(game.files, session.caller.userFullName);
  ReturnToBBS(session);
}

// Takes a free record for the player, named in one locked update under the
// name index's lock, so that two nodes never hand out the same record or
// give one name two; holds its session lock (a free record whose lock is
// held still belongs to a visit that has not ended). 0 when none is left,
// -1 when another node gave the name a record meanwhile.
int ClaimFreeRecord(Game& game) {
  const int p = ClaimPlayerSlot(
      game.files, game.data, game.playerName,
      [&](int candidate) {
        game.sessionLock = PlayerSessionLock::TryLock(game.files, candidate);
        return game.sessionLock.has_value();
      },
      [](PlayerRecord&) {});
  if (p <= 0) game.sessionLock.reset();
  return p;
}

// Two callers chose one name at once and the other was faster: the caller
// is turned away; an alias just recorded for the caller goes too, so that
// the next visit asks for one again.
[[noreturn]] void RefuseNameTaken(Game& game) {
  SendLine(game.session, "I'm sorry, but that name was just taken by another player.");
  RemoveNamesByRealName(game.files, game.session.caller.userFullName);
  ReturnToBBS(game.session);
}

std::string AskNewPassword(DoorSession& session) {
  std::string password;
  while (password.empty()) {
    password = InputLine(session, "Enter A password you'll use to log-on (8 chars max)? ",
                         {.longest = 8, .echo = Echo::kMasked})
                   .text;
  }
  return password;
}

}  // namespace

void EnterNewPlayer(Game& game) {
  DoorSession& session = game.session;
  SendLine(session, "I can't find your record, so I am assuming you are a new player.", 2);
  game.newPlayer = true;
  BlankLines(session, 1);
  SendLine(session, "Entering a new player...", 5);
  if (FreeRecords(game).empty()) RefuseGameFull(game);

  BlankLines(session, 1);
  SendLine(session,
           "Notice: If you don't play this game for" + NumberText(game.general.MaxInactiveDays) + " days, you will");
  SendLine(session, "be deleted to make room for someone else.");
  const bool withPassword = session.terminal.local && game.general.LocalPasswordRequired != 0;
  const std::string password = withPassword ? AskNewPassword(session) : "";

  // The record is taken only now, after the last question, so that a caller
  // who leaves at the password leaves no half-made player behind.
  const int claimed = ClaimFreeRecord(game);
  if (claimed == 0) RefuseGameFull(game);
  if (claimed < 0) RefuseNameTaken(game);
  game.player = claimed;
  BlankLines(session, 1);
  InitializeShip(game, game.player, game.today);
  game.data.UpdatePlayer(game.player, [&](PlayerRecord& r) {
    if (withPassword) r.LocalPassword = password;
    r.BankCredits = 0;
    r.Music = 0;  // a reused slot's last player may have had it on
  });
  AppendNews(game.files, game.data,
             "*** " + NewsStamp() + " " + game.playerName + "(" + NumberText(game.player) + "): New Player logged on");
  InstructionsOffer(game);
}

}  // namespace starlane
