// The two price reports of a port: the space dock's price list and the
// commerce report of a trading port.
#include <cmath>
#include <string>

#include "game/commands.h"
#include "gamedb/clock.h"
#include "gamedb/port_update.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

// Prints a port's prices or goods for the caller, stamped with the current date and time. The
// space dock's report works out the day's hold and fighter prices, lowers them when a sale is on,
// and returns the very figures it printed. The trading port's report sets what the port buys or
// sells beside what the player carries; one form loads both records and hands them to the other,
// which does the printing.
std::string Now() { return DateTimeText(ReadClock()); }

// A wave of about seven days between 450 and 550 credits.
int HoldPriceOn(int day) { return static_cast<int>(std::floor(std::sin(day * 0.89756) * 50 + 0.5)) + 500; }

// `sale` is a fraction of the price, and the result is rounded down: 455 at 0.25 off is 341.25, so
// 341.
int OnSale(int price, double sale) { return static_cast<int>(std::floor(price - price * sale)); }

}  // namespace

DockPrices SpecialPortReport(Game& game, int port) {
  DoorSession& s = game.session;
  DockPrices prices{HoldPriceOn(game.today), game.data.GetGeneral().FighterPrice};
  BlankLines(s, 1);
  s.flow.lineCount = 0;
  // A fraction outside these bounds, 0 included, means no sale, and the full price stands. The
  // bounds themselves count as a sale; fighters stop at 0.75 where holds go to 0.9.
  if (game.holdSale >= 0.05 && game.holdSale <= 0.9) {
    prices.hold = OnSale(prices.hold, game.holdSale);
    // The cast drops any part of a percent, so 0.125 is announced as 12. NumberText puts a blank
    // before the number, which is why the text ends right after "for".
    SendLine(s, "Special sale! Today only, holds on sale for" +
                    NumberText(static_cast<long long>(game.holdSale * 100)) + "% off!");
    BlankLines(s, 1);
    PlaySound(s, 1);
  }
  if (game.fighterSale >= 0.05 && game.fighterSale <= 0.75) {
    prices.fighter = OnSale(prices.fighter, game.fighterSale);
    SendLine(s, "Rockwell Intergalactic is selling fighters for" +
                    NumberText(static_cast<long long>(game.fighterSale * 100)) + "% off!");
    BlankLines(s, 1);
    PlaySound(s, 1);
  }
  SendLine(s, "Commerce report for " + TrimRight(game.data.GetPort(port).Name) + " " + Now());
  SendLine(s, "  Cargo holds    :" + NumberText(prices.hold) + " credits/hold");
  SendLine(s, "  Fighters       :" + NumberText(prices.fighter) + " credits/fighter");
  SendLine(s, "  Turns          : 300 credits each.");
  SendLine(s, "  Mines          : 4,000 bank credits each.");
  SendLine(s, "  Cloaking Device: 5,000 credits (lasts 15 playing days)");
  SendLine(s, "  Sector Probes  : 750 credits each.");
  BlankLines(s, 1);
  return prices;
}

void CommerceReport(Game& game, int port) {
  CommerceReport(game, game.data.GetPlayer(game.player), game.data.GetPort(port));
}

void CommerceReport(Game& game, const PlayerRecord& me, const PortRecord& record) {
  DoorSession& s = game.session;
  s.flow.lineCount = 0;
  const auto goods = PortGoods(record);
  BlankLines(s, 1);
  SendLine(s, "Commerce report for " + record.Name + ": " + Now());
  BlankLines(s, 1);
  SendLine(s, " Items     Status   # units  in holds");
  SendLine(s, " =====     ======   =======  ========", 0);
  // Names and holds must keep the order of PortGoods, as one index reads all three. The names are
  // padded to ten characters so that the columns line up.
  const char* names[kCommodities] = {"Ore.......", "Organics..", "Equipment."};
  const int holds[kCommodities] = {me.Ore, me.Organics, me.Equipment};
  for (int t = 0; t < kCommodities; ++t) {
    const CommodityState& g = goods[static_cast<std::size_t>(t)];
    // A negative maxChange marks goods the port buys; zero or more shows as selling. Both labels
    // are eight characters wide, which keeps the numbers in their columns.
    SendLine(s,
             std::string(names[t]) + (g.maxChange < 0 ? " Buying " : " Selling") + RightAlignedNumber(g.amount, 7) +
                 RightAlignedNumber(holds[t], 9),
             t + 2);
  }
}

}  // namespace starlane
