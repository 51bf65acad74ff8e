// draw_template: draws the galaxy template TEMPLATE.SL2.
//
//   draw_template OUTPUT [SEED]
//
// The galaxy is built on the 20 x 50 cell grid from a fixed seed, so the same
// seed always draws the same file:
//  - the Union (sectors 1-7) sits in a dense cluster in the middle-left, and
//    the three space docks lie two to four warps from it;
//  - a few more dense clusters are scattered over the grid, joined by sparse
//    space: a random spanning tree of the rest with some extra links;
//  - long corridors (chains of cells with one way in and one way out) cross
//    the sparse space;
//  - the bottom-right corner is a remote region reached only through two
//    corridors. In it the Cabal's headquarters is ringed by its six hang-outs,
//    and the ring is entered only from the secondary force's cell;
//  - a few dozen links are made one-way, each kept only when every cell still
//    reaches every other.
// Before writing, the drawing is filled with a numbering, scanned exactly as
// SLRI scans it, and checked against the links it was drawn from.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "gamedb/text_file.h"
#include "init/port_list.h"
#include "init/sector_graph.h"
#include "init/template.h"

namespace starlane {
namespace {

constexpr int kCells = kGridColumns * kGridRows;
constexpr int kWantedOneWay = 40;
constexpr std::size_t kDocks = kPortClasses[0].count;  // the class-0 ports

struct Rng {
  std::uint64_t state;
  std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  double Fraction() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  int Below(int n) { return static_cast<int>(Fraction() * n); }
  bool Chance(double p) { return Fraction() < p; }
};

int Id(int row, int column) { return (row - 1) * kGridColumns + (column - 1); }
int RowOf(int id) { return id / kGridColumns + 1; }
int ColumnOf(int id) { return id % kGridColumns + 1; }
int Opposite(int d) { return (d + 3) % 6; }

// The cell one step in direction d (0 east, 1 north-east, 2 north-west, 3 west,
// 4 south-west, 5 south-east), or -1 off the grid.
int Neighbour(int id, int d) {
  const int r = RowOf(id), c = ColumnOf(id);
  const bool odd = r % 2 == 1;
  int nr = r, nc = c;
  switch (d) {
    case 0: nc = c + 1; break;
    case 3: nc = c - 1; break;
    case 1:
      nr = r - 1;
      nc = odd ? c + 1 : c;
      break;
    case 2:
      nr = r - 1;
      nc = odd ? c : c - 1;
      break;
    case 4:
      nr = r + 1;
      nc = odd ? c : c - 1;
      break;
    case 5:
      nr = r + 1;
      nc = odd ? c + 1 : c;
      break;
    default: break;
  }
  if (nr < 1 || nr > kGridRows || nc < 1 || nc > kGridColumns) return -1;
  return Id(nr, nc);
}

int HexDistance(int a, int b) {
  auto axial = [](int id, int* q, int* r) {
    const int r0 = RowOf(id) - 1, c0 = ColumnOf(id) - 1;
    *q = c0 - (r0 + (r0 & 1)) / 2;
    *r = r0;
  };
  int qa, ra, qb, rb;
  axial(a, &qa, &ra);
  axial(b, &qb, &rb);
  const int dq = qb - qa, dr = rb - ra;
  return (std::abs(dq) + std::abs(dq + dr) + std::abs(dr)) / 2;
}

enum class Kind { kField, kCorridor, kPocket };

struct Cluster {
  int row, column, radius;
};

struct Galaxy {
  std::array<std::array<bool, 6>, kCells> link{};  // cell draws its connector in direction d
  std::array<Kind, kCells> kind{};
  std::array<bool, kCells> inCluster{};
  std::array<bool, kCells> remote{};
  std::array<bool, kCells> isUnion{};
  std::array<char, kCells> marker{};
  std::vector<std::vector<int>> corridors;
  int headquarters = -1;
  int secondary = -1;
  std::vector<int> hangOuts;
  std::vector<int> docks;

