/*
 * Follows a text byte by byte to tell where it leaves the cursor on an 80 x 25 screen and whether
 * it erased unread text on the way. TrackScreen takes escape sequences apart and hands them to
 * ApplyCsi, while other bytes move the cursor directly. Screen only refers to the caller's cursor
 * and marks, so that state lasts from one call to the next, but a sequence split between two calls
 * is not joined. VisiblePositions finds the end of a sequence with the same EscapeSequenceEnd, so
 * both scans skip the same bytes.
 */
#include "door/local_screen.h"

#include <algorithm>
#include <string>
#include <vector>

namespace starlane {
namespace {

constexpr int kColumns = 80;
constexpr int kScrollRows = 24;
constexpr int kRows = 25;

// The screen being followed: the cursor and, when marking, the unread text.
struct Screen {
  CursorPosition& c;
  UnreadText& unread;
  bool mark;
  bool erasedUnread = false;

  int& LastUnread(int row) { return unread.lastColumn[static_cast<std::size_t>(row)]; }

  // Erases columns `from` to 80 of `row`.
  void EraseRow(int row, int from) {
    int& last = LastUnread(row);
    // With unread text up to column 10, an erase from column 5 is reported and leaves the mark at
    // 4. An erase from column 1 leaves 0, the value for a row without unread text.
    if (last >= from) erasedUnread = true;
    last = std::min(last, from - 1);
  }

  void LineFeed() {
    if (c.row < kScrollRows) {
      ++c.row;
    } else if (c.row > kScrollRows && c.row < kRows) {
      ++c.row;
    } else if (c.row == kScrollRows) {
      // On row 24 the region scrolls, and its text with it; on row 25
      // nothing moves.
      for (int r = 1; r < kScrollRows; ++r) LastUnread(r) = LastUnread(r + 1);
      // The new bottom row starts without a mark. What row 1 held is gone, yet erasedUnread stays
      // as it was: scrolling text away does not count as an erase.
      LastUnread(kScrollRows) = 0;
    }
  }

  void Print(unsigned char b) {
    // Blanks leave no mark. Writing over unread text does not set erasedUnread either; only the
    // erase sequences do.
    if (mark && b > ' ') LastUnread(c.row) = std::max(LastUnread(c.row), c.column);
    if (c.column >= kColumns) {
      c.column = 1;
      LineFeed();
    } else {
      ++c.column;
    }
  }

  void ApplyCsi(const std::vector<int>& params, char final);
};

// A missing parameter and an explicit 0 both give the fallback, so ESC "[H" and ESC "[0;0H" both
// mean row 1, column 1.
int Param(const std::vector<int>& params, std::size_t i, int fallback) {
  if (i >= params.size() || params[i] == 0) return fallback;
  return params[i];
}

void Screen::ApplyCsi(const std::vector<int>& params, char final) {
  switch (final) {
    case 'H':
    case 'f':
      c.row = std::clamp(Param(params, 0, 1), 1, kRows);
      c.column = std::clamp(Param(params, 1, 1), 1, kColumns);
      break;
    case 'A': c.row = std::max(1, c.row - Param(params, 0, 1)); break;
    case 'B': c.row = std::min(kRows, c.row + Param(params, 0, 1)); break;
    case 'C': c.column = std::min(kColumns, c.column + Param(params, 0, 1)); break;
    case 'D': c.column = std::max(1, c.column - Param(params, 0, 1)); break;
    case 's':
      c.savedRow = c.row;
      c.savedColumn = c.column;
      break;
    case 'u':
      c.row = c.savedRow;
      c.column = c.savedColumn;
      break;
    case 'K': {
      const int mode = Param(params, 0, 0);
      if (mode == 0 || mode == 2) EraseRow(c.row, mode == 2 ? 1 : c.column);
      break;
    }
    case 'J':
      if (Param(params, 0, 0) == 2) {
        for (int r = 1; r <= kRows; ++r) EraseRow(r, 1);
        c.row = c.column = 1;  // the console driver homes on clear
      }
      break;
    // Only the homing of the cursor is followed; the limits in the parameters are ignored, and
    // LineFeed keeps scrolling rows 1 to 24.
    case 'r': c.row = c.column = 1; break;
    default: break;
  }
}

}  // namespace

std::string CursorTo(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

std::size_t EscapeSequenceEnd(std::string_view text, std::size_t i) {
  if (i + 1 >= text.size()) return i;
  if (text[i + 1] != '[') return i + 1;
  std::size_t j = i + 2;
  while (j < text.size() && !(text[j] >= 0x40 && text[j] <= 0x7E)) ++j;
  // Without a final byte this is text.size(), one past the end, so a caller must check it before
  // reading text[end].
  return j;
}

std::vector<std::size_t> VisiblePositions(std::string_view text) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 27) {
      i = EscapeSequenceEnd(text, i);
    } else if (b >= 32) {
      positions.push_back(i);
    }
  }
  return positions;
}

std::string VisibleText(std::string_view text) {
  std::string visible;
  for (std::size_t i : VisiblePositions(text)) visible += text[i];
  return visible;
}

void TrackCursor(CursorPosition& c, std::string_view text) {
  UnreadText ignored;
  TrackScreen(c, ignored, text, false);
}

bool TrackScreen(CursorPosition& c, UnreadText& unread, std::string_view text, bool mark) {
  Screen screen{c, unread, mark};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 27) {
      const std::size_t end = EscapeSequenceEnd(text, i);
      if (i + 1 < text.size() && text[i + 1] == '[') {
        std::vector<int> params(1, 0);
        for (std::size_t j = i + 2; j < end; ++j) {
          const char p = text[j];
          if (p >= '0' && p <= '9') {
            // Taking no more digits from 1000 on keeps the number at 9999 or less, so neither it
            // nor the additions in ApplyCsi can overflow.
            if (params.back() < 1000) params.back() = params.back() * 10 + (p - '0');
          } else if (p == ';') {
            params.push_back(0);
          }
        }
        if (end < text.size()) screen.ApplyCsi(params, text[end]);
      } else if (end < text.size() && (text[end] == '7' || text[end] == '8')) {
        // ESC "7" and ESC "8" save and restore the cursor just as ESC "[s" and ESC "[u" do.
        screen.ApplyCsi({}, text[end] == '7' ? 's' : 'u');
      }
      i = end;
      continue;
    }
    switch (b) {
      case '\r': c.column = 1; break;
      case '\n': screen.LineFeed(); break;
      case 8:
      case 29:  // the PC console's cursor-left code
        if (c.column > 1) --c.column;
        break;
      case 7: break;
      default:
        if (b >= 32) screen.Print(b);
        break;
    }
  }
  return screen.erasedUnread;
}

}  // namespace starlane
