// The one random generator of all programs.
//
// Seeded from the clock at start. ReseedFromClock() mixes the clock's
// seconds into the generator's state without restarting it, so two draws in
// the same clock second still differ.
#pragma once

#include <cstdint>

namespace starlane {

// A whole number 1 .. n (INT(RND * n) + 1); n below 1 gives 1.
int RandomNumber(int n);

// A uniform whole number low .. high.
int RandomBetween(int low, int high);

// RND: a uniform value in [0, 1).
double RandomFraction();

// Mixes the negated seconds after midnight into the state.
void ReseedFromClock();

// Restarts the generator from a fixed seed (unit tests).
void SeedRandom(std::uint64_t seed);

}  // namespace starlane
