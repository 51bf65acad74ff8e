// The space dock (class 0 ports): holds, fighters, turns, a sector mine, a
// cloaking device and probes, each offered only when the ship may have
// more and the player can pay for one.
#include <algorithm>
#include <functional>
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
    const Answer answer = Ask(game, prompt, width);
    const long long n = answer.text.empty() ? 0 : WholeAnswer(answer);
    if (n < 0) continue;
    if (n <= limit) return static_cast<int>(n);
    SendLine(game.session, tooMany);
  }
}

void ShowCredits(Game& game, long long credits) {
  SendLine(game.session, "You have" + NumberText(credits) + " credits.");
  SendLine(game.session, "");
}

// A purchase checked again and made in one locked update of the player's
// record as it is after the answer: `buy` changes the record and returns
// true, or returns false when the purchase no longer fits (the credits or
// the room it needs are gone meanwhile) and then nothing is changed.
// A ship destroyed meanwhile on another node buys nothing: the visit ends
// with the attack notice.
bool Purchase(Game& game, PlayerRecord& me, const std::function<bool(PlayerRecord&)>& buy) {
  bool made = false;
  me = game.data.UpdatePlayer(game.player, [&](PlayerRecord& r) {
    if (r.KilledBy != 0) return;
    PlayerRecord changed = r;
    made = buy(changed);
    if (made) r = changed;
  });
  if (made) return true;
  EndIfShipLost(game);
  SendLine(game.session, "That purchase is no longer possible.");
  return false;
}

// A purchase by count (holds, fighters, turns): up to `most` at `price`
// each, `fits` checked again on the record as it is then and `add` made.
// Returns the number bought.
struct CountedPurchase {
  std::string prompt;
  std::string limited;
  int width = 0;
  int most = 0;
  int price = 0;
  std::function<bool(const PlayerRecord&, int)> fits;
  std::function<void(PlayerRecord&, int)> add;
};

int BuyCounted(Game& game, PlayerRecord& me, const CountedPurchase& item) {
  const int n = AskCount(game, item.prompt, item.width, item.most, item.limited);
  const long long cost = static_cast<long long>(item.price) * n;
  if (n > 0 && !Purchase(game, me, [&](PlayerRecord& r) {
        if (!item.fits(r, n) || r.Credits < cost) return false;
        item.add(r, n);
        r.Credits = ClampInt32(r.Credits - cost);
        return true;
      })) {
    return 0;
  }
  ShowCredits(game, me.Credits);
  return n;
}

PlayerRecord BuyHolds(Game& game, PlayerRecord me, int price) {
  const int maxHolds = game.data.GetGeneral().MaxHolds;
  if (me.Holds >= maxHolds || price <= 0 || me.Credits < price) return me;
  const int most = static_cast<int>(std::min<long long>(me.Credits / price, maxHolds - me.Holds));
  BuyCounted(game, me,
             {"How many holds do you want to buy (max" + NumberText(most) + ") [0]? ",
              "Your purchase is limited to" + NumberText(most) + " cargo holds.", 4, most, price,
              [&](const PlayerRecord& r, int n) { return r.Holds + n <= maxHolds; },
              [](PlayerRecord& r, int n) { r.Holds = ClampInt16(r.Holds + n); }});
  return me;
}

// At a fighter price of 0 (before the first maintenance run) no fighters are sold.
PlayerRecord BuyFighters(Game& game, PlayerRecord me, int price) {
  if (me.Fighters >= kMaxFighters || price <= 0 || me.Credits < price) return me;
  const int most = static_cast<int>(std::min<long long>(me.Credits / price, kMaxFighters - me.Fighters));
  BuyCounted(game, me,
             {"How many fighters do you want to buy (max" + NumberText(most) + ") [0]? ",
              "Your purchase is limited to" + NumberText(most) + " fighters.", 5, most, price,
              [](const PlayerRecord& r, int n) { return r.Fighters + n <= kMaxFighters; },
              [](PlayerRecord& r, int n) { r.Fighters = ClampInt16(r.Fighters + n); }});
  return me;
}

// Turns are limited by the credits and by what the turns field can hold.
PlayerRecord BuyTurns(Game& game, PlayerRecord me) {
  if (me.Credits < kTurnPrice) return me;
  const int most = static_cast<int>(std::min<long long>(me.Credits / kTurnPrice, kMaxTurns - me.TurnsLeft));
  game.repairCounter += BuyCounted(game, me,
                                   {"How many turns do you want to buy (max " + std::to_string(most) + ") [0]? ",
                                    "Your purchase is limited to" + NumberText(most) + " turns.", 4, most, kTurnPrice,
                                    [](const PlayerRecord& r, int n) { return r.TurnsLeft + n <= kMaxTurns; },
                                    [](PlayerRecord& r, int n) { r.TurnsLeft = ClampInt16(r.TurnsLeft + n); }});
  return me;
}

PlayerRecord BuyMine(Game& game, PlayerRecord me) {
  if (me.BankCredits < kMinePrice || me.Mines >= kMaxMines) return me;
  SendLine(game.session, "Sector Mines cost 4,000 Bank credits");
  if (IsYes(Ask(game, "Would you like to buy one (Y/[N])? ", 0).text)) {
    Purchase(game, me, [](PlayerRecord& r) {
      if (r.BankCredits < kMinePrice || r.Mines >= kMaxMines) return false;
      r.Mines = ClampInt16(r.Mines + 1);
      r.BankCredits -= kMinePrice;
      return true;
    });
  }
  SendLine(game.session, "");
  return me;
}

PlayerRecord BuyCloak(Game& game, PlayerRecord me) {
  if (me.Credits < kCloakPrice || me.CloakDays < 0) return me;
  if (!IsYes(Ask(game, "Buy a CLOAKING device for 5,000 credits (Y/[N])? ", 0).text)) return me;
  if (Purchase(game, me, [](PlayerRecord& r) {
        if (r.Credits < kCloakPrice || r.CloakDays < 0) return false;
        r.Credits -= kCloakPrice;
        r.CloakDays = kCloakCharge;
        return true;
      })) {
    SendLine(game.session, "Your ship is now invisible for 15 days of play!");
  }
  return me;
}

PlayerRecord BuyProbe(Game& game, PlayerRecord me) {
  if (me.Credits < kProbePrice || me.Probes >= kMaxProbes) return me;
  if (!IsYes(Ask(game, "Buy a probe for 750 credits (Y/[N])? ", 0).text)) return me;
  Purchase(game, me, [](PlayerRecord& r) {
    if (r.Credits < kProbePrice || r.Probes >= kMaxProbes) return false;
    r.Credits -= kProbePrice;
    r.Probes = ClampInt16(r.Probes + 1);
    return true;
  });
  return me;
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
