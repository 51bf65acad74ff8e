// Turns the bytes of a terminal keyboard into the keys of the PC keyboard.
//
// F1 to F10 arrive as escape sequences (xterm "ESC O P" ... "ESC [ 21 ~",
// the Linux console "ESC [ [ A" ..., VT220 "ESC [ 11 ~" ...) and become the
// two-byte keys kFunctionKey + scan code 59 to 68. Other complete sequences
// (cursor keys and the like) are dropped. An ESC that nothing follows within
// the console's wait is the ESC key. The terminal's Backspace (DEL, 127) is
// the PC's Backspace, 8.
#pragma once

#include <deque>
#include <string_view>

namespace starlane {

class KeyDecoder {
 public:
  void Feed(std::string_view bytes);
  // The next complete key, or kNoKey (also while a sequence is incomplete).
  int Next();
  // True while the bytes held begin an escape sequence that is not complete.
  bool PendingEscape() const;
  // No more bytes came in time: an incomplete sequence becomes an ESC key
  // followed by its other bytes as plain keys.
  void EscapeTimeout();

 private:
  // Length of the sequence at the front, 0 when incomplete; `key` gets the
  // key it stands for (kNoKey when it is dropped).
  std::size_t SequenceLength(int& key) const;

  std::deque<unsigned char> bytes_;
  bool flushEscape_ = false;
};

// The scan code of the function key named by the number of a "CSI n ~"
// sequence, 0 when it is none of F1 to F10.
int ScanCodeOfTilde(int number);

}  // namespace starlane
