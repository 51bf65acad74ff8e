// P: docking at the sector's port, and trade at a port of classes 1 to 3.
#include "game/port.h"

#include <optional>

#include "game/commands.h"
#include "game/dialogue.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

// Docking costs a turn. Returns the port number, 0 when the ship cannot dock;
// `docked` is the player record as the turn's update left it.
int Dock(Game& game, PlayerRecord& docked) {
  DoorSession& s = game.session;
  SendLine(s, game.Screen().Row20 + "[Port]");
  SendLine(s, "", 3);
  const PlayerRecord me = game.data.GetPlayer(game.player);
  if (me.TurnsLeft < 1) {
    SendLine(s, game.Screen().Row21 + "Sorry, but you don't have any turns left.");
    game.redisplay = true;
    return 0;
  }
  const int port = game.data.Map().IsSector(me.Sector) ? game.data.GetSector(me.Sector).Port : 0;
  if (!game.data.Map().IsPort(port)) {
    SendLine(s, game.Screen().Row21 + "There are no ports in this sector.");
    game.redisplay = true;
    return 0;
  }
  if (game.AnsiOn()) SendText(s, kClearScreen);  // the layer draws the status line again
  SendLine(s, "Entering Space Dock...");
  SendLine(s, "");
  docked = game.data.UpdatePlayer(game.player, [](PlayerRecord& r) { r.TurnsLeft = ClampInt16(r.TurnsLeft - 1); });
  SendLine(s, "One turn deducted");
  SendLine(s, "");
  SendLine(s, "Turns Left:" + NumberText(docked.TurnsLeft) + "  Time Left:" + TimeLeftText(game.session.clock));
  return port;
}

// The player record is read again only after an answer that made no deal:
// the docking's update and each deal's leave it as it is.
void TradingPort(Game& game, int port, const PlayerRecord& docked) {
  DoorSession& s = game.session;
  const PortState state = UpdatePort(game.data, port, game.today, MinuteNow());
  CommerceReport(game, docked, state.record);
  SendLine(s, "");
  bool asked = false;
  std::optional<PlayerRecord> me = docked;
  // What the port buys first, then what it sells, each in commodity order.
  for (bool portSells : {false, true}) {
    for (int t = 0; t < kCommodities; ++t) {
      const CommodityState& goods = state.goods[static_cast<std::size_t>(t)];
      if (portSells ? !goods.PortSells() : !goods.PortBuys()) continue;
      if (!me) me = game.data.GetPlayer(game.player);
      const HaggleEnd end = HaggleOverCommodity(game, port, t, goods, *me);
      asked = asked || end != HaggleEnd::kSkipped;
      if (end == HaggleEnd::kNoDeal) me.reset();
    }
  }
  if (!asked) SendLine(s, "You don't have anything they want, and they don't have anything you can buy", 6);
  SendLine(s, "");
  if (!me) me = game.data.GetPlayer(game.player);
  SendLine(s,
           "You have" + NumberText(me->Credits) + " credits and" + NumberText(EmptyHolds(*me)) + " empty cargo holds.");
  if (game.AnsiOn()) ShowCommandHelp(s);
  game.reenter = true;
}

}  // namespace

void PortCommand(Game& game) {
  PlayerRecord docked;
  const int port = Dock(game, docked);
  if (port == 0) return;
  if (game.data.GetPort(port).Class == 0) {
    SpaceDock(game, port);
  } else {
    TradingPort(game, port, docked);
  }
}

}  // namespace starlane
