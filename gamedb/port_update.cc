#include "gamedb/port_update.h"

#include <algorithm>
#include <cmath>

#include "gamedb/text.h"

namespace starlane {
namespace {

constexpr int kMaxGrowthDays = 10;

// The stored amount (whole + fraction) brought forward by `days` of production.
// A negative `days` (an update stamped in the future) grows nothing and caps nothing.
std::int16_t Grown(int whole, int fraction, int production, int days) {
  long long amount = std::llround(whole + fraction / 10000.0);
  if (days < 0) return ClampInt16(amount);
  amount += static_cast<long long>(production) * days;
  long long cap = static_cast<long long>(production) * 10;
  return ClampInt16(std::min(amount, cap));
}

// Ports and planets name their stock fields alike. The stamp moves on only
// by the days credited, so that updates less than half a day apart still add
// up to whole days of growth; after the 10-day cap, or from a stamp more than
// a day in the future (a clock set back), it starts afresh from now.
template <class R>
void GrowStocks(R& r, int today, int minuteNow, bool negativeIsZero) {
  const int elapsed = ElapsedDays(today, r.UpdateDay, minuteNow, r.UpdateMinute);
  int days = std::min(elapsed, kMaxGrowthDays);
  if (negativeIsZero && days < 0) days = 0;
  r.Ore = Grown(r.Ore, r.OreFraction, r.ProdOre, days);
  r.Organics = Grown(r.Organics, r.OrganicsFraction, r.ProdOrganics, days);
  r.Equipment = Grown(r.Equipment, r.EquipmentFraction, r.ProdEquipment, days);
  r.OreFraction = r.OrganicsFraction = r.EquipmentFraction = 0;
  if (elapsed >= kMaxGrowthDays || elapsed < -1) {
    r.UpdateDay = ClampInt16(today);
    r.UpdateMinute = ClampInt16(minuteNow);
  } else if (elapsed > 0) {
    r.UpdateDay = ClampInt16(r.UpdateDay + elapsed);
  }
}

}  // namespace

int ElapsedDays(int today, int updateDay, int minuteNow, int updateMinute) {
  double days = (today - updateDay) + (minuteNow - updateMinute) / 1440.0;
  return static_cast<int>(std::lround(days));
}

double CommodityPrice(int base, int amount, int production, int maxChange) {
  if (production <= 0 || maxChange == 0) return 0;
  double factor = 1.0 - static_cast<double>(amount) * maxChange / (static_cast<double>(production) * 1000.0);
  return std::floor(base * factor + 0.5);
}

std::array<CommodityState, kCommodities> PortGoods(const PortRecord& r) {
  const int amounts[] = {r.Ore, r.Organics, r.Equipment};
  const int productions[] = {r.ProdOre, r.ProdOrganics, r.ProdEquipment};
  const int changes[] = {r.MaxChangeOre, r.MaxChangeOrganics, r.MaxChangeEquipment};
  std::array<CommodityState, kCommodities> goods{};
  for (int t = 0; t < kCommodities; ++t) {
    CommodityState& g = goods[static_cast<std::size_t>(t)];
    g.amount = amounts[t];
    g.production = productions[t];
    g.maxChange = changes[t];
    g.price = CommodityPrice(kCommodityBase[static_cast<std::size_t>(t)], g.amount, g.production, g.maxChange);
  }
  return goods;
}

PortState UpdatePort(GameData& data, int port, int today, int minuteNow) {
  PortRecord updated = data.UpdatePort(port, [&](PortRecord& r) {
    if (r.Class == 0) return;
    GrowStocks(r, today, minuteNow, false);
  });
  return PortState{updated, PortGoods(updated)};
}

PlanetRecord UpdatePlanet(GameData& data, int planet, int today, int minuteNow) {
  return data.UpdatePlanet(planet, [&](PlanetRecord& r) { GrowStocks(r, today, minuteNow, true); });
}

}  // namespace starlane
