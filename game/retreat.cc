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
  const PlayerRecord after = game.data.UpdatePlayer(
      game.player, [&](PlayerRecord& p) { p.Fighters = ClampInt16(p.Fighters - r.loss); });
  SendLine(s, game.Screen().Row21 + "ENEMY COUNTER-ATTACK! You lost" + NumberText(r.loss) + " fighters");
  PlaySound(s, 5);
  AppendNews(game.files, game.data,
             "Sector defense force in" + NumberText(sector) + " killed" + NumberText(r.loss) + " fighters of " +
                 game.playerName);
  SendLine(s, game.Screen().Row22 + "You have" + NumberText(after.Fighters) + " fighter(s) left.");
}

[[noreturn]] void CaughtRetreating(Game& game) {
  SendLine(game.session, "You didn't escape!", 1);
  game.killedByMine = false;
  ShipDestroyed(game);
}

}  // namespace

void RetreatFromFighters(Game& game) {
  DoorSession& s = game.session;
  SendLine(s, game.Screen().Row20 + "[Retreat]");
  const PlayerRecord me = game.data.GetPlayer(game.player);
  const int here = me.Sector;
  int destination = RetreatDestination(game, me);
  ReseedFromClock();
  const SectorRecord sector = game.data.GetSector(here);
  const Retreat r = ResolveRetreat(me.Fighters, sector.Fighters, sector.FighterOwner == kCabal);
  if (r.counterAttacked) CounterAttack(game, here, r);
  if (r.destroyed) CaughtRetreating(game);
  if (r.captured) {
    if (game.AnsiOn()) SendLine(s, "");
    SendLine(s, game.Screen().Row21 + "You have been captured by the Cabal!");
    PlaySound(s, 5);
    AppendNews(game.files, game.data, "The Cabal captured " + game.playerName + " ship!");
    destination = game.general.CabalHQ;
  } else {
    SendLine(s, game.Screen().Row21 + "You escaped!");
    PlaySound(s, 1);
  }
  game.data.UpdatePlayer(game.player, [&](PlayerRecord& p) {
    p.Sector = ClampInt16(destination);
    p.LastSector = ClampInt16(here);
  });
  RebuildLocations(game);
}

}  // namespace starlane
