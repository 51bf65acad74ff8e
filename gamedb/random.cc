/*
 * All draws come from one 256-bit state in a function-local static, built on first use and shared
 * by every caller. Next() yields 64 bits, RandomFraction() scales them, and RandomNumber() and
 * RandomBetween() map the fraction to whole numbers, so one draw moves the state one step.
 */
#include "gamedb/random.h"

#include <cmath>

#include "gamedb/clock.h"

namespace starlane {
namespace {

// xoshiro256** with a splitmix64 seeder: small, fast and well distributed.
struct Generator {
  std::uint64_t s[4];

  static std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  void Seed(std::uint64_t seed) {
    // SplitMix advances seed through the reference, so the four words differ and even seed 0
    // avoids the all-zero state, from which Next() would yield only zeros.
    for (auto& word : s) word = SplitMix(seed);
  }
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t Next() {
    const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
  }
};

Generator& TheGenerator() {
  static Generator g = [] {
    Generator fresh{};
    ClockReading now = ReadClock();
    std::uint64_t seed = static_cast<std::uint64_t>(now.year) * 400000000000ull +
                         static_cast<std::uint64_t>(now.month * 31 + now.day) * 100000000ull +
                         static_cast<std::uint64_t>(PreciseSecondsAfterMidnight(now) * 1000.0);
    fresh.Seed(seed);
    return fresh;
  }();
  return g;
}

}  // namespace

// The top 53 bits fit a double exactly; the largest result is 1 - 2^-53, never 1.
double RandomFraction() { return static_cast<double>(TheGenerator().Next() >> 11) * 0x1.0p-53; }

int RandomNumber(int n) {
  if (n < 1) return 1;
  int value = static_cast<int>(RandomFraction() * n) + 1;
  return value > n ? n : value;
}

int RandomBetween(int low, int high) {
  if (high < low) return low;
  // For 3 .. 7 this draws 1 .. 5 and adds 2.
  return RandomNumber(high - low + 1) + low - 1;
}

void ReseedFromClock() {
  // Mix the negated clock seconds into the state without restarting it.
  Generator& g = TheGenerator();
  std::uint64_t mix = static_cast<std::uint64_t>(-static_cast<std::int64_t>(SecondsAfterMidnight(ReadClock())));
  g.s[0] ^= Generator::SplitMix(mix);
  g.Next();
}

void SeedRandom(std::uint64_t seed) { TheGenerator().Seed(seed); }

}  // namespace starlane
