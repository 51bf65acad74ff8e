// The caller's line over POSIX descriptors.
//
// The stream line (the FOSSIL path) is standard input/output or one
// inherited descriptor (a socket or a terminal); the serial line is the
// COMn device. Both are non-blocking while the door runs: output waits in
// poll for the line to take it, input is read only when poll reports it.
// One look (a poll, and the modem lines of a serial device) serves the
// keys and the carrier until the keys it read are used up.
// Hang-up is end of file, EIO, ECONNRESET, POLLHUP, SIGHUP or, on a serial
// device whose modem lines can be read, a dropped carrier-detect bit.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "door/platform.h"
#include "door/posix_terminal.h"
#include "door/telnet.h"

namespace starlane {
namespace {

speed_t SpeedCode(long speed) {
  switch (speed) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

// What the line does about telnet.
enum class Telnet {
  kNone,    // standard I/O or a pseudo-terminal: the BBS removed telnet
  kServer,  // a socket served straight to the door (inetd): the door is the
            // telnet server, announces its options and answers requests
  kFilter,  // a socket the BBS handed over: the BBS owns the telnet session
            // and has negotiated it; commands that arrive are removed, and
            // nothing is announced, answered or escaped
};

class FdLine : public CallerLine {
 public:
  FdLine(int in, int out, bool ownsFds, Telnet telnet = Telnet::kNone)
      : in_(in), out_(out), owns_(ownsFds), telnet_(telnet) {}
  ~FdLine() override {
    Deactivate();
    if (owns_) {
      ::close(in_);
      if (out_ != in_) ::close(out_);
    }
  }

  bool Activate() override {
    if (::fcntl(in_, F_GETFL) < 0 || ::fcntl(out_, F_GETFL) < 0) return false;
    // Standard input and output usually share one open file (and one
    // terminal): both are remembered before either is changed, so that each
    // restore gives back the state the door found.
    inSlot_ = Remember(in_);
    if (out_ != in_) outSlot_ = Remember(out_);
    MakeRaw(in_);
    if (out_ != in_) MakeRaw(out_);
    active_ = true;
    if (telnet_ == Telnet::kServer) out_buffer_ += TelnetFilter::Announcement();
    Fill();  // the carrier as the line is found
    return true;
  }

  bool SetLineParameters(long speed, bool sevenBitsEven) override {
    if (!::isatty(in_)) return true;
    const speed_t code = SpeedCode(speed);
    if (code == B0) return false;
    termios t{};
    if (::tcgetattr(in_, &t) != 0) return false;
    cfsetispeed(&t, code);
    cfsetospeed(&t, code);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= sevenBitsEven ? (CS7 | PARENB) : CS8;
    return ::tcsetattr(in_, TCSANOW, &t) == 0;
  }

  void Write(std::string_view bytes) override {
    if (!hungUp_) out_buffer_.append(telnet_ == Telnet::kServer ? TelnetFilter::Escape(bytes) : std::string(bytes));
  }

  FlushResult Flush(int waitMs) override {
    int waited = 0;
    while (!out_buffer_.empty()) {
      if (hungUp_) {
        out_buffer_.clear();
        return FlushResult::kHungUp;
      }
      const ssize_t n = ::write(out_, out_buffer_.data(), out_buffer_.size());
      if (n > 0) {
        out_buffer_.erase(0, static_cast<std::size_t>(n));
        waited = 0;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (waited >= waitMs) return FlushResult::kStalled;
        pollfd p{out_, POLLOUT, 0};
        ::poll(&p, 1, 50);
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (p.revents & POLLOUT) == 0) hungUp_ = true;
        waited += 50;
        if (HangupSignalled()) hungUp_ = true;
        continue;
      }
      hungUp_ = true;  // EPIPE, EIO, ECONNRESET, ...
    }
    return FlushResult::kDone;
  }

  int Peek() override {
    if (pending_.empty()) Fill();
    return pending_.empty() ? kNoKey : static_cast<unsigned char>(pending_.front());
  }

  int Buffered() override { return pending_.empty() ? kNoKey : static_cast<unsigned char>(pending_.front()); }

  int Read() override {
    if (pending_.empty()) Fill();
    if (pending_.empty()) return kNoKey;
    const auto c = static_cast<unsigned char>(pending_.front());
    pending_.erase(0, 1);
    return c;
  }

  // What the last look at the line found (Peek and Read look when no key
  // is waiting), a failed write, or SIGHUP.
  bool Carrier() override {
    if (HangupSignalled()) hungUp_ = true;
    return !hungUp_;
  }

  void Deactivate() override {
    if (!active_) return;
    Flush(2000);
    active_ = false;
    posix::Restore(inSlot_);
    posix::Restore(outSlot_);
    inSlot_ = outSlot_ = -1;
  }

  int WaitDescriptor() const override { return hungUp_ ? -1 : in_; }

  std::vector<int> Descriptors() const override {
    if (in_ == out_) return {in_};
    return {in_, out_};
  }

 protected:
  virtual void CheckModemLines() {}
  void MarkHungUp() { hungUp_ = true; }
  int in_;
  int out_;

 private:
  static int Remember(int fd) {
    termios saved{};
    const bool tty = ::isatty(fd) != 0 && ::tcgetattr(fd, &saved) == 0;
    return posix::Remember(fd, tty ? &saved : nullptr, ::fcntl(fd, F_GETFL), false);
  }

  static void MakeRaw(int fd) {
    termios raw{};
    if (::isatty(fd) != 0 && ::tcgetattr(fd, &raw) == 0) {
      cfmakeraw(&raw);
      raw.c_cflag |= CLOCAL | CREAD;
      ::tcsetattr(fd, TCSANOW, &raw);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }

  // Reads what the line holds, without waiting.
  void Fill() {
    if (hungUp_ || pending_.size() > 4096) return;
    CheckModemLines();
    if (hungUp_) return;
    pollfd p{in_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return;
    if ((p.revents & POLLIN) == 0) {
      if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hungUp_ = true;
      return;
    }
    char buffer[512];
    const ssize_t n = ::read(in_, buffer, sizeof buffer);
    if (n > 0) {
      const std::string_view bytes(buffer, static_cast<std::size_t>(n));
      if (telnet_ != Telnet::kNone) {
        pending_ += filter_.Filter(bytes);
        const std::string replies = filter_.TakeReplies();
        if (telnet_ == Telnet::kServer) out_buffer_ += replies;
      } else {
        pending_ += bytes;
      }
    } else if (n == 0) {
      hungUp_ = true;  // end of file; recv of 0 on a closed socket
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      hungUp_ = true;  // EIO of a terminal whose other side closed
    }
  }

  bool owns_;
  bool active_ = false;
  bool hungUp_ = false;
  int inSlot_ = -1;
  int outSlot_ = -1;
  std::string out_buffer_;
  std::string pending_;
  Telnet telnet_;
  TelnetFilter filter_;
};

class SerialLine : public FdLine {
 public:
  explicit SerialLine(int fd) : FdLine(fd, fd, true) {}
  // A carrier that drops on a line set to ignore it wakes nothing.
  int CarrierLookMs() const override { return 1000; }

 protected:
  void CheckModemLines() override {
    int status = 0;
    // Devices without modem lines (a pseudo-terminal standing in for one)
    // cannot say; their hang-up shows as end of file or EIO instead.
    if (::ioctl(in_, TIOCMGET, &status) == 0 && (status & TIOCM_CAR) == 0) MarkHungUp();
  }
};

// "speed,parity,data,stop,CS,DS,CD" onto termios.
bool ApplySettings(int fd, const std::string& settings) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CREAD;
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= settings.size()) {
    const auto comma = settings.find(',', i);
    parts.push_back(settings.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
    if (comma == std::string::npos) break;
    i = comma + 1;
  }
  if (!parts.empty()) {
    const speed_t code = SpeedCode(std::strtol(parts[0].c_str(), nullptr, 10));
    if (code != B0) {
      cfsetispeed(&t, code);
      cfsetospeed(&t, code);
    }
  }
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
  const std::string parity = parts.size() > 1 ? parts[1] : "N";
  if (parity == "E") t.c_cflag |= PARENB;
  if (parity == "O") t.c_cflag |= PARENB | PARODD;
  t.c_cflag |= parts.size() > 2 && parts[2] == "7" ? CS7 : CS8;
  if (parts.size() > 3 && parts[3] == "2") t.c_cflag |= CSTOPB;
  for (std::size_t k = 4; k < parts.size(); ++k) {
    if (parts[k] == "CS" || parts[k] == "DS" || parts[k] == "CD") t.c_cflag |= CLOCAL;
  }
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

std::unique_ptr<CallerLine> MakeStreamLine(int fd) {
  struct stat st {};
  const bool socket = ::fstat(fd >= 0 ? fd : 0, &st) == 0 && S_ISSOCK(st.st_mode);
  // A descriptor the drop file names is the BBS's connection; a socket on
  // standard I/O is a connection served straight to the door.
  if (fd >= 0) return std::make_unique<FdLine>(fd, fd, false, socket ? Telnet::kFilter : Telnet::kNone);
  return std::make_unique<FdLine>(0, 1, false, socket ? Telnet::kServer : Telnet::kNone);
}

std::string SerialDevicePath(int portNumber) {
  const std::string name = "STARLANE_COM" + std::to_string(portNumber);
  const char* value = std::getenv(name.c_str());
  if (value != nullptr && *value != '\0') return value;
  return "/dev/ttyS" + std::to_string(portNumber - 1);
}

std::unique_ptr<CallerLine> MakeSerialLine(int portNumber, const std::string& settings, int* err) {
  const std::string path = SerialDevicePath(portNumber);
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (err != nullptr) *err = errno;
    return nullptr;
  }
  if (!ApplySettings(fd, settings)) {
    if (err != nullptr) *err = errno == 0 ? EIO : errno;
    ::close(fd);
    return nullptr;
  }
  auto line = std::make_unique<SerialLine>(fd);
  line->Activate();
  return line;
}

bool SerialCarrierPresent(int portNumber) {
  const std::string path = SerialDevicePath(portNumber);
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int status = 0;
  const bool present = ::ioctl(fd, TIOCMGET, &status) == 0 && (status & TIOCM_CAR) != 0;
  ::close(fd);
  return present;
}

}  // namespace starlane
