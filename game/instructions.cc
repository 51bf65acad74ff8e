// The instructions offer: the Z command and the greeting of a new player.
#include "game/commands.h"

namespace starlane {

void InstructionsOffer(Game& game) {
  DoorSession& session = game.session;
  if (FirstLetter(InputLine(session, game.Screen().Row21 + "Do you want instructions (Y/[N])? ").text) != 'Y') return;
  if (game.AnsiOn()) SendText(session, kClearScreen);
  ShowTextFile(session, "SLINSTR.DOC");
  if (game.AnsiOn()) ShowCommandHelp(session);
}

}  // namespace starlane
