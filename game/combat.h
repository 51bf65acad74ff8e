// The commands of the attack prompt that fight the sector's fighters or run
// from them.
#pragma once

#include "game/game.h"

namespace starlane {

// A: the fight against the fighters of `owner` that the attack prompt showed
// in the sector. True when no defenders remain.
bool FightSectorFighters(Game& game, int owner);

// R: the retreat to the sector the ship came from (or along a random warp),
// past a counter-attack and, from the Cabal, perhaps into captivity.
void RetreatFromFighters(Game& game);

}  // namespace starlane