  void TwoWay(int a, int d) {
    link[a][d] = true;
    link[Neighbour(a, d)][Opposite(d)] = true;
  }
};

struct Disjoint {
  std::vector<int> parent;
  explicit Disjoint(int n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  int Find(int x) { return parent[x] == x ? x : parent[x] = Find(parent[x]); }
  bool Join(int a, int b) {
    a = Find(a), b = Find(b);
    if (a == b) return false;
    parent[a] = b;
    return true;
  }
};

// The drawn links as a warp graph: cell id is vertex id + 1.
WarpGraph LinkGraph(const Galaxy& g) {
  WarpGraph graph;
  graph.out.resize(kCells + 1);
  for (int a = 0; a < kCells; ++a) {
    for (int d = 0; d < 6; ++d) {
      int b = Neighbour(a, d);
      if (b >= 0 && g.link[a][d]) graph.out[static_cast<std::size_t>(a + 1)].push_back(b + 1);
    }
  }
  return graph;
}

// Fewest links from cell `from` to every cell, by cell id; -1 where unreachable.
std::vector<int> LinkDistances(const WarpGraph& graph, int from) {
  std::vector<int> distance = WarpDistances(graph, from + 1);
  distance.erase(distance.begin());
  return distance;
}

bool IsRemote(int id) { return RowOf(id) >= 40 && ColumnOf(id) >= 13; }

// A corridor walks from `start` heading roughly `heading`, `length` steps,
// through cells that are free sparse space; its last cell is a field cell
// (outside the remote region when `leaveRemote`).
bool DrawCorridor(Galaxy& g, Rng& rng, int start, int heading, int length, bool leaveRemote) {
  std::vector<int> path{start};
  std::vector<bool> onPath(kCells, false);
  onPath[start] = true;
  for (int step = 0; step < length; ++step) {
    const int here = path.back();
    std::vector<int> choices;
    for (int d = 0; d < 6; ++d) {
      int next = Neighbour(here, d);
      if (next < 0 || onPath[next]) continue;
      if (g.kind[next] != Kind::kField || g.isUnion[next] || g.inCluster[next] || g.marker[next] != 0) continue;
      if (!leaveRemote && g.remote[next]) continue;
      bool touchesOther = false;  // keep corridors apart from each other and from this one
      for (int e = 0; e < 6; ++e) {
        int around = Neighbour(next, e);
        if (around < 0 || around == here) continue;
        if (g.kind[around] == Kind::kCorridor || (onPath[around] && around != here)) touchesOther = true;
      }
      if (touchesOther) continue;
      int turn = std::min((d - heading + 6) % 6, (heading - d + 6) % 6);
      int weight = turn == 0 ? 6 : turn == 1 ? 2 : 0;
      for (int w = 0; w < weight; ++w) choices.push_back(next);
    }
    if (choices.empty()) return false;
    int next = choices[static_cast<std::size_t>(rng.Below(static_cast<int>(choices.size())))];
    path.push_back(next);
    onPath[next] = true;
  }
  if (leaveRemote && IsRemote(path.back())) return false;
  for (std::size_t i = 1; i + 1 < path.size(); ++i) g.kind[path[i]] = Kind::kCorridor;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    for (int d = 0; d < 6; ++d) {
      if (Neighbour(path[i], d) == path[i + 1]) g.TwoWay(path[i], d);
    }
  }
  g.corridors.push_back(path);
  return true;
}

void PlaceCabal(Galaxy& g) {
  g.headquarters = Id(46, 18);
  g.kind[g.headquarters] = Kind::kPocket;
  g.marker[g.headquarters] = '*';
  for (int d = 0; d < 6; ++d) {
    int h = Neighbour(g.headquarters, d);
    g.kind[h] = Kind::kPocket;
    g.marker[h] = '^';
    g.hangOuts.push_back(h);
    g.TwoWay(g.headquarters, d);
  }
  // The ring: each hang-out links to the hang-outs beside it.
  for (int h : g.hangOuts) {
    for (int d = 0; d < 6; ++d) {
      int n = Neighbour(h, d);
      if (n >= 0 && g.marker[n] == '^') g.link[h][d] = true;
    }
  }
  // The secondary force guards the only way in, next to the north-west hang-out.
  const int gate = Neighbour(g.headquarters, 2);
  g.secondary = Neighbour(gate, 2);
  g.marker[g.secondary] = '&';
  g.TwoWay(g.secondary, 5);
}

bool FieldEdgeAllowed(const Galaxy& g, int a, int b) {
  if (g.kind[a] != Kind::kField || g.kind[b] != Kind::kField) return false;
  if (g.remote[a] != g.remote[b]) return false;
  if (a == g.secondary || b == g.secondary) return g.remote[a] && g.remote[b];
  return true;
}

bool Build(Galaxy& g, Rng& rng) {
  for (int id = 0; id < kCells; ++id) g.remote[id] = IsRemote(id);
  for (const UnionCell& u : kUnionCells) g.isUnion[Id(u.row, u.column)] = true;
  const std::vector<Cluster> clusters = {
      {25, 10, 3}, {6, 5, 2}, {5, 15, 3}, {14, 10, 2}, {17, 17, 2}, {33, 4, 3}, {35, 14, 2}, {44, 6, 2}, {48, 14, 1},
  };
  for (int id = 0; id < kCells; ++id) {
    for (const Cluster& c : clusters) {
      if (HexDistance(id, Id(c.row, c.column)) <= c.radius) g.inCluster[id] = true;
    }
  }
  PlaceCabal(g);

  // Two corridors leave the remote region; more cross the sparse space.
  for (int n = 0; n < 8; ++n) {
    const bool leaveRemote = n < 2;
    bool drawn = false;
    for (int tries = 0; tries < 500 && !drawn; ++tries) {
      int start = rng.Below(kCells);
      if (g.kind[start] != Kind::kField || g.marker[start] != 0 || g.isUnion[start] || g.inCluster[start]) continue;
      if (g.remote[start] != leaveRemote) continue;
      int heading = leaveRemote ? 1 + rng.Below(3) : rng.Below(6);
      int length = leaveRemote ? 13 + rng.Below(5) : 10 + rng.Below(11);
      drawn = DrawCorridor(g, rng, start, heading, length, leaveRemote);
    }
    if (!drawn) return false;
  }

  // The sparse space: a random spanning tree (randomized Kruskal), corridors
  // counting as links between their ends.
  Disjoint sets(kCells);
  for (const auto& path : g.corridors) {
    for (std::size_t i = 1; i < path.size(); ++i) sets.Join(path[i - 1], path[i]);
  }
  for (int h : g.hangOuts) sets.Join(h, g.headquarters);
  sets.Join(g.secondary, g.hangOuts[2]);
  std::vector<std::pair<int, int>> edges;  // (cell, direction), each pair of cells once
  for (int a = 0; a < kCells; ++a) {
    for (int d : {0, 4, 5}) {
      int b = Neighbour(a, d);
      if (b >= 0 && FieldEdgeAllowed(g, a, b)) edges.emplace_back(a, d);
    }
  }
  for (std::size_t i = edges.size(); i > 1; --i)
    std::swap(edges[i - 1], edges[static_cast<std::size_t>(rng.Below(static_cast<int>(i)))]);
  std::vector<bool> used(edges.size(), false);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    auto [a, d] = edges[i];
    if (sets.Join(a, Neighbour(a, d))) {
      g.TwoWay(a, d);
      used[i] = true;
    }
  }
  for (int id = 0; id < kCells; ++id) {
    if (sets.Find(id) != sets.Find(0)) return false;
  }
  // Extra links: nearly all inside clusters and the Union, few elsewhere.
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (used[i]) continue;
    auto [a, d] = edges[i];
    int b = Neighbour(a, d);
    double p = (g.isUnion[a] && g.isUnion[b]) ? 1.0 : (g.inCluster[a] && g.inCluster[b]) ? 0.8 : 0.3;
    if (rng.Chance(p)) g.TwoWay(a, d);
  }
  for (int a = 0; a < kCells; ++a) {
    for (int d = 0; d < 6; ++d) {
      int b = Neighbour(a, d);
      if (b >= 0 && g.isUnion[a] && g.isUnion[b]) g.TwoWay(a, d);
    }
  }
  if (!StronglyConnected(LinkGraph(g))) return false;

