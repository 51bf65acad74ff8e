// Turns the bytes of a terminal keyboard into the keys of the PC keyboard.
//
// F1 to F10 arrive as escape sequences (xterm "ESC O P" ... "ESC [ 21 ~",
// the Linux console "ESC [ [ A" ..., VT220 "ESC [ 11 ~" ...) and become the
// two-byte keys kFunctionKey + scan code 59 to 68. Other complete sequences
// (cursor keys and the like) are dropped. An ESC that nothing follows within
// the console's wait is the ESC key. The terminal's Backspace (DEL, 127) is
// the PC's Backspace, 8. Enter is one CR (13) whichever way the terminal
// ends a line: CR, CR LF, CR NUL or LF alone, even when the LF or NUL comes
// in a later read than its CR.
#pragma once

#include <deque>
#include <string_view>

#include "door/platform.h"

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
  bool afterCr_ = false;  // the last key was a CR: an LF or NUL now ends the same line
};

// The caller's keys, decoded from the bytes of the line: plain keys and one
// CR for each Enter. Escape sequences (cursor, Home/End and function keys of
// VT, xterm, rxvt, the Linux console and SyncTERM) are no keys of the caller
// and are dropped whole, also when they arrive split across reads: an
// incomplete one waits for its rest, however late. A caller's ESC is no key
// either; what follows it is typed as usual unless it continues a sequence.
class CallerKeys {
 public:
  void Feed(std::string_view bytes) { decoder_.Feed(bytes); }
  // The next key without taking it; kNoKey when none is complete.
  int Peek();
  // Takes the next key; kNoKey when none is complete.
  int Take();

 private:
  KeyDecoder decoder_;
  int next_ = kNoKey;
};

// The scan code of the function key named by the number of a "CSI n ~"
// sequence, 0 when it is none of F1 to F10.
int ScanCodeOfTilde(int number);

}  // namespace starlane
