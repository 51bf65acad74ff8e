// The play loop: the sector-entry check that runs whenever the player arrives
// in a sector, and the main command loop with its one-letter commands.
#include "game/commands.h"

namespace starlane {
namespace {

// A command is the first character of the answer with bit 5 cleared: letters
// in either case, and "1" and "2" as 17 and 18.
constexpr int kAnsiToggleKey = '1' & ~0x20;
constexpr int kRedrawKey = '2' & ~0x20;

void ClearLoopFlags(Game& game) {
  game.redisplay = true;
  game.reenter = false;
  game.shipDestroyed = false;
  game.killedByMine = false;
  game.sensorMode = false;
}

// Fighters in the sector are hostile unless they are the player's own or a
// teammate's; the Cabal's and the pirates' always are.
bool HostileFighters(const Game& game, const PlayerRecord& player, const SectorRecord& sector) {
  if (sector.Fighters <= 0) return false;
  const int owner = sector.FighterOwner;
  if (owner == game.player) return false;
  int defendingTeam = 0;
  if (owner > 1) {
    defendingTeam = TeamOfPlayer(game, owner);
  } else if (owner == kCabal || owner == kPirates) {
    defendingTeam = -1;
  }
  return !(defendingTeam > 0 && defendingTeam == player.Team);
}

// Runs until the player may give commands in the sector: hostile fighters
// first go through the attack prompt, the Cabal's home sector through the
// Cabal's defeat.
void SectorEntryCheck(Game& game) {
  bool defeatShown = false;
  while (true) {
    ClearLoopFlags(game);
    if (game.config.IsNetwork()) EndIfShipLost(game);
    const PlayerRecord player = game.data.GetPlayer(game.player);
    game.session.terminal.colour = 3;
    if (!game.AnsiOn()) SendLine(game.session);
    const SectorRecord sector = game.data.GetSector(player.Sector);
    if (HostileFighters(game, player, sector)) {
      AttackPrompt(game);
      if (game.shipDestroyed) ShipDestroyed(game);
      defeatShown = false;
      continue;
    }
    // The defeat leaves new Cabal fighters behind, which the next round
    // meets; it is never shown twice for one arrival.
    if (player.Sector != game.general.CabalHQ || defeatShown) return;
    CabalDefeated(game);
    defeatShown = true;
  }
}

std::string MainPrompt(const Game& game) {
  const DoorSession& session = game.session;
  if (game.AnsiOn()) return game.Screen().Row21 + "Command? ";
  std::string prompt = session.caller.isSysop ? "Main Command (A,B,C,D,E,F,G,I,K,L,M,P,Q,R,S,T,Z"
                                              : "Main Command (A,B,C,D,F,G,I,K,L,M,P,Q,R,S,T,Z";
  if (session.terminal.graphics) prompt += ",1";
  return prompt + ",?)? ";
}

int ReadCommand(Game& game) {
  DoorSession& session = game.session;
  session.flow.lineCount = 0;
  session.terminal.colour = 6;
  if (game.AnsiOn()) {
    SendLine(session, game.Screen().ClearLower);
  } else {
    SendLine(session);
  }
  session.clock.warningArmed = true;
  const std::string answer = InputLine(session, MainPrompt(game)).text;
  if (answer.empty()) return '?';
  return static_cast<unsigned char>(answer.front()) & ~0x20;
}

void ShowOwnSector(Game& game) { ShowSectorDisplay(game, game.data.GetPlayer(game.player).Sector); }

void Dispatch(Game& game, int command) {
  DoorSession& session = game.session;
  const ScreenCodes& screen = game.Screen();
  switch (command) {
    case kAnsiToggleKey: AnsiToggle(game); break;
    case kRedrawKey:
      if (!game.AnsiOn()) break;
      ShowCommandHelp(session);
      ShowOwnSector(game);
      break;
    case 'A': AttackShipCommand(game); break;
    case 'B':
      BankCommand(game);
      game.redisplay = true;
      break;
    case 'C':
      ComputerCommand(game);
      game.redisplay = true;
      break;
    case 'D': DisplayCommand(game); break;
    case 'E': EditorHandover(game); break;
    case 'F':
      FightersCommand(game);
      // The panel's fighter line shows what the sector holds now.
      if (game.AnsiOn()) game.redisplay = true;
      break;
    case 'G': GambleCommand(game); break;
    case 'I':
      if (!game.AnsiOn()) SendLine(session, "[Info]");
      ShowPlayerInfo(game);
      break;
    case 'K':
      SendLine(session, screen.Row20 + "[Cloak]");
      if (!game.AnsiOn()) SendLine(session);
      CloakCommand(game);
      break;
    case 'L': PlanetCommand(game); break;
    case 'M': MoveCommand(game); break;
    case 'P': PortCommand(game); break;
    case 'Q': QuitCommand(game); break;
    case 'R': ProbeCommand(game); break;
    case 'S': MineCommand(game); break;
    case 'T':
      TeamCommand(game);
      game.redisplay = true;
      break;
    case 'Z':
      SendLine(session, screen.Row20 + "[Instructions]");
      InstructionsOffer(game);
      break;
    default: ShowMainHelp(game); break;
  }
}

// Commands until one of them sends the player through the sector-entry
// check again.
void CommandLoop(Game& game) {
  while (true) {
    if (game.config.IsNetwork()) EndIfShipLost(game);
    if (game.redisplay) {
      ShowOwnSector(game);
      game.redisplay = false;
    }
    if (game.config.IsNetwork()) AttackNotice(game);
    Dispatch(game, ReadCommand(game));
    if (game.shipDestroyed) ShipDestroyed(game);
    if (game.reenter) return;
  }
}

}  // namespace

void DisplayCommand(Game& game) {
  SendLine(game.session, game.Screen().Row20 + "[Display]");
  ShowSectorDisplay(game, game.data.GetPlayer(game.player).Sector);
}

void PlayLoop(Game& game) {
  SetScreenCodes(game.session.terminal, game.AnsiOn());
  if (game.AnsiOn()) ShowCommandHelp(game.session);
  while (true) {
    SectorEntryCheck(game);
    CommandLoop(game);
  }
}

}  // namespace starlane
