// The rules of one haggle over a commodity at a trading port: the port's
// asking price, its limit at each bidding step, and how it answers an offer.
#pragma once

#include <string>

namespace starlane {

struct Haggle {
  bool buying = false;  // the port sells and the player buys
  double price = 0;     // the port's price per unit; moves towards the offers
  int maxChange = 0;    // percent: above 0 the port sells, below 0 it buys
  int units = 0;        // N, the units agreed on
  double credits = 0;   // the player's credits when the haggle began
};

enum class OfferVerdict {
  kFunny,    // below a tenth or above ten times the value: ask again
  kTooPoor,  // buying for more than the player has: ask again
  kDeal,
  kCounter,  // the port gives ground and names a new price
  kFail,     // the port breaks off
};

// The number of offers the port will make: 2 to 4 (one draw).
int DrawBidCount();

// The price the port names: INT(P x (1 + K / 1000) x N + 0.5).
long long AskingPrice(const Haggle& haggle);

// How far the port lets itself be pushed at bidding step `step` (1, 2, ...):
// INT(P x (1 - K / (250 x step)) x N + 0.5).
long long PortLimit(const Haggle& haggle, int step);

// Judges `offer` at bidding step `step`. A counter moves the price towards
// the offer; a deal sets `efficiency` (1 = the full value).
OfferVerdict JudgeOffer(Haggle& haggle, double offer, int step, double* efficiency);

// The efficiency as the trading computer reports it: the first six
// characters of efficiency x 100 written as a number with its blank.
std::string EfficiencyText(double efficiency);

}  // namespace starlane
