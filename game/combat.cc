// The attack prompt: what a ship can do in a sector guarded by hostile
// fighters. One command per call; the sector-entry check calls it again
// while the fighters remain.
#include "game/combat.h"

#include "game/commands.h"
#include "game/dialogue.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

void AttackWarning(Game& game) {
  DoorSession& s = game.session;
  BlankUnlessAnsi(game);
  if (!game.AnsiOn()) {
    SendLine(s, "You have to destroy the fighters before you can enter this sector.");
  } else {
    s.terminal.blink = true;
    SendLine(s, "\x1b[20;43HYou must attack to enter Sector!!", 1);
  }
  DiscardTypeAhead(game);
}

void AttackHelp(Game& game) {
  DoorSession& s = game.session;
  const bool ansi = game.AnsiOn();
  const std::string right = ansi ? "\x1b[2C" : "";
  SendLine(s, (ansi ? "\x1b[3;1H" + right : "") + "[Help!]");
  BlankUnlessAnsi(game);
  const char* lines[] = {"A - [A]ttack",
                         "D - re[D]isplay sector",
                         "I - [I]nformation about your fleet",
                         "K - Activate Cloa[K]ing device",
                         "Q - [Q]uit the game",
                         "R - [R]etreat",
                         "Z - Instructions"};
  for (const char* line : lines) SendLine(s, right + line);
  if (s.terminal.graphics) SendLine(s, right + "1 - ANSI Graphics Toggle");
}

// The command letter: an empty answer is announced as help and asked again.
int AskAttackCommand(Game& game) {
  for (;;) {
    const std::string answer = Ask(game, game.Screen().Row22 + "Attack Command (A,D,I,K,Q,R,Z,1,2,?)? ", 0).text;
    if (!answer.empty()) return static_cast<unsigned char>(answer[0]) & ~0x20;
    SendLine(game.session, "? = [Help!]");
  }
}

// The fight won: play goes on in the sector, except in the Cabal's home
// sector, which strikes back at once.
void SectorWon(Game& game, int sector) {
  if (sector != game.general.CabalHQ) return;
  CabalDefeated(game);
  game.reenter = true;
}

}  // namespace

void AttackPrompt(Game& game) {
  DoorSession& s = game.session;
  const PlayerRecord me = game.data.GetPlayer(game.player);
  const SectorRecord here = game.data.GetSector(me.Sector);
  ShowSectorDisplay(game, me.Sector);
  AttackWarning(game);
  SendLine(s, game.AnsiOn() ? game.Screen().ClearLower : "");
  SendLine(s, game.Screen().Row21 + "Fighters:" + NumberText(me.Fighters) + " /" + NumberText(here.Fighters));
  const ScreenCodes& rows = game.Screen();
  const int command = AskAttackCommand(game);
  game.reenter = true;
  switch (command) {
    case 'A':
      if (!FightSectorFighters(game, here.FighterOwner)) break;
      game.reenter = false;
      SectorWon(game, me.Sector);
      break;
    case 'D': SendLine(s, rows.Row20 + "[Display]"); break;
    case 'I':
      SendLine(s, rows.Row20 + "[Info]");
      ShowPlayerInfo(game);
      break;
    case 'K':
      SendLine(s, rows.Row20 + "[Cloak]");
      SendLine(s, "");
      CloakCommand(game);
      break;
    case 'Q': QuitCommand(game); break;
    case 'R': RetreatFromFighters(game); break;
    case 'Z':
      SendLine(s, rows.Row20 + "[Instructions]");
      InstructionsOffer(game);
      break;
    case '1' & ~0x20: AnsiToggle(game); break;
    case '2' & ~0x20:
      if (game.AnsiOn()) ShowCommandHelp(s);
      break;
    default: AttackHelp(game); break;
  }
}

}  // namespace starlane
