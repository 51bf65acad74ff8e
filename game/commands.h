// The commands of the play loop and the game routines they share. Each
// command works on the current player and sector and returns to the loop,
// setting the loop flags of Game as it goes.
#pragma once

#include <string>

#include "game/game.h"

namespace starlane {

// --- log-on and play loop ---
void RunGame(Game& game);  // start-up to the exit
void LogOn(Game& game);    // finds or creates the player
void InitializeShip(Game& game, int recordNumber, int day);
void PlayLoop(Game& game);  // sector-entry check and command loop
// Sector `sector`: the player's own, or in sensor mode (game.sensorMode) the
// scanned one.
void ShowSectorDisplay(Game& game, int sector);
void ShowMainHelp(Game& game);
void AnsiToggle(Game& game);
void QuitCommand(Game& game);
void EditorHandover(Game& game);

// D: the player's sector shown afresh.
void DisplayCommand(Game& game);

// --- movement, combat, ports ---
void MoveCommand(Game& game);  // M
// Hostile fighters in the sector: one command of the attack prompt. The
// sector-entry check calls it again while hostile fighters remain.
void AttackPrompt(Game& game);
void FightersCommand(Game& game);             // F
[[noreturn]] void ShipDestroyed(Game& game);  // records the death, logs off
void PortCommand(Game& game);                 // P
void CloakCommand(Game& game);                // K
// The space dock's price list; yields today's hold and fighter prices.
struct DockPrices {
  int hold = 0;
  int fighter = 0;
};
DockPrices SpecialPortReport(Game& game, int port);
void CommerceReport(Game& game, int port);
// The same from the player's and the port's records as just read or written.
void CommerceReport(Game& game, const PlayerRecord& me, const PortRecord& port);
void ShowPlayerInfo(Game& game);  // I
void CabalDefeated(Game& game);

// --- the rest of the game ---
void AttackShipCommand(Game& game);  // A
void BankCommand(Game& game);        // B
void ComputerCommand(Game& game);    // C
void GambleCommand(Game& game);      // G
void PlanetCommand(Game& game);      // L
void ProbeCommand(Game& game);       // R
void MineCommand(Game& game);        // S
void TeamCommand(Game& game);        // T
void InstructionsOffer(Game& game);  // Z and the new player's offer
void AttackNotice(Game& game);       // network: another player's attack
// Network: a ship destroyed by another player meanwhile ends the visit; run
// before anything that needs the ship's sector.
void EndIfShipLost(Game& game);
void DaySales(Game& game);
// The lottery offer of the log-on, and one ticket: 0 when `ticket` was
// played, 1 when it must be asked again.
void LotteryOffer(Game& game);
int PlayLottery(Game& game, const std::string& ticket);
void ReviewRadioMessages(Game& game);  // the log-on and the computer's entry 8
void ComposeRadioMessage(Game& game);  // the computer's entry 5
void RankingsCommand(Game& game);      // the computer's entry 4: the rankings on the screen
void WriteTopTen(Game& game);          // the exit: ranks and rewrites the top-ten file

// --- the computer's course plotting ---
// The sector finder of the computer, from sector `from`.
void SectorFinder(Game& game, int from);
// The line that tells a search has started, and the shortest course, with a
// "." for every 15 sectors searched; a course that cannot be plotted is
// logged and reported.
void ShowSearchStarts(Game& game, const std::string& text);
Course PlotCourse(Game& game, int from, int to);
// The move command tells the autopilot when a move starts and where it
// ended (0: no move); a move off the course drops the autopilot's keys.
// (Fighters met on the way drop every key typed ahead themselves.)
void AutopilotMoveStarts(Game& game);
void AutopilotMoveEnded(Game& game, int arrived);

}  // namespace starlane
