#include "gamedb/port_update.h"

#include <algorithm>
#include <cmath>

#include "gamedb/text.h"

namespace starlane {
namespace {

// The stored amount (whole + fraction) brought forward by `days` of production.
// A negative `days` (an update stamped in the future) grows nothing and caps nothing.
std::int16_t Grown(int whole, int fraction, int production, int days) {
  long long amount = std::llround(whole + fraction / 10000.0);
  if (days < 0) return ClampInt16(amount);
  amount += static_cast<long long>(production) * days;
  long long cap = static_cast<long long>(production) * 10;
  return ClampInt16(std::min(amount, cap));
}

int BoundedDays(int today, int updateDay, int minuteNow, int updateMinute, bool negativeIsZero) {
  int d = ElapsedDays(today, updateDay, minuteNow, updateMinute);
  if (negativeIsZero && d < 0) d = 0;
  return std::min(d, 10);
}

// Ports and planets name their stock fields alike.
template <class R>
void GrowStocks(R& r, int days, int today, int minuteNow) {
  r.Ore = Grown(r.Ore, r.OreFraction, r.ProdOre, days);
  r.Organics = Grown(r.Organics, r.OrganicsFraction, r.ProdOrganics, days);
  r.Equipment = Grown(r.Equipment, r.EquipmentFraction, r.ProdEquipment, days);
  r.OreFraction = r.OrganicsFraction = r.EquipmentFraction = 0;
  r.UpdateDay = ClampInt16(today);
  r.UpdateMinute = ClampInt16(minuteNow);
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
    GrowStocks(r, BoundedDays(today, r.UpdateDay, minuteNow, r.UpdateMinute, false), today, minuteNow);
  });
  return PortState{updated, PortGoods(updated)};
}

PlanetRecord UpdatePlanet(GameData& data, int planet, int today, int minuteNow) {
  return data.UpdatePlanet(planet, [&](PlanetRecord& r) {
    GrowStocks(r, BoundedDays(today, r.UpdateDay, minuteNow, r.UpdateMinute, true), today, minuteNow);
  });
}

}  // namespace starlane