  // One-way links, each kept only while the galaxy stays strongly connected.
  std::vector<std::pair<int, int>> twoWay;
  for (int a = 0; a < kCells; ++a) {
    for (int d = 0; d < 6; ++d) {
      int b = Neighbour(a, d);
      if (b < 0 || b < a || !g.link[a][d] || !g.link[b][Opposite(d)]) continue;
      if (g.isUnion[a] || g.isUnion[b] || a == g.secondary || b == g.secondary) continue;
      twoWay.emplace_back(a, d);
    }
  }
  for (std::size_t i = twoWay.size(); i > 1; --i)
    std::swap(twoWay[i - 1], twoWay[static_cast<std::size_t>(rng.Below(static_cast<int>(i)))]);
  int oneWay = 0;
  for (auto [a, d] : twoWay) {
    if (oneWay == kWantedOneWay) break;
    int b = Neighbour(a, d);
    int from = a, dir = d;
    if (rng.Chance(0.5)) from = b, dir = Opposite(d);
    int to = Neighbour(from, dir);
    g.link[to][Opposite(dir)] = false;  // keep from -> to only
    if (StronglyConnected(LinkGraph(g))) {
      ++oneWay;
    } else {
      g.link[to][Opposite(dir)] = true;
    }
  }
  if (oneWay < kWantedOneWay) return false;

