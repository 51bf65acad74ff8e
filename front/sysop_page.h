// The sysop's page of a hosted game, read-only: the nodes in use, today's
// news, the rankings, the live galaxy picture and charts of the day's
// figures. Everything is read from the game files as they are (range reads,
// each lock held for its read only); nothing here writes to the game: the
// rankings are the ones the game last stored, not made anew.
//
// The page is one HTML document whose <main> is refreshed in place: its
// script fetches the view (the same <main> alone) every 30 seconds and the
// picture with it. No secret is on it: no password, hash or drop-file
// path.
#pragma once

#include <string>
#include <vector>

#include "gamedb/clock.h"
#include "gamedb/daily_figures.h"
#include "gamedb/record_file.h"

namespace starlane {

struct SysopNode {
  int node = 0;
  std::string player;  // as the node's drop file names the caller
  std::string since;   // mm-dd-yyyy hh:mm:ss the call began
  int sector = 0;      // where the ship is now (0: not found)
};

struct SysopRank {
  int record = 0;
  std::string name;
  int team = 0;
  long long value = 0;  // the worth the last ranking stored
  int sector = 0;
};

struct SysopView {
  std::string now;                    // mm-dd-yyyy hh:mm:ss
  std::vector<SysopNode> nodes;       // the front door's nodes in use
  std::vector<std::string> news;      // today's lines of SLMESG.DAT
  std::vector<SysopRank> rankings;    // in ranking order
  std::vector<DailyFigures> figures;  // SLDAILY.CSV, the last days
};

// The page's addresses under the hosting's web server.
inline constexpr const char* kSysopPath = "/sysop";
inline constexpr const char* kSysopViewPath = "/sysop/view";
inline constexpr const char* kSysopGalaxyPath = "/sysop/galaxy.svg";

// The game of `files` as the page shows it; `nodes` is the front door's node
// count.
SysopView ReadSysopView(const FileOptions& files, int nodes, const ClockReading& now);

// The whole page, and its <main> alone (what the refresh fetches).
std::string SysopPageHtml(const SysopView& view);
std::string SysopViewHtml(const SysopView& view);

// The live galaxy picture of the page.
std::string SysopGalaxySvg(const FileOptions& files);

// True when `typed` is the editor password (the general record read now,
// checked against its salted hash as the editor checks it).
bool SysopPasswordMatches(const FileOptions& files, const std::string& typed);

}  // namespace starlane
