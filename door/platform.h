// The devices under the door layer: the caller's line, the local console and
// the way the program waits. The session talks to these interfaces only;
// line_posix.cc, console_posix.cc and wait_posix.cc implement them over
// POSIX, and tests put fakes in their place.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace starlane {

// Key codes returned by LocalConsole::ReadKey: 0..255 a plain key; a
// two-byte key (NUL + scan code, the function keys) is kFunctionKey + scan.
inline constexpr int kNoKey = -1;
inline constexpr int kFunctionKey = 0x100;
inline constexpr int kScanF1 = 59;
inline constexpr int kScanF10 = 68;

// Result of handing the buffered output to the line.
enum class FlushResult {
  kDone,     // every byte was taken
  kStalled,  // the line took nothing for the whole wait (device time-out)
  kHungUp,   // the line is gone; the rest of the output was dropped
};

// The caller's line. Output is collected by Write and handed over by Flush,
// which the session calls before every wait, pause and exit. Telnet command
// sequences never come out of Peek or Read.
class CallerLine {
 public:
  virtual ~CallerLine() = default;
  // Opens the line for use (raw mode when it is a terminal). False when the
  // line cannot be used.
  virtual bool Activate() = 0;
  // Speed, parity and data bits; ignored by lines that are not terminals.
  // False when the speed is not one the line knows (the line is left as is).
  virtual bool SetLineParameters(long speed, bool sevenBitsEven) = 0;
  virtual void Write(std::string_view bytes) = 0;
  // Waits at most `waitMs` for the line to take the buffered bytes.
  virtual FlushResult Flush(int waitMs) = 0;
  // The next byte from the caller without removing it, or kNoKey.
  virtual int Peek() = 0;
  // Removes and returns the next byte (kNoKey when none is waiting).
  virtual int Read() = 0;
  // The next byte already taken from the line, without looking at the line
  // again; kNoKey when none. (A line that keeps nothing looks as Peek does.)
  virtual int Buffered() { return Peek(); }
  // False once the caller hung up (end of file, EIO, POLLHUP, SIGHUP,
  // carrier dropped on a serial device).
  virtual bool Carrier() = 0;
  // Flushes what is left and gives the line back as it was found.
  virtual void Deactivate() = 0;
  // Descriptor to wait on for input; -1 when there is none.
  virtual int WaitDescriptor() const = 0;
  // How often (ms) the carrier must be looked at while the program waits;
  // 0 when a hang-up wakes the wait by itself.
  virtual int CarrierLookMs() const { return 0; }
  // Every descriptor the line uses (to tell the local console apart).
  virtual std::vector<int> Descriptors() const = 0;
};

// The machine's own screen and keyboard.
class LocalConsole {
 public:
  virtual ~LocalConsole() = default;
  // CP437 text; the console translates it for the terminal.
  virtual void Write(std::string_view bytes) = 0;
  virtual void Flush() = 0;
  // One key without waiting, function keys decoded; kNoKey when none.
  virtual int ReadKey() = 0;
  // Normal terminal mode for a child program (the sysop's shell), and back.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  virtual int WaitDescriptor() const = 0;
  // False once the terminal went away (end of file, EIO, hang-up).
  virtual bool Present() const = 0;
  // True when the console is one of the machine's own virtual consoles, its
  // screen and keyboard, which no caller can be on. A pseudo-terminal or a
  // serial terminal may be a caller's.
  virtual bool IsMachineConsole() const = 0;
};

// How the program waits: for input on descriptors (at most `ms`; input or a
// hang-up ends the wait early), or a plain sleep. Tests replace it with one that moves a test clock.
class Waiter {
 public:
  virtual ~Waiter() = default;
  virtual void WaitForInput(const std::vector<int>& descriptors, int ms) = 0;
  virtual void Sleep(int ms) = 0;
};

// The POSIX devices.
//
// The FOSSIL path: standard input/output, or the inherited descriptor
// `fd` (a socket or a terminal) when fd >= 0. A socket on standard I/O
// speaks telnet as its server; a socket handed over as `fd` belongs to the
// BBS's telnet session: telnet commands from it are removed, and nothing is
// negotiated on it.
std::unique_ptr<CallerLine> MakeStreamLine(int fd = -1);
// The serial device of COMn: /dev/ttyS<n-1> or $STARLANE_COM<n>, set up by
// `settings`, "speed,parity,data,stop[,CS,DS,CD]". Nothing when it cannot be
// opened; `err` then holds the errno.
std::unique_ptr<CallerLine> MakeSerialLine(int portNumber, const std::string& settings, int* err);
// The local console: standard input/output in a local session; otherwise
// /dev/tty when it is a different device from every descriptor of the
// caller's line (nothing when there is none).
std::unique_ptr<LocalConsole> MakeLocalConsole(bool localSession, const std::vector<int>& lineDescriptors);
// The carrier-detect bit of serial port n (TIOCMGET); false when the device
// cannot be opened or read.
bool SerialCarrierPresent(int portNumber);
std::unique_ptr<Waiter> MakePollWaiter();

// The serial device path for port n: $STARLANE_COM<n> or /dev/ttyS<n-1>.
std::string SerialDevicePath(int portNumber);

// True when the two descriptors lead to the same device or file (a terminal
// opened through /dev/tty counts as the terminal itself).
bool SameDevice(int a, int b);
// True when `fd` is a virtual console of the machine (/dev/tty1 ...).
bool IsVirtualConsole(int fd);
// Writes one line to standard error and standard output, each device once
// and neither when it is one of `alreadyShownOn` (the caller's line, the
// local console).
void WriteStandardStreams(std::string_view text, const std::vector<int>& alreadyShownOn);

// The directory of the running program (where the programs it hands over
// to are found); from `argv0` when /proc/self/exe cannot be read.
std::string ProgramDirectory(const char* argv0);

// True once SIGHUP arrived (the handler only sets the flag).
bool HangupSignalled();
// Forgets a hang-up signalled so far (a process that has left the caller's
// session, which a later hang-up of the line no longer reaches).
void ForgetHangup();
// Installs the SIGHUP flag handler, ignores SIGPIPE, and restores every
// terminal the layer put in raw mode when a terminating signal arrives.
void InstallSignalHandlers();

}  // namespace starlane
