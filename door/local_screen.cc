#include "door/local_screen.h"

#include <algorithm>
#include <string>
#include <vector>

namespace starlane {
namespace {

constexpr int kColumns = 80;
constexpr int kScrollRows = 24;
constexpr int kRows = 25;

void LineFeed(CursorPosition& c) {
  if (c.row < kScrollRows) {
    ++c.row;
  } else if (c.row > kScrollRows && c.row < kRows) {
    ++c.row;
  }
  // On row 24 the region scrolls; on row 25 nothing moves.
}

int Param(const std::vector<int>& params, std::size_t i, int fallback) {
  if (i >= params.size() || params[i] == 0) return fallback;
  return params[i];
}

void ApplyCsi(CursorPosition& c, const std::vector<int>& params, char final) {
  switch (final) {
    case 'H':
    case 'f':
      c.row = std::clamp(Param(params, 0, 1), 1, kRows);
      c.column = std::clamp(Param(params, 1, 1), 1, kColumns);
      break;
    case 'A':
      c.row = std::max(1, c.row - Param(params, 0, 1));
      break;
    case 'B':
      c.row = std::min(kRows, c.row + Param(params, 0, 1));
      break;
    case 'C':
      c.column = std::min(kColumns, c.column + Param(params, 0, 1));
      break;
    case 'D':
      c.column = std::max(1, c.column - Param(params, 0, 1));
      break;
    case 's':
      c.savedRow = c.row;
      c.savedColumn = c.column;
      break;
    case 'u':
      c.row = c.savedRow;
      c.column = c.savedColumn;
      break;
    case 'J':
      if (Param(params, 0, 0) == 2) c.row = c.column = 1;  // the console driver homes on clear
      break;
    case 'r':
      c.row = c.column = 1;
      break;
    default:
      break;
  }
}

}  // namespace

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

void TrackCursor(CursorPosition& c, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 27) {
      if (i + 1 < text.size() && text[i + 1] == '[') {
        std::vector<int> params(1, 0);
        std::size_t j = i + 2;
        for (; j < text.size(); ++j) {
          const char p = text[j];
          if (p >= '0' && p <= '9') {
            if (params.back() < 1000) params.back() = params.back() * 10 + (p - '0');
          } else if (p == ';') {
            params.push_back(0);
          } else if (p >= 0x40 && p <= 0x7E) {
            ApplyCsi(c, params, p);
            break;
          }
        }
        i = j;
      } else if (i + 1 < text.size() && (text[i + 1] == '7' || text[i + 1] == '8')) {
        ApplyCsi(c, {}, text[i + 1] == '7' ? 's' : 'u');
        ++i;
      }
      continue;
    }
    switch (b) {
      case '\r':
        c.column = 1;
        break;
      case '\n':
        LineFeed(c);
        break;
      case 8:
      case 29:  // the PC console's cursor-left code
        if (c.column > 1) --c.column;
        break;
      case 7:
        break;
      default:
        if (b < 32) break;
        if (c.column >= kColumns) {
          c.column = 1;
          LineFeed(c);
        } else {
          ++c.column;
        }
        break;
    }
  }
}

}  // namespace starlane
