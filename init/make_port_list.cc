// make_port_list: writes the port list PORTINIT.SL2.
//
//   make_port_list OUTPUT
//
// 320 entries in port order: 3 space docks (class 0, which trade no goods),
// then 68 class-1, 124 class-2 and 125 class-3 trading ports. Each trading
// class sells one commodity (positive largest price change) and buys the other
// two (negative), so every good has a class that makes it and classes that
// want it:
//   class 1, works and foundries: buy ore and organics, sell equipment;
//   class 2, mines:               sell ore, buy organics and equipment;
//   class 3, farms:               buy ore, sell organics, buy equipment.
// A selling port's change stays within 20-55 % so its price never falls below
// 45 % of the base value; a buying port pays up to 160 % of it. Every traded
// commodity has a production above 0. Names are drawn from syllables with a
// fixed seed and are unique.
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "gamedb/text_file.h"
#include "init/port_list.h"

namespace starlane {
namespace {

struct Rng {
  std::uint64_t state = 0x5DEECE66Dull;
  std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  int Between(int low, int high) { return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1)); }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[Next() % v.size()];
  }
};

const std::vector<std::string> kStarts = {"Al",  "Bel", "Cor", "Dra", "El",  "Fen", "Gal",  "Hal",  "Ir",  "Jor",
                                          "Kel", "Lum", "Mar", "Nor", "Or",  "Pel", "Quel", "Ros",  "Sar", "Tal",
                                          "Ul",  "Var", "Wen", "Xan", "Yor", "Zel", "Ath",  "Bren", "Cas", "Dun"};
const std::vector<std::string> kMiddles = {"a", "e", "i", "o", "u", "an", "en", "or", "ar", "is", "el", "y"};
const std::vector<std::string> kEnds = {"dor", "mir", "th",  "ra",  "vin", "lis", "gard", "mont", "ros",
                                        "via", "nix", "ton", "lek", "mar", "sa",  "dune", "wick", "holm"};
const std::vector<std::string> kDockNames = {"Meridian Space Dock", "Halcyon Space Dock", "Vantor Space Dock"};
const std::vector<std::vector<std::string>> kKinds = {
    {},
    {"Works", "Foundry", "Forge", "Yards", "Assembly", "Fabricators"},
    {"Mines", "Quarry", "Diggings", "Ore Pits", "Smelter", "Deep Shafts"},
    {"Farms", "Fields", "Orchards", "Gardens", "Ranch", "Hydroponics"},
};

std::string UniqueName(Rng& rng, std::set<std::string>& taken, int cls) {
  while (true) {
    std::string name = rng.Pick(kStarts) + rng.Pick(kMiddles) + rng.Pick(kEnds) + " " +
                       rng.Pick(kKinds[static_cast<std::size_t>(cls)]);
    if (name.size() <= static_cast<std::size_t>(kPortNameWidth) && taken.insert(name).second) return name;
  }
}

PortEntry TradingPort(Rng& rng, std::set<std::string>& taken, int cls) {
  // The commodity each class sells: equipment, ore, organics.
  const int sells = cls == 1 ? 2 : cls == 2 ? 0 : 1;
  const int productionLow[3] = {10, 8, 5}, productionHigh[3] = {40, 30, 20};
  PortEntry e;
  e.name = UniqueName(rng, taken, cls);
  for (int t = 0; t < 3; ++t) {
    e.production[static_cast<std::size_t>(t)] = rng.Between(productionLow[t], productionHigh[t]);
    e.maxChange[static_cast<std::size_t>(t)] = t == sells ? rng.Between(20, 55) : -rng.Between(20, 60);
  }
  return e;
}

}  // namespace
}  // namespace starlane

int main(int argc, char** argv) {
  using namespace starlane;
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_port_list OUTPUT\n");
    return 2;
  }
  Rng rng;
  std::set<std::string> taken(kDockNames.begin(), kDockNames.end());
  std::vector<std::string> lines;
  for (const std::string& dock : kDockNames) lines.push_back(PortEntryLine(PortEntry{dock, {0, 0, 0}, {0, 0, 0}}));
  for (int cls = 1; cls <= 3; ++cls) {
    for (int i = 0; i < kPortClasses[cls].count; ++i) lines.push_back(PortEntryLine(TradingPort(rng, taken, cls)));
  }
  WriteTextLines(argv[1], lines);
  return 0;
}
