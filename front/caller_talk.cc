/*
 * Holds a dialogue with one caller through two coroutines that share this object's plain, unlocked
 * flags, so they must not run at the same time. The dialogue queues text in out_, sends it before
 * waiting for input, and builds answers byte by byte from in_. Beside it Watch sleeps until the
 * idle or log-on deadline, then says goodbye and cancels the stream. Finish must follow the
 * dialogue's end, or Watch runs on to a deadline.
 */
#include "front/caller_talk.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace starlane {
namespace {

constexpr std::size_t kTypedAheadKept = 4096;

}  // namespace

CallerTalk::CallerTalk(CallerStream& stream, asio::any_io_executor executor, Clock::duration idle,
                       Clock::duration logOn)
    : stream_(stream),
      watch_(executor),
      pause_(executor),
      idle_(idle),
      logOnEnd_(Clock::now() + logOn),
      lastKey_(Clock::now()) {}

CallerTalk::Clock::time_point CallerTalk::Deadline() const { return std::min(lastKey_ + idle_, logOnEnd_); }

asio::awaitable<void> CallerTalk::Flush() {
  // After the deadline only the watch's goodbye goes out.
  if (!timedOut_) co_await Send();
}

asio::awaitable<void> CallerTalk::Send() {
  // One write at a time: text said while a write is under way gathers in out_ and waits for a
  // later Send.
  if (out_.empty() || gone_ || writing_) co_return;
  writing_ = true;
  std::string bytes = std::exchange(out_, {});
  const bool sent = co_await stream_.Write(std::move(bytes));
  writing_ = false;
  if (!sent) gone_ = true;
}

bool CallerTalk::Key(unsigned char c, std::string& answer, std::size_t maxLength, bool secret) {
  // The rest of a cursor or function key's sequence is no typed text.
  if (escape_ == Escape::kStarted) {
    escape_ = (c == '[' || c == 'O') ? Escape::kSequence : Escape::kNone;
    escapeBytes_ = 0;
    if (escape_ == Escape::kSequence) return false;
  } else if (escape_ == Escape::kSequence) {
    // A letter or "~" ends the sequence, so ESC [ 1 5 ~ vanishes whole; the eighth other byte ends
    // it too, lest a broken sequence swallow all later typing.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '~' || ++escapeBytes_ >= 8) escape_ = Escape::kNone;
    return false;
  }
  // CR LF ends one answer, not two: the LF after a CR falls through and is dropped as a control
  // byte.
  if (c == '\r' || (c == '\n' && !afterCr_)) {
    afterCr_ = c == '\r';
    SayLine("");
    return true;
  }
  afterCr_ = false;
  if (c == 8 || c == 127) {
    if (!answer.empty()) {
      answer.pop_back();
      Say("\b \b");
    }
  } else if (c == 27) {
    escape_ = Escape::kStarted;
  } else if (c >= 32 && c < 127 && answer.size() < maxLength) {
    answer += static_cast<char>(c);
    Say(secret ? std::string_view("*") : std::string_view(&answer.back(), 1));
  }
  return false;
}

asio::awaitable<std::optional<std::string>> CallerTalk::Ask(std::string prompt, std::size_t maxLength, bool secret) {
  Say(prompt);
  std::string answer;
  for (;;) {
    std::size_t used = 0;
    bool ended = false;
    while (!ended && used < in_.size()) ended = Key(static_cast<unsigned char>(in_[used++]), answer, maxLength, secret);
    in_.erase(0, used);
    if (ended) co_return answer;
    co_await Flush();
    if (gone_ || timedOut_ || finished_) co_return std::nullopt;
    std::string bytes = co_await stream_.Read();
    if (bytes.empty()) {
      // An empty read after the time-out comes from Watch's Cancel and is no hang-up.
      gone_ = gone_ || !timedOut_;
      co_return std::nullopt;
    }
    lastKey_ = Clock::now();
    // The loop above has emptied in_, so the cap bounds all of it.
    in_.append(bytes, 0, std::min(bytes.size(), kTypedAheadKept));
  }
}

asio::awaitable<void> CallerTalk::Pause(Clock::duration wait) {
  co_await Flush();
  if (gone_ || timedOut_ || finished_) co_return;
  pause_.expires_at(std::min(Clock::now() + wait, logOnEnd_));
  boost::system::error_code ignored;
  co_await pause_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
}

asio::awaitable<void> CallerTalk::Watch() {
  // A key may have moved the deadline during the sleep: with 60 seconds idle and a key at 50, the
  // wake at 60 finds 110 and sleeps again.
  while (!finished_) {
    const auto deadline = Deadline();
    if (Clock::now() >= deadline) {
      timedOut_ = true;
      pause_.cancel();
      // A write of the dialogue's own still under way keeps the line.
      if (!writing_ && !gone_) {
        out_.clear();
        SayLine("");
        SayLine("No answer. Goodbye.");
        co_await Send();
      }
      stream_.Cancel();
      co_return;
    }
    watch_.expires_at(deadline);
    boost::system::error_code ignored;
    co_await watch_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }
}

void CallerTalk::Finish() {
  finished_ = true;
  watch_.cancel();
  pause_.cancel();
}

}  // namespace starlane
