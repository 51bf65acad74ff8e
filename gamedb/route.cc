/*
 * Turns the stored sector records into a warp table, searches it breadth-first and words the
 * failure line for the log. LoadWarpTable copies the slots unchecked, so FindPath drops bad
 * targets itself. A caller that gets no course can pass the same two sectors to LogPathNotFound,
 * which words, logs and returns the line.
 */
#include "gamedb/route.h"

#include <algorithm>

#include "gamedb/news.h"
#include "gamedb/text.h"

namespace starlane {

WarpTable LoadWarpTable(const GameData& data) {
  const std::vector<SectorRecord> sectors = data.GetSectors();
  WarpTable warps(sectors.size());
  for (std::size_t s = 1; s < sectors.size(); ++s) {
    for (int d = 1; d <= 6; ++d) warps[s][static_cast<std::size_t>(d - 1)] = sectors[s].Warp(d);
  }
  return warps;
}

Course FindPath(const WarpTable& warps, int from, int to, const SearchProgress& progress) {
  Course course;
  const int sectors = static_cast<int>(warps.size()) - 1;
  if (from < 1 || from > sectors || to < 1 || to > sectors) return course;
  if (from == to) {
    course.found = true;
    return course;
  }
  // cameFrom[s]: the sector s was first reached from; 0 = not reached, -1 = the start.
  std::vector<int> cameFrom(warps.size(), 0);
  std::vector<int> queue;
  queue.reserve(warps.size());
  queue.push_back(from);
  // The start counts as reached, so a warp leading back to it is not queued again.
  cameFrom[static_cast<std::size_t>(from)] = -1;
  std::size_t head = 0;
  while (head < queue.size()) {
    const int current = queue[head++];
    for (const std::int16_t w : warps[static_cast<std::size_t>(current)]) {
      if (w < 1 || w > sectors || cameFrom[static_cast<std::size_t>(w)] != 0) continue;
      cameFrom[static_cast<std::size_t>(w)] = current;
      queue.push_back(w);
    }
    // The queue position of the next sector to take, counted from 1.
    if (progress && (head + 1) % kSectorsPerProgressDot == 0) progress();
    // Stops once the destination is reached, not when it is taken: the first arrival is already
    // the shortest, since the queue runs in order of distance.
    if (cameFrom[static_cast<std::size_t>(to)] != 0) break;
  }
  if (cameFrom[static_cast<std::size_t>(to)] == 0) return course;
  course.found = true;
  // Walks back from the destination: with 5 reached from 4 and 4 from the start 1, it collects 5,
  // 4, which is then reversed to 4, 5.
  for (int x = to; x != from; x = cameFrom[static_cast<std::size_t>(x)]) course.steps.push_back(x);
  std::reverse(course.steps.begin(), course.steps.end());
  return course;
}

std::string PathNotFoundLine(int from, int to) {
  return "*** Error - Sector path not found - from sector" + NumberText(from) + " to sector " + NumberText(to);
}

std::string LogPathNotFound(const FileOptions& options, GameData& data, int from, int to) {
  std::string line = PathNotFoundLine(from, to);
  AppendNews(options, data, line);
  return line;
}

}  // namespace starlane
