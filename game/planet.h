// The planet command's pieces shared by the landing and the fighter factory.
#pragma once

#include <functional>

#include "game/game.h"

namespace starlane {

// The planet the ship has landed on, in the ship's sector.
struct Landing {
  int sector = 0;
  int planet = 0;
};

// Changes the player's and the planet's records in one locked step on fresh
// reads, while the ship is still landed there: false (nothing changed)
// when the planet was destroyed or the ship is gone meanwhile.
bool ChangeLanded(Game& game, const Landing& landing, const std::function<void(PlayerRecord&, PlanetRecord&)>& change);

// The line that ends a landing whose planet is gone.
void PlanetGone(Game& game);

// How the factory menu hands back to the planet command.
enum class FactoryOutcome {
  kPlanetMenu,  // the planet command goes on
  kLandAgain,   // the planet is shown afresh
  kLeave,       // the landing ends; the sector is entered again
};

// F of the planet command: the fighter factory of the landed planet.
FactoryOutcome FactoryMenu(Game& game, const Landing& landing);

}  // namespace starlane
