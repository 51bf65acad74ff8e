// One answer of the caller, as InputLine reads it: what was typed and what
// ended it. Each answer is a value of its own; nothing of it stays in the
// session for the next one.
#pragma once

#include <string>

namespace starlane {

enum class Echo {
  kNormal,
  kMasked,  // passwords: every key is echoed as "*" to both sides
};

struct Answer {
  // As typed, without the stacked commands that follow a ";" (or a blank)
  // and without a trailing "/".
  std::string text;
  // The leading number of `text`; 0 when it starts with none or when the
  // number is beyond the single-precision range.
  double number = 0;
  // The sysop's ESC on the local keyboard ended the answer (never the
  // caller's: an ESC from the line is an ordinary key).
  bool escape = false;
  // The caller's line went while the program was already leaving: nobody
  // is left to finish the answer, so `text` is what came before.
  bool dropped = false;
};

}  // namespace starlane
