// The ANSI toggle (command 1): switches the player's ANSI screens and keeps
// the choice in the player record. ANSI is never turned on for a caller
// whose terminal cannot show it. Turning it on asks whether the terminal
// plays ANSI music, kept in the record too.
#include "game/commands.h"

namespace starlane {
namespace {

// The tunes go as ANSI music only to a terminal that plays it: which one
// does, only the player can say (most terminals print the notes).
void AskAboutMusic(Game& game) {
  const bool music = FirstLetter(InputLine(game.session, "Does your terminal play ANSI music (Y/[N])? ").text) == 'Y';
  game.data.UpdatePlayer(game.player, [music](PlayerRecord& p) { p.Music = music ? 1 : 0; });
  game.session.terminal.playsMusic = music;
}

}  // namespace

void AnsiToggle(Game& game) {
  DoorSession& session = game.session;
  const PlayerRecord player = game.data.UpdatePlayer(
      game.player, [&session](PlayerRecord& p) { p.Ansi = p.Ansi == 0 && session.terminal.graphics ? 1 : 0; });
  session.terminal.TakeColourSetting(player.Ansi);
  if (player.Ansi == 1) AskAboutMusic(game);
  SetScreenCodes(session.terminal, game.AnsiOn());
  if (!game.AnsiOn()) return;
  ShowCommandHelp(session);
  ShowSectorDisplay(game, player.Sector);
}

}  // namespace starlane
