/*
 * Turns the port list text into checked entries and writes single entries back. ReadPortList loads
 * the whole file and hands it to ParsePortList, which first gathers a flat run of items and only
 * then cuts it into groups of seven, so line ends carry no meaning beyond separating items.
 * Failures come back as false with a message for the sysop.
 */
#include "init/port_list.h"

#include <fstream>
#include <sstream>

#include "gamedb/text.h"

namespace starlane {
namespace {

std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// The range is checked on the parsed value before it is narrowed to int; on failure `value` is
// left as it was.
bool WholeNumber(const std::string& item, int low, int high, int* value) {
  const auto v = ParseWholeNumber(item);
  if (!v || *v < low || *v > high) return false;
  *value = static_cast<int>(*v);
  return true;
}

}  // namespace

// A short list leaves `entries` untouched, but a bad number leaves the entries read before it, so
// callers must use them only on true.
bool ParsePortList(const std::string& text, int wanted, std::vector<PortEntry>* entries, std::string* error) {
  std::vector<std::string> items;
  std::istringstream in(text);
  std::string line;
  // Stops once enough items are in, so whatever follows the last wanted entry is neither checked
  // nor refused.
  while (std::getline(in, line) && items.size() < static_cast<std::size_t>(wanted) * 7) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty()) continue;
    for (auto& item : SplitInputItems(line)) items.push_back(std::move(item));
  }
  // Rounds down: 11 items make 1 complete entry, and the 4 left over do not count.
  const std::size_t complete = items.size() / 7;
  if (complete < static_cast<std::size_t>(wanted)) {
    *error = std::string(kPortListFile) + " holds " + std::to_string(complete) + " port entries; " +
             std::to_string(wanted) + " are needed.";
    return false;
  }
  entries->clear();
  for (int n = 0; n < wanted; ++n) {
    // Item 0 is the name, 1 to 3 the productions and 4 to 6 the price changes.
    const std::string* item = &items[static_cast<std::size_t>(n) * 7];
    PortEntry e;
    e.name = item[0];
    // A long name is cut, not refused.
    if (e.name.size() > static_cast<std::size_t>(kPortNameWidth)) e.name.resize(kPortNameWidth);
    for (int k = 0; k < 3; ++k) {
      bool ok = WholeNumber(item[1 + k], 0, kMaxPortProduction, &e.production[static_cast<std::size_t>(k)]) &&
                WholeNumber(item[4 + k], -kMaxPortPriceChange, kMaxPortPriceChange,
                            &e.maxChange[static_cast<std::size_t>(k)]);
      if (!ok) {
        *error = std::string(kPortListFile) + " entry " + std::to_string(n + 1) + " (" + e.name +
                 "): productions must be whole numbers from 0 to " + std::to_string(kMaxPortProduction) +
                 " and price changes from -" + std::to_string(kMaxPortPriceChange) + " to " +
                 std::to_string(kMaxPortPriceChange) + ".";
        return false;
      }
    }
    entries->push_back(std::move(e));
  }
  return true;
}

bool ReadPortList(const std::string& path, std::vector<PortEntry>* entries, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "The port list " + std::string(kPortListFile) + " was not found.";
    return false;
  }
  std::ostringstream text;
  // An empty file gives empty text, which is then reported as holding 0 entries.
  text << in.rdbuf();
  return ParsePortList(text.str(), kPortCount, entries, error);
}

// Keeps the item order ParsePortList expects; the quotes let a name hold commas.
std::string PortEntryLine(const PortEntry& e) {
  std::string line = "\"" + e.name + "\"";
  for (int p : e.production) line += "," + std::to_string(p);
  for (int m : e.maxChange) line += "," + std::to_string(m);
  return line;
}

}  // namespace starlane
