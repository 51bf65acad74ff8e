// Telling devices apart and writing to the program's own standard streams.
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "door/platform.h"

namespace starlane {
namespace {

struct DeviceId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const DeviceId&) const = default;
};

// A terminal is known by its device number. A descriptor opened through
// /dev/tty reports the number of /dev/tty itself; TIOCGDEV gives the real one.
bool IdentifyDevice(int fd, DeviceId& id) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return false;
  if (S_ISCHR(st.st_mode)) {
    unsigned int real = 0;
    id = {::ioctl(fd, TIOCGDEV, &real) == 0 ? static_cast<dev_t>(real) : st.st_rdev, 0};
  } else {
    id = {st.st_dev, st.st_ino};
  }
  return true;
}

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  int stalls = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN && ++stalls < 40) {
      ::usleep(50000);  // a non-blocking line that is full: give it two seconds
    } else {
      return;
    }
  }
}

// Terminals and sockets get CR LF (a terminal may be in raw mode); files and
// pipes a plain line end.
std::string LineEnd(int fd) {
  struct stat st {};
  if (::isatty(fd) != 0 || (::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode))) return "\r\n";
  return "\n";
}

}  // namespace

bool SameDevice(int a, int b) {
  DeviceId ia;
  DeviceId ib;
  return IdentifyDevice(a, ia) && IdentifyDevice(b, ib) && ia == ib;
}

bool IsVirtualConsole(int fd) {
  if (::isatty(fd) == 0) return false;
  unsigned int device = 0;
  if (::ioctl(fd, TIOCGDEV, &device) != 0) return false;
  // Character major 4 holds the virtual consoles (minors 1-63) and the
  // serial ports (64 and up); minor 0 is whichever console is in front.
  return major(device) == 4 && minor(device) >= 1 && minor(device) <= 63;
}

void WriteStandardStreams(std::string_view text, const std::vector<int>& alreadyShownOn) {
  std::vector<int> shown = alreadyShownOn;
  for (int fd : {2, 1}) {
    bool seen = false;
    for (int other : shown) seen = seen || fd == other || SameDevice(fd, other);
    if (seen) continue;
    shown.push_back(fd);
    WriteAll(fd, std::string(text) + LineEnd(fd));
  }
}

}  // namespace starlane
