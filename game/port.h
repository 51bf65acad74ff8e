// The two kinds of port behind the port command.
#pragma once

#include "game/game.h"
#include "gamedb/port_update.h"

namespace starlane {

// Holds not filled with any commodity.
inline int EmptyHolds(const PlayerRecord& r) { return r.Holds - r.Ore - r.Organics - r.Equipment; }

// How a haggle ended, for the trade's next look at the player record.
enum class HaggleEnd {
  kSkipped,  // nothing to trade: nothing asked, the record shown is still current
  kNoDeal,   // asked, no deal: the record may have changed while the caller answered
  kDeal,     // `me` is the record as the deal's locked update left it
};

// The haggle over commodity `t` (0 ore, 1 organics, 2 equipment) of trading
// port `port`, whose update gave `goods`, with the player record `me` as it
// is now (read since the last answer).
HaggleEnd HaggleOverCommodity(Game& game, int port, int t, const CommodityState& goods, PlayerRecord& me);

// A class 0 port: equipment for the ship at the day's prices.
void SpaceDock(Game& game, int port);

}  // namespace starlane
