/*
 * Turns the settings text into a GameConfig and back. ParseConfig flattens all lines into one
 * list, so a setting is known by its position in the whole file and not by its line. WriteConfig
 * emits the same order, and the two must be changed together.
 */
#include "gamedb/config.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane {
namespace {

// The items of the whole file, line by line.
std::vector<std::string> SplitItems(const std::string& text) {
  std::vector<std::string> items;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The file is read in binary, so a CR LF ending leaves its CR on the line, where it would
    // become part of the last item.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (std::string& item : SplitInputItems(line)) items.push_back(std::move(item));
  }
  return items;
}

int NumberItem(const std::string& item) { return WholeOrZero(LeadingNumber(item)); }

}  // namespace

GameConfig ParseConfig(const std::string& text) {
  GameConfig c;
  std::vector<std::string> items = SplitItems(text);
  // Positions count from 1, so has(3) guards items[2]; a file of two items leaves aliases at 0 and
  // maxMinutes at 30.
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
  // Reset before the open, so a missing file leaves the defaults and not the caller's old values.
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
  WriteTextLines(
      options.PathOf(kConfigFile),
      {c.topTenFile, c.idleTime, NumberText(c.aliases), NumberText(c.maxMinutes), NumberText(c.debug), c.bbsInfoFile,
       NumberText(c.bbsType), NumberText(c.gmon), NumberText(c.externalMaintenance), NumberText(c.network)});
}

}  // namespace starlane
