// The warp graph and the route search shared by the game (course plotter,
// probes) and the daily run (Cabal groups, pirate fleets).
//
// FindPath is a breadth-first search: the course with the fewest warps wins,
// and among equally short courses the one found first, with each sector's
// warp slots examined in slot order and the queue first in, first out. A warp
// that names no sector of the table (the editor can store any value) is no
// warp. The search knows no screen: progress and the failure report are the
// caller's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gamedb/game_data.h"

namespace starlane {

// Six warp slots (east, NE, NW, west, SW, SE) per sector; index = sector
// number, index 0 unused; 0 = no warp.
using WarpTable = std::vector<std::array<std::int16_t, 6>>;

// The warp slots of every sector record (one range read).
WarpTable LoadWarpTable(const GameData& data);

struct Course {
  bool found = false;
  // The sectors after the start, in order, ending with the destination;
  // empty for a course from a sector to itself.
  std::vector<int> steps;

  int Hops() const { return static_cast<int>(steps.size()); }
};

// The course plotter shows a "." for every 15 sectors the search takes off
// its queue; the daily run passes nothing.
inline constexpr int kSectorsPerProgressDot = 15;
using SearchProgress = std::function<void()>;

// The shortest course from `from` to `to`. Not found when no warp chain
// leads there or either sector is outside the table. `progress` is called
// each time the count of sectors taken off the queue, plus one, reaches a
// multiple of kSectorsPerProgressDot (45 sectors taken: three calls).
Course FindPath(const WarpTable& warps, int from, int to, const SearchProgress& progress = {});

// The sysop-log line of a course that cannot be plotted.
std::string PathNotFoundLine(int from, int to);

// Appends PathNotFoundLine to the news (unless the general record stops
// news lines) and returns it, for the caller to show.
std::string LogPathNotFound(const FileOptions& options, GameData& data, int from, int to);

}  // namespace starlane
