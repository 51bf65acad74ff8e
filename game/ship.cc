// Ship initialisation: the fresh ship of a new or a killed player.
#include "game/commands.h"

#include "gamedb/players.h"

namespace starlane {

void InitializeShip(Game& game, int recordNumber, int day) {
  SendLine(game.session);
  SendLine(game.session, "Your ship is being initialized.");
  const GeneralRecord general = game.data.GetGeneral();
  game.data.UpdatePlayer(recordNumber, [&](PlayerRecord& p) {
    GiveFreshShip(p, general, day);
    // A killed player keeps three quarters of the bank balance.
    p.BankCredits = p.BankCredits > 0 ? static_cast<std::int32_t>(static_cast<long long>(p.BankCredits) * 3 / 4) : 0;
  });
}

}  // namespace starlane
