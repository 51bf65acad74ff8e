// The front door's side of the dialogue with one caller, as coroutines on an
// Asio executor: lines out, answers in with echo, pauses, and the deadlines
// of the log-on. The caller's bytes come from a CallerStream (a telnet
// socket, a WebSocket, standard input/output), so one dialogue serves every
// way in.
#pragma once

#include <utility>  // Boost.Asio's awaitable needs std::exchange

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace starlane {

namespace asio = boost::asio;

// A caller's connection, data bytes only (telnet commands already removed).
class CallerStream {
 public:
  virtual ~CallerStream() = default;
  // Some bytes the caller sent (at most a few KiB); empty once the caller has
  // hung up or the stream was cancelled.
  virtual asio::awaitable<std::string> Read() = 0;
  // Sends `bytes` whole; false when the caller is gone.
  virtual asio::awaitable<bool> Write(std::string bytes) = 0;
  // Ends a pending Read and every later one (the deadline has passed).
  virtual void Cancel() = 0;
};

class CallerTalk {
 public:
  using Clock = std::chrono::steady_clock;

  // `idle`: the longest wait for the next key; `logOn`: the longest time
  // from the first word to the end of the dialogue.
  CallerTalk(CallerStream& stream, asio::any_io_executor executor, Clock::duration idle, Clock::duration logOn);

  void Say(std::string_view text) { out_.append(text); }
  void SayLine(std::string_view text) {
    out_.append(text);
    out_.append("\r\n");
  }
  asio::awaitable<void> Flush();

  // The answer typed after `prompt`; nothing when the caller hung up or a
  // deadline passed. `secret` echoes "*" for each character.
  asio::awaitable<std::optional<std::string>> Ask(std::string prompt, std::size_t maxLength, bool secret);
  // Waits (the output flushed first); returns early when a deadline passes.
  asio::awaitable<void> Pause(Clock::duration wait);

  // Runs until Finish or a deadline; at a deadline the caller is told "No
  // answer. Goodbye." and the stream is cancelled.
  // Spawned beside the dialogue, on the same executor.
  asio::awaitable<void> Watch();
  // The dialogue is over: the watch ends, pauses end.
  void Finish();

  bool TimedOut() const { return timedOut_; }
  bool Gone() const { return gone_; }
  // The time left before the log-on deadline.
  Clock::duration TimeLeft() const { return logOnEnd_ - Clock::now(); }
  // What the caller typed ahead of the last answer (at most a few KiB).
  std::string TakeTypedAhead() { return std::exchange(in_, {}); }

 private:
  Clock::time_point Deadline() const;
  asio::awaitable<void> Send();
  // One typed byte: true when it ends the answer.
  bool Key(unsigned char c, std::string& answer, std::size_t maxLength, bool secret);

  CallerStream& stream_;
  asio::steady_timer watch_;
  asio::steady_timer pause_;
  Clock::duration idle_;
  Clock::time_point logOnEnd_;
  Clock::time_point lastKey_;
  std::string out_;
  std::string in_;
  enum class Escape { kNone, kStarted, kSequence } escape_ = Escape::kNone;
  int escapeBytes_ = 0;
  bool afterCr_ = false;
  bool timedOut_ = false;
  bool gone_ = false;
  bool writing_ = false;
  bool finished_ = false;
};

}  // namespace starlane
