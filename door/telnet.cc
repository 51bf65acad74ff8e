#include "door/telnet.h"

namespace starlane {
namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kDo = 253;
constexpr unsigned char kWont = 252;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kEcho = 1;
constexpr unsigned char kSga = 3;
constexpr unsigned char kNaws = 31;

// The options that have sub-negotiations (STATUS, TTYPE, NAWS, TSPEED,
// LFLOW, LINEMODE, XDISPLOC, ENVIRON, AUTHENTICATION, ENCRYPT, NEW-ENVIRON,
// CHARSET, COM-PORT). Anything else after IAC SB is no sub-negotiation.
bool HasSubNegotiation(unsigned char option) {
  switch (option) {
    case 5:
    case 24:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 42:
    case 44: return true;
    default: return false;
  }
}

// Sub-negotiations whose data is text: a line end inside one is the caller's.
bool IsTextual(unsigned char option) {
  return option == 24 || option == 32 || option == 35 || option == 36 || option == 39 || option == 42;
}

// Longer than any the door could be sent (a window size takes 4 bytes).
std::size_t MaxSubData(unsigned char option) { return option == kNaws ? 4 : 64; }

std::string Command(unsigned char verb, unsigned char option) {
  return std::string{static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

}  // namespace

std::string TelnetFilter::Announcement() { return Command(kWill, kEcho) + Command(kWill, kSga); }

std::string TelnetFilter::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
  }
  return out;
}

std::string TelnetFilter::TakeReplies() {
  std::string replies;
  replies.swap(replies_);
  return replies;
}

std::string TelnetFilter::Filter(std::string_view bytes) {
  std::string out;
  for (char c : bytes) Byte(static_cast<unsigned char>(c), out);
  return out;
}

// The door's own options are on already; every other one stays off.
void TelnetFilter::Answer(unsigned char verb, unsigned char option) {
  const bool ours = option == kEcho || option == kSga;
  if (verb == kWill) replies_ += Command(kDont, option);
  if (verb == kDo && !ours) replies_ += Command(kWont, option);
}

// The caller's bytes held in a sub-negotiation that was none; a window
// size is never text, so its bytes are dropped.
void TelnetFilter::EndStraySub(std::string& out) {
  if (subOption_ != kNaws) out += subData_;
  subData_.clear();
  state_ = State::kData;
}

// A byte beyond the longest sub-negotiation ends it: that byte and the ones
// held are the caller's.
void TelnetFilter::AddSubData(unsigned char b, std::string& out) {
  if (subData_.size() < MaxSubData(subOption_)) {
    subData_ += static_cast<char>(b);
    return;
  }
  EndStraySub(out);
  if (b == kIac) {
    out += static_cast<char>(b);  // it came escaped
  } else {
    Byte(b, out);
  }
}

void TelnetFilter::Byte(unsigned char b, std::string& out) {
  switch (state_) {
    case State::kData:
      if (b == kIac) {
        state_ = State::kCommand;
      } else {
        out += static_cast<char>(b);
      }
      return;
    case State::kCommand:
      if (b == kIac) {
        out += static_cast<char>(b);
        state_ = State::kData;
      } else if (b >= kWill && b <= kDont) {
        verb_ = b;
        state_ = State::kOption;
      } else if (b == kSb) {
        state_ = State::kSubOption;
      } else {
        state_ = State::kData;  // a one-byte command
      }
      return;
    case State::kOption:
      Answer(verb_, b);
      state_ = State::kData;
      return;
    case State::kSubOption:
      if (!HasSubNegotiation(b)) {
        state_ = State::kData;  // a stray IAC SB: the byte is the caller's
        Byte(b, out);
        return;
      }
      subOption_ = b;
      subData_.clear();
      state_ = State::kSub;
      return;
    case State::kSub:
      if (b == kIac) {
        state_ = State::kSubIac;
        return;
      }
      if (IsTextual(subOption_) && (b == '\r' || b == '\n')) {
        EndStraySub(out);
        Byte(b, out);
        return;
      }
      AddSubData(b, out);
      return;
    case State::kSubIac:
      if (b == kIac) {  // an escaped 255 inside the data
        state_ = State::kSub;
        AddSubData(b, out);
        return;
      }
      subData_.clear();
      state_ = State::kData;
      if (b != kSe) {
        // A command inside the sub-negotiation ends it.
        state_ = State::kCommand;
        Byte(b, out);
      }
      return;
  }
}

}  // namespace starlane
