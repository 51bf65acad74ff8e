// The haggle over one commodity at a trading port: the quantity, the port's
// offers and the player's, and the deal or the port breaking off.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/dialogue.h"
#include "game/haggle_rules.h"
#include "game/port.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

const char* const kNames[kCommodities] = {"Ore", "Organics", "Equipment"};

std::int16_t& Cargo(PlayerRecord& r, int t) { return t == 0 ? r.Ore : t == 1 ? r.Organics : r.Equipment; }
std::int16_t& Amount(PortRecord& r, int t) { return t == 0 ? r.Ore : t == 1 ? r.Organics : r.Equipment; }

struct Trade {
  int t = 0;
  bool buying = false;  // the port sells, the player buys
  int amount = 0;       // A: the port's units on sale or wanted
  double price = 0;     // P
  double credits = 0;   // C
  int empty = 0;        // E
  int held = 0;         // Q
};

int DefaultQuantity(const Trade& d) {
  if (!d.buying) return std::min(d.amount, d.held);
  int units = std::min(d.empty, d.amount);
  if (d.price > 0 && d.credits < d.price * units) units = static_cast<int>(std::floor(d.credits / d.price));
  return units;
}

// The message refusing `units`, or nullptr when the port agrees to them.
const char* QuantityRefusal(const Trade& d, long long units) {
  if (d.buying && units > d.empty) return "You don't have enough cargo holds.";
  if (d.buying && units > d.amount) return "They're not selling that many.";
  if (!d.buying && units > d.amount) return "They don't want that many.";
  if (!d.buying && units > d.held) return "You don't have that many in your holds.";
  return nullptr;
}

// The units to trade, 0 when the player wants none.
int AskQuantity(Game& game, const Trade& d, int offered) {
  DoorSession& s = game.session;
  for (;;) {
    s.terminal.colour = 3;
    const Answer answer = Ask(game,
                              std::string("How many holds of ") + kNames[d.t] + " do you want to " +
                                  (d.buying ? "buy" : "sell") + " [" + std::to_string(offered) + "]? ",
                              2);
    const long long units = answer.text.empty() ? offered : WholeAnswer(answer);
    if (units < 1) return 0;
    const char* refusal = QuantityRefusal(d, units);
    if (refusal == nullptr) return static_cast<int>(units);
    SendLine(s, refusal, 1);
  }
}

// The player's offer at one bidding step, asked again while it is no offer.
OfferVerdict AskOffer(Game& game, Haggle& h, int step, double* offer, double* efficiency) {
  DoorSession& s = game.session;
  for (;;) {
    *offer = Ask(game, "Your offer? ", 6).number;
    const OfferVerdict verdict = JudgeOffer(h, *offer, step, efficiency);
    if (verdict == OfferVerdict::kFunny) {
      SendLine(s, "");
      SendLine(s, "That was pretty funny, Now make a serious offer.");
    } else if (verdict == OfferVerdict::kTooPoor) {
      SendLine(s, "  You only have" + NumberText(static_cast<long long>(std::floor(h.credits))) + " credits!", 1);
    } else {
      return verdict;
    }
  }
}

// Why the deal agreed on no longer fits the records as they are now (another
// node sold the port's goods or filled its wants meanwhile), or nullptr.
const char* DealRefusal(const Trade& d, int units, long long paid, PlayerRecord& p, PortRecord& r) {
  if (Amount(r, d.t) < units) {
    return d.buying ? "Sorry, they no longer have that many to sell." : "Sorry, they no longer want that many.";
  }
  if (d.buying && p.Credits < paid) return "You no longer have the credits for that.";
  if (d.buying && EmptyHolds(p) < units) return "You no longer have the empty holds for that.";
  if (!d.buying && Cargo(p, d.t) < units) return "You no longer have that many in your holds.";
  return nullptr;
}

