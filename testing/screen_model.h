// A model of the caller's 80 x 25 screen for the tests of every folder: it
// follows the bytes a program sent (CP437, one byte a cell), with the cursor
// sequences, the saved cursor and the scroll region that the local console
// sets, so that a test can look at the screen as the caller sees it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace starlane::harness {

class Terminal {
 public:
  explicit Terminal(std::string_view bytes);
  // `width` cells from (row, column), 1-based.
  std::string At(int row, int column, int width) const;
  std::string Row(int row) const { return At(row, 1, kColumns); }
  // The rows 1-25, one a line, trailing blanks removed.
  std::string Text() const;
  bool Shows(std::string_view text) const { return Text().find(text) != std::string::npos; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  // Characters written past column 80, which a terminal wraps onto the next
  // line (and so moves everything after them).
  int Overflows() const { return overflows_; }
  // True when a line feed on the last row scrolled the screen and nothing
  // has cleared it since (the screen is no longer where it was drawn).
  bool ScrolledSinceCleared() const { return scrolled_; }

  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

 private:
  std::size_t Feed(std::string_view b, std::size_t i);
  std::size_t Sequence(std::string_view b, std::size_t i);
  void Apply(char command, const std::vector<int>& n);
  void LineFeed();

  std::array<std::array<char, kColumns>, kRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  int savedRow_ = 1;
  int savedColumn_ = 1;
  int top_ = 1;
  int bottom_ = kRows;
  int overflows_ = 0;
  bool scrolled_ = false;
};

// Whether `text` stood on the screen at one of the moments the program
// waited for a key after it was sent (the end of a paging prompt or of one
// of `prompts` in the bytes `raw`), looking from byte `from` on.
bool ShownWhileWaiting(const std::string& raw, std::size_t from, const std::string& text,
                       const std::vector<std::string>& prompts);

}  // namespace starlane::harness
