/*
 * Turns echo and line input off for a while and puts the terminal back, both in normal running and
 * when a signal ends the program. NoEchoInput saves the settings in globals that OnSignal also
 * restores from, so only one instance may be alive at a time. The signal path works only after
 * RestoreTerminalOnSignals has installed the handler.
 */
#include "init/terminal.h"

#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <initializer_list>

namespace starlane {
namespace {

// Saved for the signal handler, which may only use async-signal-safe calls.
struct termios savedSettings;
volatile sig_atomic_t settingsSaved = 0;
volatile sig_atomic_t savedFd = -1;
volatile sig_atomic_t screenLayout = 0;

void OnSignal(int sig) {
  if (settingsSaved) tcsetattr(savedFd, TCSANOW, &savedSettings);
  if (screenLayout) {
    static const char reset[] = "\x1b[r\x1b[0m\x1b[25;1H\r\n";
    ssize_t ignored = write(STDOUT_FILENO, reset, sizeof reset - 1);
    (void)ignored;
  }
  signal(sig, SIG_DFL);
  // The signal is blocked while its handler runs, so this one arrives on return and ends the
  // program by the default action.
  raise(sig);
}

}  // namespace

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool Utf8Locale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  bool utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  // Must follow the comparison, since setlocale may overwrite the string that codeset points to.
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

NoEchoInput::NoEchoInput(int fd) : fd_(fd) {
  struct termios t;
  if (tcgetattr(fd, &t) != 0) return;
  savedSettings = t;
  savedFd = fd;
  // Set after the copy but before the change, so a signal right after tcsetattr can already
  // restore.
  settingsSaved = 1;
  t.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON));
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  changed_ = tcsetattr(fd, TCSANOW, &t) == 0;
}

NoEchoInput::~NoEchoInput() {
  if (changed_) tcsetattr(fd_, TCSANOW, &savedSettings);
  settingsSaved = 0;
}

void RestoreTerminalOnSignals(bool screen) {
  screenLayout = screen ? 1 : 0;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

}  // namespace starlane
