// The commands of the play loop and the game routines they share. Each
// command works on the current player and sector and returns to the loop,
// setting the loop flags of Game as it goes.
#pragma once

#include "game/game.h"

namespace starlane {

// --- log-on and play loop ---
void RunGame(Game& game);                 // start-up to the exit
void LogOn(Game& game);                   // finds or creates the player
void InitializeShip(Game& game, int recordNumber, int day);
void PlayLoop(Game& game);                // sector-entry check and command loop
void ShowSectorDisplay(Game& game, int sector);  // sensor mode from game.sensorMode
void ShowMainHelp(Game& game);
void AnsiToggle(Game& game);
void QuitCommand(Game& game);
void EditorHandover(Game& game);

// --- movement, combat, ports ---
void MoveCommand(Game& game);                       // M
void AttackPrompt(Game& game);                      // hostile fighters in the sector
void FightersCommand(Game& game);                   // F
[[noreturn]] void ShipDestroyed(Game& game);        // records the death, logs off
void PortCommand(Game& game);                       // P
void CloakCommand(Game& game);                      // K
void SpecialPortReport(Game& game);
void CommerceReport(Game& game, int port);
void ShowPlayerInfo(Game& game);                    // I
void CabalDefeated(Game& game);

// --- the rest of the game ---
void AttackShipCommand(Game& game);   // A
void BankCommand(Game& game);         // B
void ComputerCommand(Game& game);     // C
void GambleCommand(Game& game);       // G
void PlanetCommand(Game& game);       // L
void ProbeCommand(Game& game);        // R
void MineCommand(Game& game);         // S
void TeamCommand(Game& game);         // T
void InstructionsOffer(Game& game);   // Z and the new player's offer
void AttackNotice(Game& game);        // network: another player's attack
void DaySales(Game& game);
void PlayLottery(Game& game);
void ReviewRadioMessages(Game& game);

}  // namespace starlane
