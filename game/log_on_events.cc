// The events of every log-on, in their order: the on-line mark, the radio
// messages, the ANSI preference, a ship lost outside the galaxy, the cloak's
// charge, Cabal sabotage, the day's sales and the lottery.
#include "game/log_on.h"

#include "gamedb/random.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

constexpr int kSabotageSafeHolds = 20;

void MarkOnLine(Game& game) {
  game.data.UpdatePlayer(game.player, [](PlayerRecord& p) { p.OnLine = -1; });
  game.session.flow.loggedIn = true;
}

// The checks before each locked update below look at `player`, read once
// after the radio messages; each update checks again on a fresh read.
void MoveIntoGalaxy(Game& game, const PlayerRecord& player) {
  if (player.Sector > 0 && player.Sector <= game.SectorCount()) return;
  SendLine(game.session, "You are being moved to sector 1.");
  game.data.UpdatePlayer(game.player, [&](PlayerRecord& p) {
    if (p.Sector > 0 && p.Sector <= game.SectorCount()) return;
    p.Sector = 1;
    p.LastSector = 2;
  });
}

// Each log-on with a cloaking device uses one charge; the last one is gone
// with a warning.
void UseCloakCharge(Game& game, const PlayerRecord& player) {
  if (player.CloakDays >= 0) return;
  SendLine(game.session);
  SendLine(game.session,
           player.CloakDays == -1 ? "Your Cloaking Device has run out of energy!" : "Uncloaking your ship");
  game.data.UpdatePlayer(game.player, [](PlayerRecord& p) {
    if (p.CloakDays < 0) ++p.CloakDays;
    p.Cloaked = 0;
  });
}

void CabalSabotage(Game& game, const PlayerRecord& player) {
  if (game.newPlayer) return;
  if (player.Holds <= kSabotageSafeHolds) return;
  const int draw = RandomNumber(50);
  if (draw < 23 || draw > 27) return;
  int lost = 0;
  game.data.UpdatePlayer(game.player, [&](PlayerRecord& p) {
    lost = p.Holds / 5;
    p.Ore = p.Organics = p.Equipment = 0;
    p.Holds = static_cast<std::int16_t>(p.Holds - lost);
  });
  SendLine(game.session);
  SendLine(game.session, "CABAL SABOTAGE! A bomb has exploded in the ");
  SendLine(game.session, "cargo bay destroying all cargo and" + NumberText(lost) + " holds");
  PlaySound(game.session, 5);
}

}  // namespace

void RunLogOnEvents(Game& game) {
  MarkOnLine(game);
  ReviewRadioMessages(game);
  const PlayerRecord player = game.data.GetPlayer(game.player);
  game.session.terminal.TakeColourSetting(player.Ansi);
  game.session.terminal.playsMusic = player.Music == 1;
  MoveIntoGalaxy(game, player);
  UseCloakCharge(game, player);
  CabalSabotage(game, player);
  if (!game.onToday && game.general.SalesAllowed != 0) DaySales(game);
  LotteryOffer(game);
}

}  // namespace starlane
