// The lazy stock update of ports and planets, and port prices.
//
// A port or planet record holds its amounts as of its last update. Before it
// is shown or traded with, its amounts grow by the days since (rounded, at
// most 10) times the daily production, never above 10 days of production,
// and the record is rewritten with whole amounts. Its time stamp moves on by
// the days credited (to now after the cap), so frequent updates still grow.
// The update is one locked read-modify-write of the record.
#pragma once

#include <array>

#include "gamedb/game_data.h"

namespace starlane {

// Ore, organics, equipment.
constexpr int kCommodities = 3;
constexpr std::array<int, kCommodities> kCommodityBase = {10, 20, 35};

struct CommodityState {
  int amount = 0;      // whole units on sale or wanted
  int production = 0;  // units per day
  int maxChange = 0;   // percent: above 0 the port sells, below 0 it buys
  double price = 0;    // credits per unit; 0 when not traded

  // A commodity with no production has no price and is not traded.
  bool Traded() const { return production > 0 && maxChange != 0; }
  bool PortSells() const { return Traded() && maxChange > 0; }
  bool PortBuys() const { return Traded() && maxChange < 0; }
};

struct PortState {
  PortRecord record;  // as written by the update
  std::array<CommodityState, kCommodities> goods;
};

// Days since the last update, rounded to the nearest whole number.
int ElapsedDays(int today, int updateDay, int minuteNow, int updateMinute);

// INT(base * (1 - amount * maxChange / (production * 1000)) + 0.5); 0 when not traded.
double CommodityPrice(int base, int amount, int production, int maxChange);

// Brings port `port` up to date (class 0 is left as it is) and yields its goods and prices.
PortState UpdatePort(GameData& data, int port, int today, int minuteNow);

// The goods and prices of a port record without updating it.
std::array<CommodityState, kCommodities> PortGoods(const PortRecord& record);

// Brings planet `planet` up to date.
PlanetRecord UpdatePlanet(GameData& data, int planet, int today, int minuteNow);

}  // namespace starlane
