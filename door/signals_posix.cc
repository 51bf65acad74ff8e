// SIGHUP sets a flag that the caller's line reads as a lost carrier. The
// terminating signals restore every remembered terminal before the program
// dies of them; the handler uses only async-signal-safe calls.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "door/platform.h"
#include "door/posix_terminal.h"

namespace starlane {
namespace {

volatile sig_atomic_t gHangup = 0;

struct Saved {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  bool hasSettings = false;
  termios settings{};
  int flags = 0;
  bool resetScreen = false;
};

constexpr int kSlots = 8;
Saved gSaved[kSlots];

void RestoreSlot(Saved& s) {
  if (s.hasSettings) ::tcsetattr(s.fd, TCSANOW, &s.settings);
  ::fcntl(s.fd, F_SETFL, s.flags);
  if (s.resetScreen) {
    // Whole screen scrolls again; the cursor goes below everything shown.
    static const char kReset[] = "\x1b[r\x1b[0m\x1b[999;1H\r\n";
    [[maybe_unused]] auto n = ::write(s.fd, kReset, sizeof kReset - 1);
  }
}

void OnHangup(int) { gHangup = 1; }

void OnTerminate(int sig) {
  for (Saved& s : gSaved) {
    if (s.active != 0) {
      RestoreSlot(s);
      s.active = 0;
    }
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

bool HangupSignalled() { return gHangup != 0; }

void ForgetHangup() { gHangup = 0; }

void InstallSignalHandlers() {
  struct sigaction hup {};
  hup.sa_handler = OnHangup;
  sigemptyset(&hup.sa_mask);
  ::sigaction(SIGHUP, &hup, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction term {};
  term.sa_handler = OnTerminate;
  sigemptyset(&term.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGABRT}) ::sigaction(sig, &term, nullptr);
}

namespace posix {

int Remember(int fd, const termios* settings, int flags, bool resetScreen) {
  for (int i = 0; i < kSlots; ++i) {
    Saved& s = gSaved[i];
    if (s.active != 0) continue;
    s.fd = fd;
    s.hasSettings = settings != nullptr;
    if (settings != nullptr) s.settings = *settings;
    s.flags = flags;
    s.resetScreen = resetScreen;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    s.active = 1;
    return i;
  }
  return -1;
}

void Restore(int slot) {
  if (slot < 0 || slot >= kSlots || gSaved[slot].active == 0) return;
  gSaved[slot].active = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  RestoreSlot(gSaved[slot]);
}

}  // namespace posix
}  // namespace starlane
