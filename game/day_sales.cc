// The day's special sales, drawn and announced at a player's first log-on of
// the day. A fraction outside the announced band stays in force silently;
// the special port and the planet purchase apply their own bands.
#include "game/commands.h"
#include "gamedb/random.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

constexpr int kMaxHoldsForHoldSale = 50;

bool Within(double fraction, double low, double high) { return fraction >= low && fraction <= high; }

std::string Percent(double fraction) { return NumberText(static_cast<int>(fraction * 100)); }

void Announce(DoorSession& session, const std::string& text) {
  BlankLines(session, 1);
  SendLine(session, text);
  PlaySound(session, 1);
  BlankLines(session, 1);
}

}  // namespace

void DaySales(Game& game) {
  DoorSession& session = game.session;
  ReseedFromClock();
  if (RandomFraction() > 0.8) game.planetSale = RandomFraction();
  if (Within(game.planetSale, 0.05, 0.4)) {
    Announce(session, "Special Clearance Sale! Galactic Products is making Planets for" + Percent(game.planetSale) +
                          "% off today!");
  }

  ReseedFromClock();
  const PlayerRecord player = game.data.GetPlayer(game.player);
  if (RandomFraction() > 0.8 && player.Holds < kMaxHoldsForHoldSale) game.holdSale = RandomFraction();
  if (Within(game.holdSale, 0.05, 0.5)) {
    Announce(session,
             "BlackHole Storage Products is selling holds for" + Percent(game.holdSale) + "% off! Today Only!");
  }

  ReseedFromClock();
  if (RandomFraction() > 0.93) {
    ReseedFromClock();
    game.fighterSale = RandomFraction();
  }
  if (Within(game.fighterSale, 0.05, 0.45)) {
    Announce(session, "Rockwell Intergalactic is selling fighters for " + Percent(game.fighterSale) + "% off!");
  }
}

}  // namespace starlane
