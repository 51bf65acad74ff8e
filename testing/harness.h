// Runs a real program for a test: on a pseudo-terminal as the local sysop,
// or with a socket or pipes as the caller's line (optionally with a
// pseudo-terminal as its controlling terminal, the sysop's console). The
// test types keys, waits for texts and reads the bytes the program sent.
//
// Waits never sleep a fixed time: they read until the text arrives, the
// program ends, or the (generous) timeout passes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace starlane::harness {

inline constexpr std::chrono::milliseconds kDefaultTimeout{30000};

enum class LineKind {
  kTerminal,  // one pseudo-terminal: standard I/O and the controlling terminal
  kSocket,    // a connected socket on standard I/O (or at lineDescriptor)
  kPipes,     // a pipe into standard input and one out of standard output
};

struct SpawnOptions {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
  std::string directory;                                 // empty = the test's
  LineKind line = LineKind::kTerminal;
  // kSocket/kPipes: a pseudo-terminal as the controlling terminal (and
  // standard error), which the program finds as /dev/tty.
  bool console = false;
  // kSocket: the socket goes to this descriptor and standard I/O to
  // /dev/null (a BBS handing over an inherited socket).
  int lineDescriptor = -1;
  int rows = 25;
  int columns = 80;
  // WaitExit presses Enter on the line once "Returning to " has come after
  // the test's last input, as a caller who has read the last screen: the
  // door waits for a key (or its time-out) before it ends.
  bool keyAtFarewell = true;
};

class Program;

// One side of the program: what the test sends and what it received.
class Channel {
 public:
  void Send(std::string_view bytes);
  // Waits for `text` after the end of the previous match; true when found.
  bool WaitFor(std::string_view text, std::chrono::milliseconds timeout = kDefaultTimeout);
  // Everything received so far, and the part after the previous match.
  const std::string& Output() const { return received_; }
  std::string Unmatched() const { return received_.substr(mark_); }
  // Hangs up: closes the test's end.
  void Close();
  bool IsOpen() const { return writeFd_ >= 0 || readFd_ >= 0; }
  // The test's descriptor (the pseudo-terminal's master), -1 once closed.
  int Descriptor() const { return readFd_; }

 private:
  friend class Program;
  Program* program_ = nullptr;
  int readFd_ = -1;
  int writeFd_ = -1;
  bool ended_ = false;
  std::string received_;
  std::size_t mark_ = 0;
  std::size_t sentAt_ = 0;  // received_.size() at the last Send
};

class Program {
 public:
  // Starts the program; throws std::runtime_error when it cannot.
  explicit Program(const SpawnOptions& options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Channel& Line() { return line_; }
  // The local console: the pseudo-terminal (the line itself for kTerminal).
  Channel& Console() { return kind_ == LineKind::kTerminal ? line_ : console_; }
  // Standard error when it is neither the console nor the line.
  Channel& Errors() { return errors_; }

  // The exit status (128 + n for signal n), or nothing if it did not end.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = kDefaultTimeout);
  void Signal(int sig);
  pid_t Pid() const { return pid_; }

  // Reads every channel for at most `ms`.
  void Pump(int ms);
  bool Exited();

 private:
  LineKind kind_;
  bool keyAtFarewell_ = true;
  pid_t pid_ = -1;
  std::optional<int> status_;
  Channel line_;
  Channel console_;
  Channel errors_;
};

// The text without ANSI escape sequences and without CR.
std::string StripAnsi(std::string_view bytes);

}  // namespace starlane::harness
