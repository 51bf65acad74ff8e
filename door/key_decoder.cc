#include "door/key_decoder.h"

#include "door/platform.h"

namespace starlane {

// A table because the numbers skip 16 while the scan codes run on: 15 gives 63, 17 gives 64.
int ScanCodeOfTilde(int number) {
  switch (number) {
    case 11: return 59;
    case 12: return 60;
    case 13: return 61;
    case 14: return 62;
    case 15: return 63;
    case 17: return 64;
    case 18: return 65;
    case 19: return 66;
    case 20: return 67;
    case 21: return 68;
    default: return 0;
  }
}

void KeyDecoder::Feed(std::string_view bytes) {
  for (char c : bytes) bytes_.push_back(static_cast<unsigned char>(c));
}

bool KeyDecoder::PendingEscape() const {
  if (bytes_.empty() || bytes_.front() != 27) return false;
  int key = kNoKey;
  return SequenceLength(key) == 0;
}

void KeyDecoder::EscapeTimeout() {
  // Without this check a late call would leave the flag set and break up the next sequence.
  if (PendingEscape()) flushEscape_ = true;
}

std::size_t KeyDecoder::SequenceLength(int& key) const {
  key = kNoKey;
  const std::size_t n = bytes_.size();
  if (n < 2) return 0;
  const unsigned char second = bytes_[1];
  if (second == 'O') {
    if (n < 3) return 0;
    const unsigned char third = bytes_[2];
    if (third >= 'P' && third <= 'S') key = kFunctionKey + kScanF1 + (third - 'P');
    return 3;
  }
  if (second != '[') {
    // ESC and an ordinary key: the ESC key alone; the other byte follows.
    key = 27;
    return 1;
  }
  if (n < 3) return 0;
  if (bytes_[2] == '[') {
    // Linux console: ESC [ [ A .. E are F1 .. F5.
    if (n < 4) return 0;
    const unsigned char fourth = bytes_[3];
    if (fourth >= 'A' && fourth <= 'E') key = kFunctionKey + kScanF1 + (fourth - 'A');
    return 4;
  }
  // CSI: parameter bytes up to a final byte 0x40 .. 0x7E.
  int first = 0;
  bool inFirst = true;
  for (std::size_t i = 2; i < n; ++i) {
    const unsigned char b = bytes_[i];
    if (b >= 0x40 && b <= 0x7E) {
      if (b == '~') {
        const int scan = ScanCodeOfTilde(first);
        if (scan != 0) key = kFunctionKey + scan;
      } else if (b >= 'P' && b <= 'S') {
        key = kFunctionKey + kScanF1 + (b - 'P');  // xterm F1-F4 with modifiers
      }
      return i + 1;
    }
    if (b >= '0' && b <= '9') {
      if (inFirst && first < 1000) first = first * 10 + (b - '0');
    } else if (b == ';') {
      inFirst = false;
    } else if (b == '$' && i > 2) {
      return i + 1;  // rxvt's shifted keys: ESC [ 2 $
    } else if (b < 0x20 || b > 0x3F) {
      // Not a sequence after all: drop what came so far.
      return i;
    }
    if (i - 2 > 16) return i + 1;  // absurdly long: drop it
  }
  return 0;
}

int KeyDecoder::Next() {
  while (!bytes_.empty()) {
    const unsigned char b = bytes_.front();
    if (afterCr_ && (b == 10 || b == 0)) {
      bytes_.pop_front();  // CR LF and CR NUL are one Enter
      afterCr_ = false;
      continue;
    }
    afterCr_ = b == 13;
    if (b != 27) {
      bytes_.pop_front();
      if (b == 10) return 13;  // a terminal that ends lines with LF alone
      return b == 127 ? 8 : b;
    }
    if (flushEscape_) {
      flushEscape_ = false;
      bytes_.pop_front();
      return 27;
    }
    int key = kNoKey;
    const std::size_t length = SequenceLength(key);
    if (length == 0) return kNoKey;
    for (std::size_t i = 0; i < length; ++i) bytes_.pop_front();
    if (key != kNoKey) return key;
  }
  return kNoKey;
}

int CallerKeys::Peek() {
  while (next_ == kNoKey) {
    const int key = decoder_.Next();
    if (key == kNoKey) return kNoKey;
    // Function keys are the sysop's, on the local keyboard only; a lone ESC
    // of the caller's is no key either.
    if (key >= kFunctionKey || key == 27) continue;
    next_ = key;
  }
  return next_;
}

int CallerKeys::Take() {
  const int key = Peek();
  next_ = kNoKey;
  return key;
}

}  // namespace starlane
