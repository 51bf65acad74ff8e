// One answer of the caller: how InputLine is to read it, and what it read
// and what ended it. Both are values of their own; nothing of either stays
// in the session for the next answer.
#pragma once

#include <string>

namespace starlane {

enum class Echo {
  kNormal,
  kMasked,  // passwords: every key is echoed as "*" to both sides
};

// How one answer is read. Each call of InputLine takes its own: nothing of
// it carries over to the next answer.
struct InputOptions {
  int longest = 0;  // the longest answer; 0 = 128; further keys are ignored
  // A key past `longest` (or a blank within 3 of it) ends the line: the
  // unfinished word moves to the next answer, typed ahead.
  bool wrap = false;
  bool keepSpaces = false;  // a blank is part of the answer; only ";" stacks commands
  bool noStacking = false;  // neither ";" nor a blank splits the answer
  bool upperCase = false;   // the answer is upper-cased
  Echo echo = Echo::kNormal;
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
