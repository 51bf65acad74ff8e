/*
 * Wraps the session's input and output for the dialogues; WholeAnswer reads the number held in the
 * session, so it has to follow the Ask it belongs to.
 */
#include "game/dialogue.h"

#include <algorithm>
#include <cmath>

namespace starlane::dialogue {

void BlankUnlessAnsi(Game& game) {
  if (!game.AnsiOn()) SendLine(game.session, "");
}

void PauseWithAnsi(Game& game) {
  if (game.AnsiOn()) Pause(game.session, 1);
}

void DiscardTypeAhead(Game& game) { game.session.stackedKeys.clear(); }

std::string Ask(Game& game, std::string_view prompt, int width) {
  game.session.maxInput = width;
  return InputLine(game.session, prompt);
}

bool IsYes(std::string_view answer) { return FirstLetter(answer) == 'Y'; }

long long WholeAnswer(const Game& game) {
  const double value = game.session.numericAnswer;
  // Converting a NaN or an infinity to an integer is undefined, so both count as 0.
  if (!std::isfinite(value)) return 0;
  return static_cast<long long>(std::clamp(std::floor(value), -1e12, 1e12));
}

}  // namespace starlane::dialogue
