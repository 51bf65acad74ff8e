/*
 * Turns the scanned warps into lists of neighbours and measures them with breadth-first searches.
 * GraphFromScan builds the lists, WarpDistances walks them outward from one sector, and
 * StronglyConnected repeats that walk on the reversed graph.
 */
#include "init/sector_graph.h"

#include <algorithm>
#include <deque>

namespace starlane {
namespace {

WarpGraph Reversed(const WarpGraph& graph) {
  WarpGraph r;
  r.out.resize(graph.out.size());
  for (std::size_t s = 0; s < graph.out.size(); ++s) {
    for (int t : graph.out[s]) r.out[static_cast<std::size_t>(t)].push_back(static_cast<int>(s));
  }
  return r;
}

bool Links(const WarpGraph& graph, int from, int to) {
  const auto& o = graph.out[static_cast<std::size_t>(from)];
  return std::find(o.begin(), o.end(), to) != o.end();
}

}  // namespace

WarpGraph GraphFromScan(const GalaxyScan& scan) {
  WarpGraph graph;
  graph.out.resize(kSectorCount + 1);
  for (int s = 1; s <= kSectorCount; ++s) {
    for (std::int16_t w : scan.warps[static_cast<std::size_t>(s)]) {
      // Drops 0 and other values outside the sector range, and repeats, so a list's length is the
      // number of different neighbours.
      if (w >= 1 && w <= kSectorCount && !Links(graph, s, w)) graph.out[static_cast<std::size_t>(s)].push_back(w);
    }
  }
  return graph;
}

std::vector<int> WarpDistances(const WarpGraph& graph, int from, const std::vector<int>& blocked) {
  std::vector<int> distance(graph.out.size(), -1);
  std::vector<bool> closed(graph.out.size(), false);
  for (int b : blocked) closed[static_cast<std::size_t>(b)] = true;
  std::deque<int> queue{from};
  // The start gets 0 even if it is blocked, since blocking is tested only on entering a sector.
  distance[static_cast<std::size_t>(from)] = 0;
  while (!queue.empty()) {
    int s = queue.front();
    queue.pop_front();
    for (int t : graph.out[static_cast<std::size_t>(s)]) {
      auto ti = static_cast<std::size_t>(t);
      // A distance already set is the shortest, because the queue yields sectors in order of
      // distance.
      if (distance[ti] >= 0 || closed[ti]) continue;
      distance[ti] = distance[static_cast<std::size_t>(s)] + 1;
      queue.push_back(t);
    }
  }
  return distance;
}

bool StronglyConnected(const WarpGraph& graph) {
  // With fewer than two entries there is no sector 1 to start from.
  if (graph.out.size() < 2) return false;
  auto all = [](const std::vector<int>& d) {
    return std::all_of(d.begin() + 1, d.end(), [](int x) { return x >= 0; });
  };
  // If 1 reaches all sectors and, by the reversed graph, all reach 1, any two are joined by way of
  // 1.
  return all(WarpDistances(graph, 1)) && all(WarpDistances(Reversed(graph), 1));
}

int OneWayWarps(const WarpGraph& graph) {
  int count = 0;
  for (std::size_t s = 1; s < graph.out.size(); ++s) {
    for (int t : graph.out[s]) {
      if (!Links(graph, t, static_cast<int>(s))) ++count;
    }
  }
  return count;
}

}  // namespace starlane