// The deal, checked again and made in one locked step on the player and the
// port as they are now; a deal that no longer fits is refused and costs the
// player nothing. True when it was made.
bool Deal(Game& game, int port, const Trade& d, int units, double offer, double efficiency, PlayerRecord& me) {
  const int sign = d.buying ? 1 : -1;
  const long long paid = std::llround(offer);
  const char* refusal = nullptr;
  game.data.UpdateTogether(
      [&](PlayerRecord& p, PortRecord& r) {
        refusal = DealRefusal(d, units, paid, p, r);
        if (refusal == nullptr) {
          p.Credits = ClampInt32(p.Credits - sign * paid);
          Cargo(p, d.t) = ClampInt16(Cargo(p, d.t) + sign * units);
          Amount(r, d.t) = ClampInt16(Amount(r, d.t) - units);
        }
        me = p;
      },
      PlayerRef(game.player), PortRef(port));
  if (refusal != nullptr) {
    SendLine(game.session, refusal, 1);
    return false;
  }
  SendLine(game.session, d.buying ? "Sold!" : "We'll take them!", 3);
  SendLine(game.session, "", 7);
  SendLine(game.session, "Computer reports your Trading Efficiency is:" + EfficiencyText(efficiency));
  return true;
}

// The goods go elsewhere all the same, as far as the port still has them.
void NoDeal(Game& game, int port, const Trade& d, int units) {
  DoorSession& s = game.session;
  game.data.UpdatePort(port, [&](PortRecord& r) { Amount(r, d.t) = ClampInt16(std::max(0, Amount(r, d.t) - units)); });
  PlaySound(s, 5);
  s.terminal.colour = 1;
  if (!d.buying) {
    SendLine(s, "NO DEAL!  Your cargo is no worth THAT much to us!");
    return;
  }
  SendLine(s, "");
  SendLine(s, "You insult us.  We'll sell our goods to local traders.");
}

// True when the deal was made (`me` then as it left the record).
bool Bargain(Game& game, int port, const Trade& d, int maxChange, int units, PlayerRecord& me) {
  DoorSession& s = game.session;
  Haggle h{d.buying, d.price, maxChange, units, d.credits};
  s.terminal.colour = 3;
  const int bids = DrawBidCount();
  SendLine(s, "Agreed," + NumberText(units) + " units.");
  for (int step = 1; step <= bids; ++step) {
    SendLine(s, "");
    const char* lead = step == bids ? "Our final offer is" : d.buying ? "We'll sell them for" : "We'll buy them for";
    SendLine(s, lead + NumberText(AskingPrice(h)) + " credits.");
    double offer = 0, efficiency = 0;
    const OfferVerdict verdict = AskOffer(game, h, step, &offer, &efficiency);
    if (verdict == OfferVerdict::kDeal) return Deal(game, port, d, units, offer, efficiency, me);
    if (verdict == OfferVerdict::kFail) break;
  }
  NoDeal(game, port, d, units);
  return false;
}

}  // namespace

HaggleEnd HaggleOverCommodity(Game& game, int port, int t, const CommodityState& goods, PlayerRecord& me) {
  DoorSession& s = game.session;
  Trade d;
  d.t = t;
  d.buying = goods.maxChange > 0;
  d.amount = goods.amount;
  d.price = goods.price;
  d.credits = me.Credits;
  d.empty = EmptyHolds(me);
  d.held = Cargo(me, t);
  const int offered = DefaultQuantity(d);
  if (offered <= 0) return HaggleEnd::kSkipped;

  SendLine(s, "");
  SendLine(s, "You have" + NumberText(me.Credits) + " credits and" + NumberText(d.empty) + " empty cargo holds.", 1);
  SendLine(s, "");
  SendLine(s, std::string("We are ") + (d.buying ? "sell" : "buy") + "ing up to" + NumberText(d.amount) +
                  ".  You have" + NumberText(d.held) + " in your holds.");
  const int units = AskQuantity(game, d, offered);
  return units > 0 && Bargain(game, port, d, goods.maxChange, units, me) ? HaggleEnd::kDeal : HaggleEnd::kNoDeal;
}

}  // namespace starlane
