// Small pieces shared by the dialogues of moving, fighting and trading: the
// screen rows, the ANSI-only pauses and blank lines, and typed numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"

namespace starlane::dialogue {

// A blank line, but only on a plain screen (the ANSI screen keeps its rows).
void BlankUnlessAnsi(Game& game);
// A 1-second pause, but only with ANSI on (a plain screen scrolls on).
void PauseWithAnsi(Game& game);
// Throws away the keys typed ahead.
void DiscardTypeAhead(Game& game);

// `text` in lines of at most `width` characters, broken at blanks (a word
// longer than a line is cut), the blanks at a break dropped.
std::vector<std::string> WrapLines(const std::string& text, std::size_t width);

// Asks `prompt` allowing at most `width` characters (0 = 128), read as
// `options` say otherwise.
Answer Ask(Game& game, std::string_view prompt, int width, InputOptions options = {});
// The first letter of `answer` upper-cased is Y.
bool IsYes(std::string_view answer);
// The answer's number cut to a whole number (INT), kept within +-1e12 so that
// it can be compared with any record value without overflow.
long long WholeAnswer(const Answer& answer);

}  // namespace starlane::dialogue
