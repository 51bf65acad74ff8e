// Where the local cursor stands after a text has been written to the
// 80 x 25 local screen whose rows 1-24 scroll (row 25 is the status line).
// Understands the control codes and the ANSI sequences the programs send.
#pragma once

#include <string>
#include <string_view>

namespace starlane {

struct CursorPosition {
  int row = 1;
  int column = 1;
  int savedRow = 1;
  int savedColumn = 1;
};

void TrackCursor(CursorPosition& cursor, std::string_view text);

// ESC "[" row ";" column "H", the numbers without blanks.
std::string CursorTo(int row, int column);

}  // namespace starlane
