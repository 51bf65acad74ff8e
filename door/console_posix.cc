// The local console over POSIX: the controlling terminal in raw mode with
// rows 1-24 as the scroll region (row 25 holds the status line), function
// keys decoded, CP437 shown as UTF-8 when the locale is UTF-8.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "door/cp437.h"
#include "door/key_decoder.h"
#include "door/platform.h"
#include "door/posix_terminal.h"

namespace starlane {
namespace {

constexpr const char* kScreenSetUp = "\x1b[2J\x1b[1;24r\x1b[H";

class PosixConsole : public LocalConsole {
 public:
  PosixConsole(int in, int out, bool owns)
      : in_(in), out_(out), owns_(owns), utf8_(LocaleIsUtf8()), machineConsole_(IsVirtualConsole(in)) {
    tty_ = ::isatty(in_) != 0 && ::tcgetattr(in_, &saved_) == 0;
    Enter();
  }
  ~PosixConsole() override {
    Flush();
    Leave();
    if (owns_) ::close(in_);
  }

  void Write(std::string_view bytes) override {
    if (!present_) return;
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) text += c == 29 ? '\b' : c;  // the PC console's cursor-left code
    buffer_ += utf8_ ? Cp437ToUtf8(text) : text;
    // Written when the program waits, or once a large screen fills this.
    if (buffer_.size() >= 16384) Flush();
  }

  void Flush() override {
    while (!buffer_.empty() && present_) {
      const ssize_t n = ::write(out_, buffer_.data(), buffer_.size());
      if (n > 0) {
        buffer_.erase(0, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        pollfd p{out_, POLLOUT, 0};
        ::poll(&p, 1, 50);
      } else {
        present_ = false;
      }
    }
    buffer_.clear();
  }

  int ReadKey() override {
    if (!present_) return kNoKey;
    Fill(0);
    int key = decoder_.Next();
    if (key == kNoKey && decoder_.PendingEscape()) {
      // An ESC: the rest of a function key's sequence follows at once.
      Fill(50);
      key = decoder_.Next();
      if (key == kNoKey && decoder_.PendingEscape()) {
        decoder_.EscapeTimeout();
        key = decoder_.Next();
      }
    }
    return key;
  }

  void Suspend() override {
    Flush();
    Leave();
  }

  void Resume() override { Enter(); }

  int WaitDescriptor() const override { return present_ ? in_ : -1; }
  bool Present() const override { return present_; }
  bool IsMachineConsole() const override { return machineConsole_; }

 private:
  void Enter() {
    if (tty_) {
      slot_ = posix::Remember(in_, &saved_, ::fcntl(in_, F_GETFL), true);
      termios raw = saved_;
      cfmakeraw(&raw);
      ::tcsetattr(in_, TCSANOW, &raw);
      buffer_ += kScreenSetUp;
      Flush();
    }
  }

  void Leave() {
    if (tty_ && slot_ >= 0) {
      Flush();
      posix::Restore(slot_);  // also resets the scroll region
      slot_ = -1;
    }
  }

  void Fill(int waitMs) {
    pollfd p{in_, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return;
    if ((p.revents & POLLIN) == 0) {
      if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) present_ = false;
      return;
    }
    char bytes[64];
    const ssize_t n = ::read(in_, bytes, sizeof bytes);
    if (n > 0) {
      decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(n)));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      present_ = false;
    }
  }

  int in_;
  int out_;
  bool owns_;
  bool utf8_;
  bool machineConsole_;
  bool tty_ = false;
  bool present_ = true;
  termios saved_{};
  int slot_ = -1;
  std::string buffer_;
  KeyDecoder decoder_;
};

// True when `fd` is this process's controlling terminal. A descriptor opened
// through /dev/tty reports the device of /dev/tty itself, so comparing
// devices cannot tell; the terminal's session can.
bool IsControllingTerminal(int fd) {
  if (::isatty(fd) == 0) return false;
  const pid_t session = ::tcgetsid(fd);
  return session != -1 && session == ::getsid(0);
}

}  // namespace

std::unique_ptr<LocalConsole> MakeLocalConsole(bool localSession, const std::vector<int>& lineDescriptors) {
  if (localSession) return std::make_unique<PosixConsole>(0, 1, false);
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  for (int line : lineDescriptors) {
    if (line >= 0 && (SameDevice(fd, line) || IsControllingTerminal(line))) {
      ::close(fd);
      return nullptr;  // the caller's line is the only terminal: no console
    }
  }
  return std::make_unique<PosixConsole>(fd, fd, true);
}

}  // namespace starlane
