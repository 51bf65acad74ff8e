// Runs of the real programs for the tests of every folder: a fixed fake day
// under faketime (day 0 is 10 March 2030), a new galaxy made by the real
// SLRI from its answers, and texts looked for in order on a screen.
#pragma once

#include <string>
#include <vector>

#include "gamedb/clock.h"
#include "testing/harness.h"

namespace starlane::harness {

// Noon on `day` days after day 0, as a clock reading and as FAKETIME's "@..." text.
ClockReading FakeNoon(int day);
std::string FakeTime(int day);

// `program` (a path) with `args` in `directory` at noon of `day`: the
// faketime clock library preloaded, the C locale (plain CP437 output).
SpawnOptions SpawnOnDay(const std::string& directory, int day, const std::string& program,
                        std::vector<std::string> args);

// A new temporary directory named after `stem`.
std::string MakeTestDirectory(const std::string& stem);

// Copies the files of `dataDirectory` into `directory` and runs the SLRI at
// `slri` there on day 0 with `answers`, one a line; throws when it fails.
void RunInitializer(const std::string& directory, const std::string& dataDirectory, const std::string& slri,
                    const std::vector<std::string>& answers);

// The texts of `lines`, in order, within `text`; the first missing one, or
// empty when all are there.
std::string MissingInOrder(const std::string& text, const std::vector<std::string>& lines);

}  // namespace starlane::harness
