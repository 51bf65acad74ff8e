// PORTINIT.SL2: the names, productions and price changes of the 320 ports.
//
// Entries of seven items each (name, production of ore, organics and
// equipment, largest price change of each) follow one another; items are
// separated by commas or line ends, blank lines are skipped, and a name may be
// quoted (a quoted name may hold commas). Numbers are whole numbers: a
// production from 0 to 3000 (so ten days of stock fit a record field) and a
// price change from -300 to 300 percent.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace starlane {

inline constexpr const char* kPortListFile = "PORTINIT.SL2";
constexpr int kPortCount = 320;
constexpr int kMaxPortProduction = 3000;
constexpr int kMaxPortPriceChange = 300;
constexpr int kPortNameWidth = 33;

// The port classes in port order: class k holds ports first + 1 .. first + count,
// and the galaxy template needs that many sectors marked for it.
struct PortClass {
  int first;  // the port before the class's first
  int count;
};
inline constexpr std::array<PortClass, 4> kPortClasses = {{{0, 3}, {3, 68}, {71, 124}, {195, 125}}};

struct PortEntry {
  std::string name;
  std::array<int, 3> production{};  // ore, organics, equipment
  std::array<int, 3> maxChange{};
};

// The first `wanted` entries of `text`. Fails, with `error` naming the entry,
// on a bad number or when fewer than `wanted` entries are there.
bool ParsePortList(const std::string& text, int wanted, std::vector<PortEntry>* entries, std::string* error);

// Reads the file at `path`; a missing file fails too.
bool ReadPortList(const std::string& path, std::vector<PortEntry>* entries, std::string* error);

// The text of one entry as it is written to the file.
std::string PortEntryLine(const PortEntry& entry);

}  // namespace starlane
