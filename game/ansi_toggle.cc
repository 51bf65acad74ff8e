// The ANSI toggle (command 1): switches the player's ANSI screens and keeps
// the choice in the player record. ANSI is never turned on for a caller
// whose terminal cannot show it.
#include "game/commands.h"

namespace starlane {

void AnsiToggle(Game& game) {
  DoorSession& session = game.session;
  const PlayerRecord player = game.data.UpdatePlayer(game.player, [&session](PlayerRecord& p) {
    p.Ansi = p.Ansi == 0 && session.graphics != 0 ? 1 : 0;
  });
  session.ansiPreference = player.Ansi;
  SetScreenCodes(session, game.AnsiOn());
  if (!game.AnsiOn()) return;
  ShowCommandHelp(session);
  ShowSectorDisplay(game, player.Sector);
}

}  // namespace starlane
