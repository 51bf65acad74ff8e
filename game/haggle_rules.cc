/*
 * Judges one haggle by plain arithmetic, with all its state in the caller's Haggle. DrawBidCount
 * settles how many offers the port makes, and AskingPrice and PortLimit work from the current
 * price. JudgeOffer changes that price only on a counter, so later asking prices and limits follow
 * the offers already made. A deal yields an efficiency that EfficiencyText can print.
 */
#include "game/haggle_rules.h"

#include <cmath>
#include <cstdio>

#include "gamedb/random.h"

namespace starlane {

int DrawBidCount() { return RandomNumber(3) + 1; }

long long AskingPrice(const Haggle& h) {
  return std::llround(std::floor(h.price * (1 + h.maxChange / 1000.0) * h.units + 0.5));
}

long long PortLimit(const Haggle& h, int step) {
  return std::llround(std::floor(h.price * (1 - h.maxChange / (250.0 * step)) * h.units + 0.5));
}

// The order of the tests decides the verdict: an absurd offer is funny even when it is also beyond
// the player's credits, and a deal is settled before the limit is looked at. Needs units above
// zero, since the counter divides by them.
OfferVerdict JudgeOffer(Haggle& h, double offer, int step, double* efficiency) {
  const double value = h.price * h.units;
  if (offer < value / 10 || offer > value * 10) return OfferVerdict::kFunny;
  if (h.buying && offer > h.credits) return OfferVerdict::kTooPoor;
  if (!h.buying && offer <= value) {
    *efficiency = offer / value;
    return OfferVerdict::kDeal;
  }
  if (h.buying && offer >= value) {
    *efficiency = value / (offer + 0.0000001);
    return OfferVerdict::kDeal;
  }
  const double limit = static_cast<double>(PortLimit(h, step));
  if ((!h.buying && offer > limit) || (h.buying && offer < limit)) return OfferVerdict::kFail;
  // Seven parts old price, three parts offer per unit: 8 with an offer of 70 for 10 units gives
  // 5.6 + 2.1 = 7.7.
  h.price = 0.7 * h.price + 0.3 * offer / h.units;
  return OfferVerdict::kCounter;
}

std::string EfficiencyText(double efficiency) {
  // A number as the system writes a single-precision value: seven
  // significant digits at most, no trailing zeros, a blank for the sign.
  char digits[32];
  // Seven digits round away the tiny term JudgeOffer adds to the divisor: 80 / 80.0000001 still
  // prints as 100.
  std::snprintf(digits, sizeof digits, "%.7g", efficiency * 100);
  std::string text = digits;
  if (text[0] != '-') text = " " + text;
  // The cut drops digits without rounding and counts the leading blank: " 97.12345" becomes "
  // 97.12".
  return text.substr(0, 6) + "%";
}

}  // namespace starlane
