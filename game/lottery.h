// The pick-4 lottery's rules.
#pragma once

#include <string_view>

namespace starlane {

// The characters a ticket and the drawn number have in common, each
// character of either side used at most once.
int LotteryMatches(std::string_view ticket, std::string_view drawn);

// Credits won with `matches` matching digits: 0, 50, 5000, 15000, 30000.
int LotteryPrize(int matches);

}  // namespace starlane
