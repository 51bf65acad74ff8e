// Telnet on a socket line: the door's announcement at start, and the filter
// that removes telnet command sequences from the caller's bytes, so that
// none of them reaches an answer. IAC IAC is a data byte 255.
//
// The door wants only two options, both its own: it echoes (WILL ECHO) and
// suppresses go-ahead (WILL SGA). Every option the client offers or asks for
// beyond those is refused, so a client that follows the protocol never
// starts a sub-negotiation. One that does anyway is bounded: a stray IAC SB
// (no sub-negotiation option after it), one that runs past its length, or a
// line end inside a textual one ends it, and the caller's bytes held in it
// are data again. A stray IAC SB so never leaves the session deaf.
#pragma once

#include <string>
#include <string_view>

namespace starlane {

class TelnetFilter {
 public:
  // IAC WILL ECHO, IAC WILL SGA: sent once when the line is opened.
  static std::string Announcement();
  // The data bytes of `bytes`; sequences split across calls are handled.
  std::string Filter(std::string_view bytes);
  // The answers to the client's requests since the last call (refusals),
  // to be sent back on the line.
  std::string TakeReplies();
  // `text` with every data byte 255 doubled, as the line must carry it.
  static std::string Escape(std::string_view text);

 private:
  enum class State { kData, kCommand, kOption, kSubOption, kSub, kSubIac };
  void Byte(unsigned char b, std::string& out);
  void Answer(unsigned char verb, unsigned char option);
  void AddSubData(unsigned char b, std::string& out);
  void EndStraySub(std::string& out);
  State state_ = State::kData;
  unsigned char verb_ = 0;
  unsigned char subOption_ = 0;
  std::string subData_;
  std::string replies_;
};

}  // namespace starlane
