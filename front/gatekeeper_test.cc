// The front door's limits across connections, on a clock the test moves.
#include "front/gatekeeper.h"

#include <gtest/gtest.h>

namespace starlane {
namespace {

using namespace std::chrono_literals;
using Time = Gatekeeper::Time;

TEST(Gatekeeper, ConnectionsAreCountedPerAddressUpToTheLimit) {
  Gatekeeper gate(GateLimits{2, 3, 20s});
  EXPECT_TRUE(gate.Enter("192.0.2.1"));
  EXPECT_TRUE(gate.Enter("192.0.2.1"));
  EXPECT_FALSE(gate.Enter("192.0.2.1"));
  EXPECT_TRUE(gate.Enter("192.0.2.2"));
  EXPECT_EQ(gate.Connections("192.0.2.1"), 2);
  gate.Leave("192.0.2.1");
  EXPECT_TRUE(gate.Enter("192.0.2.1"));
  EXPECT_FALSE(gate.Enter("192.0.2.1"));
  // A refused connection was never counted: leaving twice frees two places.
  gate.Leave("192.0.2.1");
  gate.Leave("192.0.2.1");
  gate.Leave("192.0.2.1");
  EXPECT_EQ(gate.Connections("192.0.2.1"), 0);
}

TEST(Gatekeeper, TheDelayDoublesWithEachFailureUpToAMinute) {
  const struct {
    int failures;
    std::chrono::seconds delay;
  } cases[] = {{0, 0s}, {1, 1s}, {2, 2s}, {3, 4s}, {6, 32s}, {7, 60s}, {8, 60s}, {1000, 60s}};
  for (const auto& c : cases) EXPECT_EQ(Gatekeeper::FailureDelay(c.failures), c.delay) << c.failures;
}

// Many connections guessing one account at the same moment get turns one
// after another, each further off, until the wait is too long.
TEST(Gatekeeper, GuessesAtOnceAtOneAccountWaitTheirTurnsFromAnyAddress) {
  Gatekeeper gate(GateLimits{8, 3, 20s});
  const Time t0{};
  std::vector<Time> turns;
  for (int guesser = 0; guesser < 8; ++guesser) {
    const auto turn = gate.TakeGuessTurn("Ann Pilot", "192.0.2." + std::to_string(guesser), t0);
    if (!turn) break;
    turns.push_back(*turn);
  }
  ASSERT_GE(turns.size(), 2u);
  EXPECT_LT(turns.size(), 8u) << "never throttled";
  EXPECT_EQ(turns[0], t0);
  for (std::size_t i = 1; i < turns.size(); ++i) {
    EXPECT_GE(turns[i] - turns[i - 1], 1s) << i;
    EXPECT_LE(turns[i] - t0, 20s) << i;
  }
  // Another account is not held back by these.
  EXPECT_EQ(gate.TakeGuessTurn("Bob Pilot", "192.0.2.100", t0), t0);
}

TEST(Gatekeeper, FailuresPushTheNextTurnAndTheOwnersLogInClearsHisAccountOnly) {
  Gatekeeper gate(GateLimits{8, 3, 20s});
  Time now{};
  // Three wrong guesses, one after the other, from one address.
  for (int failure = 1; failure <= 3; ++failure) {
    const auto turn = gate.TakeGuessTurn("Ann Pilot", "192.0.2.1", now);
    ASSERT_TRUE(turn);
    gate.GuessChecked("Ann Pilot", "192.0.2.1", false, *turn);
    now = *turn;
  }
  // 4 s after the third failure for both the account and the address.
  EXPECT_EQ(gate.TakeGuessTurn("Ann Pilot", "192.0.2.2", now), now + 4s);
  EXPECT_EQ(gate.TakeGuessTurn("Bob Pilot", "192.0.2.1", now), now + 4s);
  // The owner logs in from home: his account is free again, while the
  // guesser's address keeps its failures.
  gate.GuessChecked("Ann Pilot", "192.0.2.2", true, now + 4s);
  gate.GuessChecked("Bob Pilot", "192.0.2.1", false, now + 4s);
  now += 10s;
  EXPECT_EQ(gate.TakeGuessTurn("Ann Pilot", "192.0.2.3", now), now);
  EXPECT_GT(*gate.TakeGuessTurn("Carl Pilot", "192.0.2.1", now), now);
  // A turn further off than the longest wait is refused.
  Gatekeeper strict(GateLimits{8, 3, 3s});
  Time t{};
  for (int failure = 1; failure <= 3; ++failure) {
    const auto turn = strict.TakeGuessTurn("Ann Pilot", "192.0.2.1", t);
    ASSERT_TRUE(turn) << failure;
    strict.GuessChecked("Ann Pilot", "192.0.2.1", false, *turn);
    t = *turn;
  }
  EXPECT_FALSE(strict.TakeGuessTurn("Ann Pilot", "192.0.2.9", t));
  // An hour without a failure forgets them.
  EXPECT_EQ(strict.TakeGuessTurn("Ann Pilot", "192.0.2.9", t + 61min), t + 61min);
}

TEST(Gatekeeper, NewPlayersPerAddressAreCountedOverTheLastHour) {
  Gatekeeper gate(GateLimits{8, 2, 20s});
  const Time t0{};
  EXPECT_TRUE(gate.MayMakeAccount("192.0.2.1", t0));
  gate.NewAccountMade("192.0.2.1", t0);
  gate.NewAccountMade("192.0.2.1", t0 + 10min);
  EXPECT_FALSE(gate.MayMakeAccount("192.0.2.1", t0 + 59min));
  EXPECT_TRUE(gate.MayMakeAccount("192.0.2.2", t0 + 59min));
  EXPECT_TRUE(gate.MayMakeAccount("192.0.2.1", t0 + 60min));
  gate.NewAccountMade("192.0.2.1", t0 + 60min);
  EXPECT_FALSE(gate.MayMakeAccount("192.0.2.1", t0 + 69min));
  EXPECT_FALSE(Gatekeeper(GateLimits{8, 0, 20s}).MayMakeAccount("192.0.2.1", t0));
}

}  // namespace
}  // namespace starlane
