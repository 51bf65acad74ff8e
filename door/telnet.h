// Removes telnet command sequences from the bytes of the caller's line, so
// that none of them reaches an answer. IAC IAC is a data byte 255.
#pragma once

#include <string>
#include <string_view>

namespace starlane {

class TelnetFilter {
 public:
  // The data bytes of `bytes`; sequences split across calls are handled.
  std::string Filter(std::string_view bytes);

 private:
  enum class State { kData, kCommand, kOption, kSub, kSubIac };
  State state_ = State::kData;
};

}  // namespace starlane
