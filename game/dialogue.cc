/*
 * Thin wrappers around line input and output, plus text helpers; those taking a Game act on its
 * session and keep no state themselves.
 */
#include "game/dialogue.h"

#include <algorithm>
#include <cmath>

#include "gamedb/text.h"

namespace starlane::dialogue {

void BlankUnlessAnsi(Game& game) {
  if (!game.AnsiOn()) SendLine(game.session, "");
}

void PauseWithAnsi(Game& game) {
  if (game.AnsiOn()) Pause(game.session, 1);
}

void DiscardTypeAhead(Game& game) { game.session.flow.stackedKeys.clear(); }

Answer Ask(Game& game, std::string_view prompt, int width, InputOptions options) {
  options.longest = width;
  return InputLine(game.session, prompt, options);
}

bool IsYes(std::string_view answer) { return FirstLetter(answer) == 'Y'; }

std::vector<std::string> WrapLines(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (rest.size() > width) {
    // The blank may stand at `width` itself, so a line of exactly that length stays whole. A blank
    // at 0 would give an empty line.
    std::size_t at = rest.rfind(' ', width);
    if (at == std::string::npos || at == 0) at = width;
    lines.push_back(TrimRight(rest.substr(0, at)));
    rest = TrimLeft(rest.substr(at));
  }
  if (!rest.empty() || lines.empty()) lines.push_back(rest);
  return lines;
}

long long WholeAnswer(const Answer& answer) {
  const double value = answer.number;
  // NaN and infinity count as 0; clamping precedes the cast, which is undefined out of range.
  if (!std::isfinite(value)) return 0;
  return static_cast<long long>(std::clamp(std::floor(value), -1e12, 1e12));
}

}  // namespace starlane::dialogue
