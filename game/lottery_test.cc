/*
 * Checks the matching rule alone, through a table of ticket and draw pairs, with no game session
 * needed.
 */
#include "game/lottery.h"

#include <gtest/gtest.h>

namespace starlane {
namespace {

TEST(Lottery, MatchesCountEachDigitOnce) {
  struct Case {
    const char* ticket;
    const char* drawn;
    int matches;
  } cases[] = {
      {"1123", "3211", 4}, {"1111", "1234", 1}, {"1234", "5678", 0}, {"abcd", "1234", 0},
      {"1212", "2121", 4}, {"1222", "2111", 2}, {"9000", "0009", 4}, {"1234", "1234", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(LotteryMatches(c.ticket, c.drawn), c.matches) << c.ticket << " " << c.drawn;
}

}  // namespace
}  // namespace starlane
