// The conquest of the Cabal's home sector, and the Cabal's answer to it.
#include "game/commands.h"
#include "gamedb/clock.h"
#include "gamedb/news.h"
#include "gamedb/random.h"
#include "gamedb/text.h"

namespace starlane {

void CabalDefeated(Game& game) {
  DoorSession& s = game.session;
  const bool monitor = s.directExit == 0;
  s.colour = 7;
  BlankLines(s, 2);
  std::string cheer = "Congratulations!  You've defeated the Evil Cabal Empire!";
  if (monitor) {
    cheer += " and gained 100,000 points!";
    s.monitorPoints += 100000;
  }
  SendLine(s, cheer);
  for (int i = 0; i < 10; ++i) PlaySound(s, 2);

  const int defence = static_cast<int>(RandomFraction() * 15001 + 10000);
  SendLine(s, "Unfortunately, victory is fleeting...");
  BlankLines(s, 1);
  SendLine(s, "While you are celebrating, the Cabal with their evil 'Matter");
  SendLine(s, "Transmission Device', manage to zap several tons of ordinary");
  SendLine(s, "matter into" + NumberText(defence) + " mean and revengeful defense force fighters!");

  const int sector = game.data.GetPlayer(game.player).Sector;
  game.data.UpdateSector(sector, [&](SectorRecord& r) {
    r.Fighters = static_cast<std::int16_t>(defence);
    r.FighterOwner = kCabal;
  });
  std::string news = "Congratulations go to " + game.playerName + " who invaded the Cabal empire on " +
                     DateText(ReadClock());
  if (monitor) news += " and received 100,000 points!";
  AppendNews(game.files, game.data, news);
}

}  // namespace starlane
