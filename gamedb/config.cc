#include "gamedb/config.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane {
namespace {

// Splits the text into items: an item ends at a comma or a line end; blanks
// around it are dropped; a quoted item runs to its closing quote.
std::vector<std::string> SplitItems(const std::string& text) {
  std::vector<std::string> items;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string item;
    if (i < n && text[i] == '"') {
      std::size_t close = text.find('"', i + 1);
      if (close == std::string::npos) close = n;
      item = text.substr(i + 1, close - i - 1);
      i = close < n ? close + 1 : n;
      while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') ++i;
    } else {
      std::size_t end = i;
      while (end < n && text[end] != ',' && text[end] != '\n' && text[end] != '\r') ++end;
      item = TrimRight(text.substr(i, end - i));
      i = end;
    }
    if (i < n && text[i] == '\r') ++i;
    if (i < n && (text[i] == ',' || text[i] == '\n')) ++i;
    items.push_back(item);
  }
  return items;
}

int NumberItem(const std::string& item) { return WholeOrZero(LeadingNumber(item)); }

}  // namespace

GameConfig ParseConfig(const std::string& text) {
  GameConfig c;
  std::vector<std::string> items = SplitItems(text);
  auto has = [&](std::size_t k) { return items.size() >= k; };
  if (has(1)) c.topTenFile = items[0];
  if (has(2)) c.idleTime = items[1];
  if (has(3)) c.aliases = NumberItem(items[2]);
  if (has(4)) c.maxMinutes = NumberItem(items[3]);
  if (has(5)) c.debug = NumberItem(items[4]);
  if (has(6)) c.bbsInfoFile = items[5];
  if (has(7)) c.bbsType = NumberItem(items[6]);
  if (has(8)) c.gmon = NumberItem(items[7]);
  if (has(9)) c.externalMaintenance = NumberItem(items[8]);
  if (has(10)) c.network = NumberItem(items[9]);
  return c;
}

ConfigStatus ReadConfig(const FileOptions& options, GameConfig& config) {
  config = GameConfig{};
  options.TraceOpening(kConfigFile);
  std::ifstream in(options.PathOf(kConfigFile), std::ios::binary);
  if (!in) return ConfigStatus::kMissing;
  std::ostringstream text;
  text << in.rdbuf();
  config = ParseConfig(text.str());
  return ConfigStatus::kRead;
}

void WriteConfig(const FileOptions& options, const GameConfig& c) {
  WriteTextLines(options.PathOf(kConfigFile),
                 {c.topTenFile, c.idleTime, NumberText(c.aliases), NumberText(c.maxMinutes), NumberText(c.debug),
                  c.bbsInfoFile, NumberText(c.bbsType), NumberText(c.gmon), NumberText(c.externalMaintenance),
                  NumberText(c.network)});
}

}  // namespace starlane
