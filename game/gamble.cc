// G: double or nothing on a coin toss, twenty times a run at most. The
// stake is checked again, and the result applied, in one locked update of a
// fresh player record.
#include <string>

#include "game/commands.h"
#include "game/dialogue.h"
#include "gamedb/random.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

constexpr int kGamblesPerRun = 20;
constexpr int kStakeWidth = 5;

enum class Toss { kWon, kLost, kTooPoor };

// Flips the coin and settles the stake.
Toss Flip(Game& game, long long stake) {
  DoorSession& s = game.session;
  ++game.gambles;
  SendText(s, game.Screen().ClearLower + game.Screen().Row21 + "Flipping the coin...");
  Pause(s, 2);
  const bool won = RandomNumber(2) == 2;
  Toss toss = won ? Toss::kWon : Toss::kLost;
  game.data.UpdatePlayer(game.player, [&](PlayerRecord& r) {
    if (stake > r.Credits) {
      toss = Toss::kTooPoor;
      return;
    }
    r.Credits = ClampInt32(won ? r.Credits + stake : r.Credits - stake);
  });
  return toss;
}

}  // namespace

void GambleCommand(Game& game) {
  DoorSession& s = game.session;
  const ScreenCodes& screen = game.Screen();
  SendLine(s, screen.Row20 + "[Gamble]");
  if (game.gambles >= kGamblesPerRun) {
    SendLine(s, screen.Row21 + "You have gambled 20 times. You may Gamble tomorrow.");
    PauseWithAnsi(game);
    return;
  }
  const PlayerRecord me = game.data.GetPlayer(game.player);
  SendLine(s, screen.Row20 + "You have" + NumberText(me.Credits) + " credits.");
  SendLine(s, screen.Row21 + "How much do you want to gamble at double or nothing (50-50) odds?");
  const Answer answer = Ask(game, screen.Row22 + "99999 max or [0]? ", kStakeWidth);
  const long long stake = answer.text.empty() ? 0 : WholeAnswer(answer);
  if (stake <= 0) return;
  if (stake > me.Credits) {
    SendLine(s, screen.Row23 + "You're not that rich.");
    return;
  }
  switch (Flip(game, stake)) {
    case Toss::kWon: SendLine(s, "You Won!"); break;
    case Toss::kLost:
      BlankUnlessAnsi(game);
      SendLine(s, "Sorry, you lost.");
      break;
    case Toss::kTooPoor:
      SendLine(s);
      SendLine(s, screen.Row23 + "You're not that rich.");
      break;
  }
  SendLine(s, screen.Row22 + "You now have" + NumberText(game.data.GetPlayer(game.player).Credits) + " credits.");
  PauseWithAnsi(game);
  game.redisplay = true;
}

}  // namespace starlane
