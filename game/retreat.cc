// R at the attack prompt: the retreat from the sector's fighters.
#include <vector>

#include "game/combat.h"
#include "game/commands.h"
#include "game/dialogue.h"
#include "game/fight_rules.h"
#include "gamedb/news.h"
#include "gamedb/random.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

// The sector the ship came from; when there is none (or it is this one), a
// warp of this sector drawn at random. A sector without a warp elsewhere
// leaves the ship where it is.
int RetreatDestination(const Game& game, const PlayerRecord& me) {
  const int here = me.Sector;
  if (me.LastSector != here && game.data.Map().IsSector(me.LastSector)) return me.LastSector;
  const auto& warps = game.warps[static_cast<std::size_t>(here)];
  bool anyElsewhere = false;
  for (int w : warps) anyElsewhere = anyElsewhere || (w > 0 && w != here);
  if (!anyElsewhere) return here;
  for (;;) {
    const int w = warps[static_cast<std::size_t>(RandomNumber(6) - 1)];
    if (w > 0 && w != here) return w;
  }
}

void CounterAttack(Game& game, int sector, const Retreat& r) {
  DoorSession& s = game.session;
  SendLine(s, game.Screen().Row21 + "ENEMY COUNTER-ATTACK! You lost" + NumberText(r.loss) + " fighters");
  PlaySound(s, 5);
  AppendNews(game.files, game.data,
             "Sector defense force in" + NumberText(sector) + " killed" + NumberText(r.loss) + " fighters of " +
                 game.playerName);
  SendLine(s, game.Screen().Row22 + "You have" + NumberText(r.fightersLeft) + " fighter(s) left.");
}

[[noreturn]] void CaughtRetreating(Game& game) {
  SendLine(game.session, game.Screen().Row21 + "You didn't escape!", 1);
  game.killedByMine = false;
  ShipDestroyed(game);
}

}  // namespace

// The retreat is decided and the ship moved in one locked step on the ship
// and the sector as they are now; what it did is told afterwards.
void RetreatFromFighters(Game& game) {
  DoorSession& s = game.session;
  SendLine(s, game.Screen().Row20 + "[Retreat]");
  const int here = game.data.GetPlayer(game.player).Sector;
  if (!game.data.Map().IsSector(here)) return;
  Retreat r;
  bool decided = false;
  game.data.UpdateTogether(
      [&](PlayerRecord& ship, SectorRecord& sector) {
        if (ship.Sector != here || ship.KilledBy != 0) return;
        int destination = RetreatDestination(game, ship);
        ReseedFromClock();
        r = ResolveRetreat(ship.Fighters, sector.Fighters, sector.FighterOwner == kCabal);
        decided = true;
        ship.Fighters = ClampInt16(r.fightersLeft);
        if (r.destroyed) return;  // the death is recorded below
        if (r.captured) destination = game.general.CabalHQ;
        ship.Sector = ClampInt16(destination);
        ship.LastSector = ClampInt16(here);
      },
      PlayerRef(game.player), SectorRef(here));
  if (!decided) return;
  if (r.counterAttacked) CounterAttack(game, here, r);
  if (r.destroyed) CaughtRetreating(game);
  if (r.captured) {
    if (game.AnsiOn()) SendLine(s, "");
    SendLine(s, game.Screen().Row21 + "You have been captured by the Cabal!");
    PlaySound(s, 5);
    AppendNews(game.files, game.data, "The Cabal captured " + game.playerName + " ship!");
  } else {
    SendLine(s, game.Screen().Row21 + "You escaped!");
    PlaySound(s, 1);
  }
}

}  // namespace starlane
