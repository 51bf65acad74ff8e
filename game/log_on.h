// The steps of the log-on, shared by its files (alias.cc, log_on.cc,
// new_player.cc, known_player.cc, log_on_events.cc).
#pragma once

#include <string>

#include "game/commands.h"

namespace starlane {

// Holds the session lock of player `record`; a ship already in the game on
// another node turns the caller away.
void TakeSessionLock(Game& game, int record);

// The alias step: the name the caller plays under, from SLNAME.DAT or
// chosen now (the full name when the caller wants none).
std::string ChooseAlias(Game& game);

// A new player: the free record is taken and given a ship, or the caller is
// turned away (game full).
void EnterNewPlayer(Game& game);

// A known player in record game.player, `player` as read at log-on: the
// refusals, the report of what happened since the last visit, a killed
// player's new ship, the local password and the day's turns.
void WelcomeBackPlayer(Game& game, const PlayerRecord& player);

// The local password of `player` (record game.player), asked until it is
// right; the fifth wrong answer ends the visit.
void CheckLocalPassword(Game& game, const PlayerRecord& player);

// A front-door caller ("/A"n) whose account is bound to a ship that is still
// his: that ship is played, whatever its name now; false when the account
// has no such ship (and the name decides).
bool LogOnBoundShip(Game& game);
// A front-door caller found a ship by his name (game.player): refused when
// his own ship is gone or the ship is another account's; else bound to it.
// Any other caller is refused a ship that a front-door account is bound to.
void CheckAccountMayPlay(Game& game);
// A front-door caller's new ship (game.player) becomes his account's.
void BindNewShip(Game& game);

// The events of every log-on, from the on-line mark to the lottery offer.
void RunLogOnEvents(Game& game);

}  // namespace starlane