  // Space docks two to four warps out of sector 1 and back, apart from each other.
  const int home = Id(25, 10);
  const WarpGraph graph = LinkGraph(g);
  std::vector<int> out = LinkDistances(graph, home);
  std::vector<int> candidates;
  for (int id = 0; id < kCells; ++id) {
    if (g.isUnion[id] || g.kind[id] != Kind::kField || g.marker[id] != 0) continue;
    if (out[id] >= 2 && out[id] <= 4 && LinkDistances(graph, id)[home] <= 5) candidates.push_back(id);
  }
  for (std::size_t i = candidates.size(); i > 1; --i)
    std::swap(candidates[i - 1], candidates[static_cast<std::size_t>(rng.Below(static_cast<int>(i)))]);
  for (int c : candidates) {
    if (g.docks.size() == kDocks) break;
    bool apart = std::all_of(g.docks.begin(), g.docks.end(), [&](int d) { return HexDistance(c, d) >= 4; });
    if (apart) {
      g.docks.push_back(c);
      g.marker[c] = '$';
    }
  }
  if (g.docks.size() < kDocks) return false;

  // Trading ports: the other cells with a port, clusters three times as
  // likely as open space.
  std::vector<std::pair<double, int>> keys;
  for (int id = 0; id < kCells; ++id) {
    if (g.isUnion[id] || g.marker[id] != 0) continue;
    double weight = g.inCluster[id] ? 3.0 : g.kind[id] == Kind::kCorridor ? 0.7 : 1.0;
    keys.emplace_back(std::pow(rng.Fraction(), 1.0 / weight), id);
  }
  std::sort(keys.begin(), keys.end(), std::greater<>());
  const char classes[] = {'!', '@', '#'};  // classes 1-3
  std::vector<int> chosen;
  for (int i = 0; i < kPortCount - kPortClasses[0].count; ++i)
    chosen.push_back(keys[static_cast<std::size_t>(i)].second);
  for (std::size_t i = chosen.size(); i > 1; --i)
    std::swap(chosen[i - 1], chosen[static_cast<std::size_t>(rng.Below(static_cast<int>(i)))]);
  std::size_t next = 0;
  for (int k = 1; k < 4; ++k) {
    for (int i = 0; i < kPortClasses[k].count; ++i) g.marker[chosen[next++]] = classes[k - 1];
  }
  return true;
}

std::vector<std::string> Draw(const Galaxy& g) {
  std::vector<std::string> lines(kTemplateLineCount, std::string(kMapPadWidth + 1, ' '));
  for (int id = 0; id < kCells; ++id) {
    const int r = RowOf(id), c = ColumnOf(id);
    const std::size_t p = static_cast<std::size_t>(CellPosition(c, r));  // index in the line: the margin is index 0
    std::string& number = lines[static_cast<std::size_t>(3 * r - 3)];
    std::string text = "...";
    for (const UnionCell& u : kUnionCells) {
      if (u.row == r && u.column == c) text = "00" + std::to_string(u.sector);
    }
    number.replace(p, 3, text);
    if (g.marker[id] != 0) number[p + 3] = g.marker[id];
    // East-west: "----" both ways, "--->" or "<---" one way.
    int east = Neighbour(id, 0);
    if (east >= 0) {
      bool toEast = g.link[id][0], toWest = g.link[east][3];
      if (toEast && toWest)
        number.replace(p + 4, 4, "----");
      else if (toEast)
        number.replace(p + 4, 4, "--->");
      else if (toWest)
        number.replace(p + 4, 4, "<---");
    }
    if (r > 1) {
      std::string& above = lines[static_cast<std::size_t>(3 * r - 4)];
      if (g.link[id][2]) above[p] = '\\';
      if (g.link[id][1]) above[p + 3] = '/';
    }
    if (r < kGridRows) {
      std::string& below = lines[static_cast<std::size_t>(3 * r - 2)];
      if (g.link[id][4]) below[p] = '/';
      if (g.link[id][5]) below[p + 3] = '\\';
    }
  }
  for (std::string& line : lines) {
    std::size_t end = line.find_last_not_of(' ');
    line.resize(std::max<std::size_t>(end == std::string::npos ? 0 : end + 1, 8), ' ');
  }
  return lines;
}

