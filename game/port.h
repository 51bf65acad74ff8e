// The two kinds of port behind the port command.
#pragma once

#include "game/game.h"
#include "gamedb/port_update.h"

namespace starlane {

// Holds not filled with any commodity.
inline int EmptyHolds(const PlayerRecord& r) { return r.Holds - r.Ore - r.Organics - r.Equipment; }

// The haggle over commodity `t` (0 ore, 1 organics, 2 equipment) of trading
// port `port`, whose update gave `goods`. True when the player was asked how
// many units to trade.
bool HaggleOverCommodity(Game& game, int port, int t, const CommodityState& goods);

// A class 0 port: equipment for the ship at the day's prices.
void SpaceDock(Game& game, int port);

}  // namespace starlane
