// Figures of the benchmarks that compare a small game with a full one: a
// median of samples, and one figure reported at both sizes with its ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace starlane::testing {

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// `name`_250, `name`_31346 and their ratio (0 when the small figure is 0).
inline void ReportAtBothSizes(benchmark::State& state, const std::string& name, double few, double many) {
  state.counters[name + "_250"] = few;
  state.counters[name + "_31346"] = many;
  state.counters[name + "_ratio"] = few > 0 ? many / few : 0;
}

}  // namespace starlane::testing
