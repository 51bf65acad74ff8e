// Where the cursor stands after a text has been written to the 80 x 25
// screen whose rows 1-24 scroll (row 25 is the status line), and which of
// its text the caller has not yet had a chance to read. Understands the
// control codes and the ANSI sequences the programs send.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace starlane {

struct CursorPosition {
  int row = 1;
  int column = 1;
  int savedRow = 1;
  int savedColumn = 1;
};

// Text written since the caller last waited at a prompt: for each row (index
// = row, 1-25) the last column holding such text, 0 for none.
struct UnreadText {
  std::array<int, 26> lastColumn{};
};

void TrackCursor(CursorPosition& cursor, std::string_view text);

// TrackCursor that also follows the unread text: with `mark`, the visible
// characters of `text` become unread; scrolling moves the marks with the
// rows, and an erase (ESC "[K", ESC "[2K", ESC "[2J") drops those it covers.
// True when the text erased unread text.
bool TrackScreen(CursorPosition& cursor, UnreadText& unread, std::string_view text, bool mark);

// The index of the last byte of the escape sequence that starts at `i`
// (ESC "[" ... final byte, or ESC and one byte).
std::size_t EscapeSequenceEnd(std::string_view text, std::size_t i);

// The positions in `text` of the characters a screen shows: neither control
// codes nor the bytes of escape sequences.
std::vector<std::size_t> VisiblePositions(std::string_view text);
// Those characters.
std::string VisibleText(std::string_view text);

// ESC "[" row ";" column "H", the numbers without blanks.
std::string CursorTo(int row, int column);

}  // namespace starlane
