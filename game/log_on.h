// The steps of the log-on, shared by its files (alias.cc, log_on.cc,
// new_player.cc, known_player.cc, log_on_events.cc).
#pragma once

#include <string>

#include "game/commands.h"

namespace starlane {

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

// The events of every log-on, from the on-line mark to the lottery offer.
void RunLogOnEvents(Game& game);

}  // namespace starlane
