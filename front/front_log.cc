/*
 * Builds one line per event in memory and appends it to the given path with a single write. The
 * address and the account name are filtered before they join the line: an address with a foreign
 * character is replaced whole, while such a character in a name is merely dropped. The file is
 * opened and closed on every call, so the flag that limits error reports is the only state kept
 * between calls.
 */
#include "front/front_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace starlane {
namespace {

bool AccountCharacter(unsigned char c) { return std::isalnum(c) != 0 || c == ' ' || c == '.' || c == '\'' || c == '-'; }

}  // namespace

std::string_view FrontEventName(FrontEvent event) {
  switch (event) {
    case FrontEvent::kLogIn: return "log-in";
    case FrontEvent::kFailedLogIn: return "failed-log-in";
    case FrontEvent::kNewAccount: return "new-account";
    case FrontEvent::kRefusedFull: return "refused-full";
    case FrontEvent::kRefusedThrottled: return "refused-throttled";
    case FrontEvent::kRefusedNameTaken: return "refused-name-taken";
    case FrontEvent::kRefusedConnections: return "refused-connections";
    case FrontEvent::kTimedOut: return "timed-out";
  }
  return "unknown";
}

std::string LoggableAddress(std::string_view address) {
  if (address.empty() || address.size() > 45) return "unknown";
  for (const char ch : address) {
    const auto c = static_cast<unsigned char>(ch);
    // Only characters are tested, not the form: "1.2" passes, an IPv6 zone such as "fe80::1%eth0"
    // gives "unknown".
    if (std::isxdigit(c) == 0 && c != '.' && c != ':') return "unknown";
  }
  return std::string(address);
}

void LogFrontEvent(const std::string& path, FrontEvent event, std::string_view address, std::string_view account) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::string line = stamp;
  line += ' ';
  line += FrontEventName(event);
  line += " address=";
  line += LoggableAddress(address);
  line += " account=";
  std::string name;
  // The cut counts the bytes given, dropped ones included.
  for (const char ch : account.substr(0, 64)) {
    if (AccountCharacter(static_cast<unsigned char>(ch))) name += ch;
  }
  line += name.empty() ? std::string("-") : name;
  line += '\n';

  static std::atomic<bool> complained{false};
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  const bool written = fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  // Kept before close, which may change errno.
  const int error = errno;
  if (fd >= 0) ::close(fd);
  // Of several threads failing together, just one gets false back and reports.
  if (!written && !complained.exchange(true)) {
    std::fprintf(stderr, "SLFRONT: cannot write its log %s: %s\n", path.c_str(), std::strerror(error));
  }
}

}  // namespace starlane
