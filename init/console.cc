/*
 * Prints the setup dialogue and progress displays to one stream and reads answers from another.
 * The public output methods branch on screen_: cursor-addressed drawing with escape sequences, or
 * plain text. Title must come first on a screen, since it sets the scroll region the dialogue runs
 * in, and placing_ links ShowPlacing to Placed.
 */
#include "init/console.h"

#include <istream>
#include <ostream>

#include "gamedb/text.h"
#include "init/terminal.h"

namespace starlane {
namespace {

constexpr const char* kLightRed = "\x1b[0;1;31m";
constexpr const char* kYellow = "\x1b[0;1;33m";
constexpr const char* kWhite = "\x1b[0;1;37m";
constexpr const char* kStatusRow = "                                Starlane RandINIT";
constexpr const char* kPlacingText = "Generating Random Location for Sector: ";
// The border cells are inclusive, so the inside is rows 10-16 and columns 30-49. ShowWindow does
// not clip, so a window must fit in 7 rows of 20.
constexpr int kBoxTop = 9, kBoxBottom = 17, kBoxLeft = 29, kBoxRight = 50;

}  // namespace

Console::Console(std::istream& in, std::ostream& out, bool screen, bool typed, bool utf8, int inputFd)
    : in_(in), out_(out), screen_(screen), typed_(typed), utf8_(utf8), inputFd_(inputFd) {}

Console::~Console() {
  // Lifts the scroll region and colours first, so that later output can use the whole terminal
  // again.
  if (screen_) out_ << "\x1b[r\x1b[0m\x1b[25;1H\n";
  out_.flush();
}

void Console::At(int row, int column) { out_ << "\x1b[" << row << ';' << column << 'H'; }

void Console::ClearDialogue() {
  for (int row = 3; row <= 24; ++row) {
    At(row, 1);
    out_ << "\x1b[2K";
  }
  At(3, 1);
}

std::string Console::Shade() const { return utf8_ ? "\xe2\x96\x91" : "\xb0"; }

void Console::Title(const std::string& title, const std::string& banner) {
  if (!screen_) {
    out_ << title << '\n' << banner << '\n';
    return;
  }
  out_ << "\x1b[0m\x1b[2J" << kLightRed;
  // Centred on 80 columns: a 20-character title starts at column 31.
  At(1, (80 - static_cast<int>(title.size())) / 2 + 1);
  out_ << title;
  At(2, 1);
  out_ << banner;
  At(25, 1);
  out_ << kStatusRow << "\x1b[3;24r";
  // Setting the scroll region moves the cursor, so it has to be placed again.
  At(3, 1);
  out_ << kYellow;
  out_.flush();
}

void Console::Line(const std::string& text) {
  if (screen_) out_ << kYellow;
  out_ << text << '\n';
}

std::optional<std::string> Console::Ask(const std::string& prompt, bool secret) {
  if (screen_) out_ << kWhite;
  out_ << prompt;
  out_.flush();
  std::string answer;
  if (typed_ && secret) {
    NoEchoInput noEcho(inputFd_);
    while (true) {
      int c = in_.get();
      // End of input drops a half-typed secret, while getline below still returns a last line
      // without a line end.
      if (c == std::char_traits<char>::eof()) return std::nullopt;
      if (c == '\r' || c == '\n') break;
      if (c == 0x7f || c == 0x08) {
        if (!answer.empty()) {
          answer.pop_back();
          out_ << "\b \b";
        }
      } else if (c >= 0x20) {
        // Bytes from 0x80 up arrive as 128-255 and are kept; other control characters are ignored.
        answer += static_cast<char>(c);
        out_ << '*';
      }
      out_.flush();
    }
    out_ << '\n';
  } else {
    if (!std::getline(in_, answer)) return std::nullopt;
    // Input with CR LF ends leaves the CR on the answer.
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    if (!typed_) out_ << (secret ? std::string(answer.size(), '*') : answer) << '\n';
  }
  if (screen_) out_ << kYellow;
  return answer;
}

void Console::ShowPlacing(int sector) {
  if (!screen_) return;
  // Only the first call clears the area; later ones rewrite the row, and the erase to its end
  // removes digits left by a longer number.
  if (!placing_) {
    ClearDialogue();
    placing_ = true;
  }
  At(12, 20);
  out_ << kPlacingText << NumberText(sector) << "\x1b[K";
}

void Console::Placed(int lastSector) {
  if (screen_) {
    ClearDialogue();
    placing_ = false;
    return;
  }
  Line(kPlacingText + NumberText(lastSector));
}

void Console::BeginWarpScan() {
  if (!screen_) {
    Line("Calculating Sector Warps");
    return;
  }
  ClearDialogue();
  At(7, 29);
  out_ << "Calculating Sector Warps";
  const std::string shade = Shade();
  for (int row = kBoxTop; row <= kBoxBottom; ++row) {
    if (row == kBoxTop || row == kBoxBottom) {
      At(row, kBoxLeft);
      for (int c = kBoxLeft; c <= kBoxRight; ++c) out_ << shade;
    } else {
      At(row, kBoxLeft);
      out_ << shade;
      At(row, kBoxRight);
      out_ << shade;
    }
  }
}

void Console::ShowWindow(const ScanWindow& window, int total) {
  if (!screen_) return;
  out_ << kWhite;
  for (std::size_t j = 0; j < window.size(); ++j) {
    At(kBoxTop + 1 + static_cast<int>(j), kBoxLeft + 1);
    out_ << window[j];
  }
  out_ << kYellow;
  At(19, 32);
  out_ << "Total Sectors:" << NumberText(total);
}

void Console::WarpScanDone(int total) {
  if (screen_) {
    // Moves below the box and the count, so the next lines do not overwrite them.
    At(21, 1);
  } else {
    Line("Total Sectors:" + NumberText(total));
  }
}

void Console::Tone() {
  if (screen_) out_ << '\a';
  out_.flush();
}

}  // namespace starlane
