// The log-on: the player's name (with the alias), the search of the player
// records, and the way on for a new or a known player.
#include "game/log_on.h"

#include "gamedb/text.h"

namespace starlane {

// Only records in use are searched: a deleted player's record keeps its name
// but is free, and is handed to the next new player.
int FindPlayerRecord(const Game& game, const std::string& name) {
  int found = 0;
  for (int p = 2; p <= game.data.Map().lastPlayerRecord; ++p) {
    const PlayerRecord player = game.data.GetPlayer(p);
    if (player.InUse() && TrimRight(player.Name) == name) found = p;
  }
  return found;
}

void LogOn(Game& game) {
  DoorSession& session = game.session;
  session.warningArmed = 1;
  std::string name = game.config.UsesAliases() ? ChooseAlias(game) : session.userFullName;
  game.playerName = TrimRight(name.substr(0, kNameWidth));
  session.playerName = game.playerName;
  ShowStatusLine(session);

  SendLine(session, "Welcome " + game.playerName + "!");
  SendLine(session, "Searching my records for your name.");
  game.player = FindPlayerRecord(game, game.playerName);
  if (game.player == 0) {
    EnterNewPlayer(game);
  } else {
    WelcomeBackPlayer(game);
  }
  RunLogOnEvents(game);
}

}  // namespace starlane
