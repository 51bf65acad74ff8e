// SLRI's console: the screen layout on a terminal, plain lines otherwise.
//
// On a terminal the title sits in rows 1-2 (light red), the dialogue scrolls
// in rows 3-24 (yellow, prompts in white) and row 25 shows the program's name;
// the galaxy's progress screens are drawn in the dialogue area. Without a
// terminal every text is a plain line and the progress screens shrink to a
// count. Answers are read one per line; when they do not come from a terminal
// each answer is echoed after its prompt (a password as "*"), so that the
// output reads as the dialogue did.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "init/template.h"

namespace starlane {

class Console {
 public:
  // `screen`: standard output is a terminal; `typed`: answers come from a
  // terminal (the one on `inputFd`); `utf8`: the terminal shows UTF-8.
  Console(std::istream& in, std::ostream& out, bool screen, bool typed, bool utf8, int inputFd = 0);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool Screen() const { return screen_; }

  // Clears the screen and draws the title rows and the status row.
  void Title(const std::string& title, const std::string& banner);
  // One dialogue line.
  void Line(const std::string& text = "");
  // Shows `prompt` and reads one answer; nothing at the end of the input.
  std::optional<std::string> Ask(const std::string& prompt, bool secret = false);

  // Stage 1's screen: the sector being placed; `Placed` ends it with the count.
  void ShowPlacing(int sector);
  void Placed(int lastSector);
  // Stage 3's screen: the box with each scan window and the running count.
  void BeginWarpScan();
  void ShowWindow(const ScanWindow& window, int total);
  void WarpScanDone(int total);

  // The closing tone (the terminal's bell).
  void Tone();

 private:
  void At(int row, int column);
  void ClearDialogue();
  std::string Shade() const;

  std::istream& in_;
  std::ostream& out_;
  bool screen_;
  bool typed_;
  bool utf8_;
  int inputFd_;
  bool placing_ = false;
};

}  // namespace starlane
