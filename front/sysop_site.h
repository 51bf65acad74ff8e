// The sysop's page on the hosting's own web server: /sysop (the page),
// /sysop/view (its refreshed part) and /sysop/galaxy.svg (the live galaxy),
// behind the editor password. The browser asks for it with HTTP's basic
// authentication (any user name, the editor password); the check is the
// editor's (argon2id against the general record's hash), paced with the
// players' delays (Gatekeeper::FailureDelay: a second between checks, then
// 1, 2, 4 ... seconds after failures in a row, for the account and for each
// address) and logged in SLFRONT.LOG as "log-in", "failed-log-in" or
// "refused-throttled" of the account "sysop-page". A guess that comes before
// its time is refused at once rather than waited for, since the server
// answers its web requests one at a time, and counts for nothing. A right
// password gets a session cookie, which the page's later requests carry
// instead. Every answer only reads the game.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "front/gatekeeper.h"
#include "front/server.h"
#include "gamedb/record_file.h"

namespace starlane {

inline constexpr const char* kSysopAccount = "sysop-page";

class SysopSite {
 public:
  SysopSite(FileOptions files, int nodes, std::string logPath);

  // Adds the page's addresses to `server`; the site must outlive it.
  void AddTo(FrontServer& server);

  // One request of the page (for the server and for tests).
  WebResponse Answer(const WebRequest& request, const std::string& address);

 private:
  using Clock = std::chrono::steady_clock;
  enum class Access { kGranted, kRefused, kThrottled };
  Access Admit(const WebRequest& request, const std::string& address, std::string* cookie);

  // When the next check may be made, and the failures in a row.
  struct Pace {
    Clock::time_point next{};
    int failures = 0;
  };
  Pace& PaceOf(const std::string& key);

  FileOptions files_;
  int nodes_;
  std::string logPath_;
  std::map<std::string, Pace> paces_;                  // the account's and each address's
  std::map<std::string, Clock::time_point> sessions_;  // token -> end
};

}  // namespace starlane
