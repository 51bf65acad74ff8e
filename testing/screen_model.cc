/*
 * Replays a program's output into a grid of character cells, entirely within the constructor; the
 * queries then read the final state. Feed handles plain bytes and hands "ESC [" to Sequence, which
 * gathers the numbers for Apply to act on. Rows and columns count from 1, while the cell arrays
 * count from 0, hence the many subtractions. ShownWhileWaiting replays prefixes of the output to
 * look at earlier moments.
 */
#include "testing/screen_model.h"

#include <algorithm>

namespace starlane::harness {

Terminal::Terminal(std::string_view bytes) {
  for (auto& row : cells_) row.fill(' ');
  // Feed returns the index of the last byte it used, and the loop's increment steps to the next
  // one.
  for (std::size_t i = 0; i < bytes.size(); ++i) i = Feed(bytes, i);
}

std::string Terminal::At(int row, int column, int width) const {
  return std::string(cells_[static_cast<std::size_t>(row - 1)].data() + column - 1, static_cast<std::size_t>(width));
}

std::string Terminal::Text() const {
  std::string text;
  for (int r = 1; r <= kRows; ++r) {
    const std::string row = Row(r);
    // For a blank row the search gives npos, which plus 1 wraps to 0, so the row becomes an empty
    // line.
    text += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";
  }
  return text;
}

std::size_t Terminal::Feed(std::string_view b, std::size_t i) {
  const char c = b[i];
  if (c == '\x1b' && i + 1 < b.size() && b[i + 1] == '[') return Sequence(b, i + 2);
  if (c == '\x1b') {
    if (i + 1 < b.size() && b[i + 1] == '7') savedRow_ = row_, savedColumn_ = column_;
    if (i + 1 < b.size() && b[i + 1] == '8') row_ = savedRow_, column_ = savedColumn_;
    return i + 1;
  }
  if (c == '\r') {
    column_ = 1;
  } else if (c == '\n') {
    LineFeed();
  } else if (c == '\b') {
    column_ = std::max(1, column_ - 1);
  } else if (static_cast<unsigned char>(c) >= 32) {
    // After a character in column 80 the cursor stands at 81; further characters are counted, not
    // drawn, until the cursor is moved back.
    if (column_ <= kColumns) {
      cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = c;
    } else {
      ++overflows_;
    }
    ++column_;
  }
  return i;
}

std::size_t Terminal::Sequence(std::string_view b, std::size_t i) {
  // Starting with one zero guarantees that Apply finds n[0]: "ESC[H" gives {0} and "ESC[12;40H"
  // gives {12, 40}.
  std::vector<int> numbers{0};
  for (; i < b.size(); ++i) {
    const char c = b[i];
    if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + (c - '0');
    } else if (c == ';') {
      numbers.push_back(0);
    } else if (c >= 0x40 && c <= 0x7e) {
      Apply(c, numbers);
      return i;
    }
  }
  return i;
}

void Terminal::Apply(char command, const std::vector<int>& n) {
  const int first = n[0];
  auto& row = cells_[static_cast<std::size_t>(row_ - 1)];
  switch (command) {
    case 'H':
      row_ = std::clamp(first == 0 ? 1 : first, 1, kRows);
      column_ = std::clamp(n.size() > 1 && n[1] > 0 ? n[1] : 1, 1, kColumns);
      break;
    case 'J':
      for (auto& r : cells_) r.fill(' ');
      scrolled_ = false;
      break;
    case 'K':
      for (int col = first == 2 ? 1 : column_; col <= kColumns; ++col) row[static_cast<std::size_t>(col - 1)] = ' ';
      break;
    case 'B': row_ = std::min(kRows, row_ + std::max(1, first)); break;
    case 'C': column_ = std::min(kColumns, column_ + std::max(1, first)); break;
    case 's': savedRow_ = row_, savedColumn_ = column_; break;
    case 'u': row_ = savedRow_, column_ = savedColumn_; break;
    case 'r':
      top_ = first == 0 ? 1 : first;
      bottom_ = n.size() > 1 && n[1] > 0 ? n[1] : kRows;
      row_ = column_ = 1;
      break;
    default: break;  // colours, music
  }
}

void Terminal::LineFeed() {
  if (row_ != bottom_) {
    row_ = std::min(kRows, row_ + 1);
    return;
  }
  // Copying upwards from the top reads each row before it is overwritten. With a region of 1 to
  // 24, row 2 moves to 1, row 24 is blanked and row 25 stays.
  for (int r = top_; r < bottom_; ++r) cells_[static_cast<std::size_t>(r - 1)] = cells_[static_cast<std::size_t>(r)];
  cells_[static_cast<std::size_t>(bottom_ - 1)].fill(' ');
  scrolled_ = true;
}

bool ShownWhileWaiting(const std::string& raw, std::size_t from, const std::string& text,
                       const std::vector<std::string>& prompts) {
  const auto written = raw.find(text, from);
  if (written == std::string::npos) return false;
  std::vector<std::string> waits = prompts;
  waits.emplace_back("[ENTER] to continue, [E] to end ");
  for (const std::string& wait : waits) {
    for (auto at = raw.find(wait, written); at != std::string::npos; at = raw.find(wait, at + 1)) {
      // The replay starts at byte 0, not at `from`, because the screen depends on everything sent
      // before the prompt.
      if (Terminal(std::string_view(raw).substr(0, at + wait.size())).Shows(text)) return true;
    }
  }
  return false;
}

}  // namespace starlane::harness
