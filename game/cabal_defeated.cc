// The conquest of the Cabal's home sector, and the Cabal's answer to it.
#include <algorithm>

#include "game/commands.h"
#include "game/fight_rules.h"
#include "gamedb/clock.h"
#include "gamedb/news.h"
#include "gamedb/random.h"
#include "gamedb/text.h"

namespace starlane {

void CabalDefeated(Game& game) {
  DoorSession& s = game.session;
  const bool monitor = !s.caller.directExit;
  s.terminal.colour = 7;
  BlankLines(s, 2);
  std::string cheer = "Congratulations!  You've defeated the Evil Cabal Empire!";
  if (monitor) {
    cheer += " and gained 100,000 points!";
    s.caller.monitorPoints += 100000;
  }
  SendLine(s, cheer);
  for (int i = 0; i < 10; ++i) PlaySound(s, 2);

  // The Cabal's new fighters fill the sector as it is now: fighters that a
  // player has brought in meanwhile (or the player's own, met on arrival)
  // stay, and then the Cabal makes none.
  const int drawn = static_cast<int>(RandomFraction() * 15001 + 10000);
  const int sector = game.data.GetPlayer(game.player).Sector;
  int defence = 0;
  game.data.UpdateSector(sector, [&](SectorRecord& r) {
    if (r.Fighters > 0 && r.FighterOwner != kCabal) return;
    const int before = std::max<int>(r.Fighters, 0);
    defence = std::min(drawn, kMaxFighters - before);
    r.Fighters = ClampInt16(before + defence);
    r.FighterOwner = kCabal;
  });
  if (defence > 0) {
    SendLine(s, "Unfortunately, victory is fleeting...");
    BlankLines(s, 1);
    SendLine(s, "While you are celebrating, the Cabal with their evil 'Matter");
    SendLine(s, "Transmission Device', manage to zap several tons of ordinary");
    SendLine(s, "matter into" + NumberText(defence) + " mean and revengeful defense force fighters!");
  }
  std::string news =
      "Congratulations go to " + game.playerName + " who invaded the Cabal empire on " + DateText(ReadClock());
  if (monitor) news += " and received 100,000 points!";
  AppendNews(game.files, game.data, news);
}

}  // namespace starlane
