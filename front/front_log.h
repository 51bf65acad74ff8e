// SLFRONT.LOG in the game directory: one line per log-in, failed log-in,
// refusal and new player, for the sysop and for fail2ban:
//
//   2027-01-03 15:05:34 failed-log-in address=192.0.2.7 account=Ann Pilot
//
// The local time, the event, the caller's address and the account name (a
// cleaned name: letters, digits, blanks and . ' - only, so a line cannot be
// forged from what a caller types). The address comes before anything the
// caller chose. A password never reaches this file.
#pragma once

#include <string>
#include <string_view>

namespace starlane {

inline constexpr const char* kFrontLogFile = "SLFRONT.LOG";

enum class FrontEvent {
  kLogIn,
  kFailedLogIn,
  kNewAccount,
  kRefusedFull,         // every node in use
  kRefusedThrottled,    // guessing too fast, or too many new players from one address
  kRefusedNameTaken,    // a new player's name that belongs to someone else
  kRefusedConnections,  // too many connections from one address, or in all
  kTimedOut,            // no log-in within the log-on deadline
};

std::string_view FrontEventName(FrontEvent event);

// Appends one line to `path` (one write, so lines of several callers never
// mix); a log that cannot be written is reported on standard error once and
// the call goes on.
void LogFrontEvent(const std::string& path, FrontEvent event, std::string_view address, std::string_view account = {});

// The address as it may stand in the log: digits, hex letters, '.' and ':'
// only; anything else gives "unknown".
std::string LoggableAddress(std::string_view address);

}  // namespace starlane