// Fills the drawing with a numbering, scans it as SLRI does and compares every
// warp with the links it was drawn from.
bool Verify(const Galaxy& g, const std::vector<std::string>& lines, std::string* why) {
  SectorGrid grid;
  std::array<int, kCells> sectorOf{};
  int nextSector = 8;
  for (int id = 0; id < kCells; ++id) {
    int sector = 0;
    for (const UnionCell& u : kUnionCells) {
      if (Id(u.row, u.column) == id) sector = u.sector;
    }
    if (sector == 0) sector = nextSector++;
    sectorOf[id] = sector;
    grid.Set(ColumnOf(id), RowOf(id), sector);
  }
  std::vector<std::string> map = MapHeader(ClockReading{});
  for (const std::string& line : FillTemplate(GalaxyTemplate{lines}, grid)) map.push_back(line);
  GalaxyScan scan = ScanMap(ReadMapText(map));
  if (scan.sectorsFound != kSectorCount) {
    *why = "the scan found " + std::to_string(scan.sectorsFound) + " sectors";
    return false;
  }
  for (int id = 0; id < kCells; ++id) {
    for (int d = 0; d < 6; ++d) {
      int b = Neighbour(id, d);
      int expected = b >= 0 && g.link[id][d] ? sectorOf[b] : 0;
      if (scan.warps[static_cast<std::size_t>(sectorOf[id])][static_cast<std::size_t>(d)] != expected) {
        *why = "warp " + std::to_string(d + 1) + " of row " + std::to_string(RowOf(id)) + " column " +
               std::to_string(ColumnOf(id)) + " reads wrong";
        return false;
      }
    }
  }
  if (!StronglyConnected(GraphFromScan(scan))) {
    *why = "the scanned galaxy is not strongly connected";
    return false;
  }
  return true;
}

void Report(const Galaxy& g) {
  int links = 0, deadEnds = 0;
  for (int id = 0; id < kCells; ++id) {
    int n = 0;
    for (int d = 0; d < 6; ++d) n += g.link[id][d] ? 1 : 0;
    links += n;
    if (n == 1) ++deadEnds;
  }
  std::vector<int> out = LinkDistances(LinkGraph(g), Id(25, 10));
  std::printf("warps %d (%.2f per sector), dead ends %d, farthest %d, Cabal HQ %d warps from sector 1\n", links,
              links / static_cast<double>(kCells), deadEnds, *std::max_element(out.begin(), out.end()),
              out[g.headquarters]);
  for (int d : g.docks) std::printf("space dock at row %d column %d, %d warps out\n", RowOf(d), ColumnOf(d), out[d]);
  for (const auto& c : g.corridors) std::printf("corridor of %zu cells\n", c.size() - 2);
}

}  // namespace
}  // namespace starlane

int main(int argc, char** argv) {
  using namespace starlane;
  if (argc < 2) {
    std::fprintf(stderr, "usage: draw_template OUTPUT [SEED]\n");
    return 2;
  }
  std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  for (int attempt = 0; attempt < 1000; ++attempt, ++seed) {
    Rng rng{seed * 0x9E3779B97F4A7C15ull + 1};
    Galaxy g;
    if (!Build(g, rng)) continue;
    std::vector<std::string> lines = Draw(g);
    std::string why;
    if (!Verify(g, lines, &why)) {
      std::fprintf(stderr, "seed %llu: %s\n", static_cast<unsigned long long>(seed), why.c_str());
      return 1;
    }
    WriteTextLines(argv[1], lines);
    std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
    Report(g);
    return 0;
  }
  std::fprintf(stderr, "no seed drew a galaxy\n");
  return 1;
}
