// The log-on: the player's name (with the alias), the search of the player
// records, and the way on for a new or a known player.
#include "game/log_on.h"

#include "gamedb/name_index.h"
#include "gamedb/text.h"

namespace starlane {

namespace {

// Takes the session lock of the player named game.playerName and returns the
// record number with the record as read once locked, or 0 for a new player.
// A ship already in the game on another node turns the caller away. The
// record is looked at again once it is locked: a player deleted in between
// is no longer the caller's.
int LockKnownPlayer(Game& game, PlayerRecord& player) {
  for (;;) {
    const int record = FindPlayerNamed(game.files, game.data, game.playerName);
    if (record == 0) return 0;
    TakeSessionLock(game, record);
    player = game.data.GetPlayer(record);
    if (FindPlayerNamed(game.files, game.data, game.playerName) == record) return record;
    game.sessionLock.reset();
  }
}

}  // namespace

void TakeSessionLock(Game& game, int record) {
  game.sessionLock = PlayerSessionLock::TryLock(game.files, record);
  if (game.sessionLock) return;
  SendLine(game.session, "Your ship is already in the game on another node.");
  SendLine(game.session, "Please try again when that visit has ended.");
  ReturnToBBS(game.session);
}

void LogOn(Game& game) {
  DoorSession& session = game.session;
  session.clock.warningArmed = true;
  if (session.caller.frontAccount > 0 && LogOnBoundShip(game)) {
    RunLogOnEvents(game);
    return;
  }
  std::string name = game.config.UsesAliases() ? ChooseAlias(game) : session.caller.userFullName;
  // The whole name: the record's field holds its first 33 characters, and
  // the name index the rest.
  game.playerName = TrimRight(name);
  session.status.playerName = game.playerName;
  ShowStatusLine(session);

  SendLine(session, "Welcome " + game.playerName + "!");
  SendLine(session, "Searching my records for your name.");
  PlayerRecord known;
  game.player = LockKnownPlayer(game, known);
  if (game.player == 0) {
    EnterNewPlayer(game);
    BindNewShip(game);
  } else {
    CheckAccountMayPlay(game);
    WelcomeBackPlayer(game, known);
  }
  RunLogOnEvents(game);
}

}  // namespace starlane
