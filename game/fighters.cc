// F: leaves fighters to guard the sector or takes them back aboard.
#include "game/commands.h"
#include "game/dialogue.h"
#include "game/fight_rules.h"
#include "game/move_rules.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

void Refuse(Game& game, const char* text) {
  SendLine(game.session, game.Screen().Row22 + text);
  PauseWithAnsi(game);
}

// The refusal for `guard` fighters in the sector leaving `keep` aboard, or nullptr.
const char* Refusal(long long guard, long long keep) {
  if (guard > kMaxFighters) return "The maximum amount of fighters defending a sector is 25,000";
  if (keep < 0) return "You don't have that many ships available";
  if (keep > kMaxFighters) return "Too many ships in your fleet!  You are limited to 25,000";
  return nullptr;
}

// The player's own fighters in `r`; -1 when another owner's fighters are there.
int OwnFighters(const SectorRecord& r, int player) {
  if (r.Fighters <= 0) return 0;
  return r.FighterOwner == player ? r.Fighters : -1;
}

}  // namespace

void FightersCommand(Game& game) {
  DoorSession& s = game.session;
  SendLine(s, game.Screen().Row20 + "[Drop/Take Fighters]");
  const PlayerRecord me = game.data.GetPlayer(game.player);
  const int sector = me.Sector;
  if (sector <= kUnionSectors) {
    SendLine(s, game.Screen().Row21 + "You can't leave fighters in the Union (sectors 1-7)");
    return;
  }
  if (!game.data.Map().IsSector(sector)) return;
  const int own = OwnFighters(game.data.GetSector(sector), game.player);
  if (own < 0) {
    SendLine(s, game.Screen().Row21 + "There are already fighters in this sector!");
    PauseWithAnsi(game);
    return;
  }
  SendLine(s, game.Screen().Row21 + "You have" + NumberText(own + me.Fighters) + " fighters available.");
  const Answer answer = Ask(game, game.Screen().Row22 + "How many fighters do you want defending this sector? ", 5);
  if (answer.text.empty() || answer.number < 0) return;
  const long long guard = WholeAnswer(answer);
  if (const char* why = Refusal(guard, me.Fighters + own - guard)) return Refuse(game, why);

  // The sector and the ship are settled in one locked step from their
  // records as they are now, so fighters lost or gained meanwhile are
  // neither kept nor made twice; the limits are checked again there.
  const char* refusal = nullptr;
  bool othersThere = false;
  int kept = -1;
  game.data.UpdateTogether(
      [&](PlayerRecord& ship, SectorRecord& r) {
        const int now = OwnFighters(r, game.player);
        othersThere = now < 0;
        if (ship.Sector != sector || othersThere) return;
        refusal = Refusal(guard, ship.Fighters + now - guard);
        if (refusal != nullptr) return;
        ship.Fighters = ClampInt16(ship.Fighters + now - guard);
        r.Fighters = ClampInt16(guard);
        r.FighterOwner = ClampInt16(guard == 0 ? 0 : game.player);
        kept = ship.Fighters;
      },
      PlayerRef(game.player), SectorRef(sector));
  if (refusal != nullptr) return Refuse(game, refusal);
  if (othersThere) {
    SendLine(s, game.Screen().Row22 + "There are already fighters in this sector!");
    PauseWithAnsi(game);
  }
  if (kept < 0) return;
  SendLine(s, game.Screen().Row22 + "Done.  You have" + NumberText(kept) + " fighter(s) in your fleet.");
  PlaySound(s, 4);
}

}  // namespace starlane
