// Ship initialisation: the fresh ship of a new or a killed player.
#include "game/commands.h"

#include "gamedb/text.h"

namespace starlane {

void InitializeShip(Game& game, int recordNumber, int day) {
  SendLine(game.session);
  SendLine(game.session, "Your ship is being initialized.");
  const GeneralRecord general = game.data.GetGeneral();
  game.data.UpdatePlayer(recordNumber, [&](PlayerRecord& p) {
    p.LastDayOn = ClampInt16(day);
    p.KilledBy = 0;
    p.TurnsLeft = general.TurnsPerDay;
    p.Sector = 1;
    p.Fighters = general.InitialFighters;
    p.Holds = general.InitialHolds;
    p.Ore = p.Organics = p.Equipment = 0;
    // A killed player keeps three quarters of the bank balance.
    p.BankCredits = p.BankCredits > 0 ? static_cast<std::int32_t>(static_cast<long long>(p.BankCredits) * 3 / 4) : 0;
    p.DayQuitTeam = 0;
    p.Mines = 0;
    p.raw.SetInt(20, 0);
    p.raw.SetInt(21, 0);
    p.CloakDays = 0;
    p.Cloaked = 0;
    p.AttackedBy = 0;
    p.Credits = general.InitialCredits;
  });
}

}  // namespace starlane
