// The space dock (class 0 ports): holds, fighters, turns, a sector mine, a
// cloaking device and probes, each offered only when the ship may have
// more and the player can pay for one.
#include <algorithm>
#include <string>

#include "game/commands.h"
#include "game/dialogue.h"
#include "game/fight_rules.h"
#include "game/port.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

constexpr int kTurnPrice = 300;
constexpr int kMinePrice = 4000;
constexpr int kMaxMines = 20;
constexpr int kCloakPrice = 5000;
constexpr int kCloakCharge = -15;  // fifteen log-ons of energy
constexpr int kProbePrice = 750;
constexpr int kMaxProbes = 31;
constexpr int kMaxTurns = 32767;  // the record field's limit

// Asks for a count from 0 to `limit`; negative answers ask again, larger
// ones get `tooMany` and ask again.
int AskCount(Game& game, const std::string& prompt, int width, int limit, const std::string& tooMany) {
  for (;;) {
    const std::string answer = Ask(game, prompt, width);
    const long long n = answer.empty() ? 0 : WholeAnswer(game);
    if (n < 0) continue;
    if (n <= limit) return static_cast<int>(n);
    SendLine(game.session, tooMany);
  }
}

void ShowCredits(Game& game, long long credits) {
  SendLine(game.session, "You have" + NumberText(credits) + " credits.");
  SendLine(game.session, "");
}

PlayerRecord Spend(Game& game, const std::function<void(PlayerRecord&)>& change) {
  return game.data.UpdatePlayer(game.player, change);
}

PlayerRecord BuyHolds(Game& game, PlayerRecord me, int price) {
  const int maxHolds = game.data.GetGeneral().MaxHolds;
  if (me.Holds >= maxHolds || price <= 0 || me.Credits < price) return me;
  const int most = static_cast<int>(std::min<long long>(me.Credits / price, maxHolds - me.Holds));
  const int n = AskCount(game, "How many holds do you want to buy (max" + NumberText(most) + ") [0]? ", 4, most,
                         "Your purchase is limited to" + NumberText(most) + " cargo holds.");
  me = Spend(game, [&](PlayerRecord& r) {
    r.Holds = ClampInt16(r.Holds + n);
    r.Credits = ClampInt32(r.Credits - static_cast<long long>(price) * n);
  });
  ShowCredits(game, me.Credits);
  return me;
}

// At a fighter price of 0 (before the first maintenance run) no fighters are sold.
PlayerRecord BuyFighters(Game& game, PlayerRecord me, int price) {
  if (me.Fighters >= kMaxFighters || price <= 0 || me.Credits < price) return me;
  const int most = static_cast<int>(std::min<long long>(me.Credits / price, kMaxFighters - me.Fighters));
  const int n = AskCount(game, "How many fighters do you want to buy (max" + NumberText(most) + ") [0]? ", 5, most,
                         "Your purchase is limited to" + NumberText(most) + " fighters.");
  me = Spend(game, [&](PlayerRecord& r) {
    r.Fighters = ClampInt16(r.Fighters + n);
    r.Credits = ClampInt32(r.Credits - static_cast<long long>(price) * n);
  });
  ShowCredits(game, me.Credits);
  return me;
}

// Turns are limited by the credits and by what the turns field can hold.
PlayerRecord BuyTurns(Game& game, PlayerRecord me) {
  if (me.Credits < kTurnPrice) return me;
  const int most = static_cast<int>(std::min<long long>(me.Credits / kTurnPrice, kMaxTurns - me.TurnsLeft));
  const int n = AskCount(game, "How many turns do you want to buy (max " + std::to_string(most) + ") [0]? ", 4, most,
                         "Your purchase is limited to" + NumberText(most) + " turns.");
  me = Spend(game, [&](PlayerRecord& r) {
    r.TurnsLeft = ClampInt16(r.TurnsLeft + n);
    r.Credits = ClampInt32(r.Credits - static_cast<long long>(kTurnPrice) * n);
  });
  game.repairCounter += n;
  ShowCredits(game, me.Credits);
  return me;
}

PlayerRecord BuyMine(Game& game, PlayerRecord me) {
  if (me.BankCredits < kMinePrice || me.Mines >= kMaxMines) return me;
  SendLine(game.session, "Sector Mines cost 4,000 Bank credits");
  if (IsYes(Ask(game, "Would you like to buy one (Y/[N])? ", 0))) {
    me = Spend(game, [](PlayerRecord& r) {
      r.Mines = ClampInt16(r.Mines + 1);
      r.BankCredits -= kMinePrice;
    });
  }
  SendLine(game.session, "");
  return me;
}

PlayerRecord BuyCloak(Game& game, PlayerRecord me) {
  if (me.Credits < kCloakPrice || me.CloakDays < 0) return me;
  if (!IsYes(Ask(game, "Buy a CLOAKING device for 5,000 credits (Y/[N])? ", 0))) return me;
  me = Spend(game, [](PlayerRecord& r) {
    r.Credits -= kCloakPrice;
    r.CloakDays = kCloakCharge;
  });
  SendLine(game.session, "Your ship is now invisible for 15 days of play!");
  return me;
}

PlayerRecord BuyProbe(Game& game, PlayerRecord me) {
  if (me.Credits < kProbePrice || me.Probes >= kMaxProbes) return me;
  if (!IsYes(Ask(game, "Buy a probe for 750 credits (Y/[N])? ", 0))) return me;
  return Spend(game, [](PlayerRecord& r) {
    r.Credits -= kProbePrice;
    r.Probes = ClampInt16(r.Probes + 1);
  });
}

}  // namespace

void SpaceDock(Game& game, int port) {
  const DockPrices prices = SpecialPortReport(game, port);
  PlayerRecord me = game.data.GetPlayer(game.player);
  ShowCredits(game, me.Credits);
  me = BuyHolds(game, me, prices.hold);
  me = BuyFighters(game, me, prices.fighter);
  me = BuyTurns(game, me);
  me = BuyMine(game, me);
  me = BuyCloak(game, me);
  BuyProbe(game, me);
  game.redisplay = true;
  if (game.AnsiOn()) ShowCommandHelp(game.session);
}

}  // namespace starlane
