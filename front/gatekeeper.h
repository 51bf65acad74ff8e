// The front door's limits across connections: how many connections one
// address holds, how fast passwords may be guessed for one account or from
// one address, and how many new players one address makes in an hour. The
// listening server keeps one Gatekeeper for all its callers; the clock is
// passed in, so the rules are the same whatever drives them.
//
// Guessing: each password check takes a turn. A turn for an account (and for
// an address) comes at least a second after the one before; after n failed
// checks in a row the next one comes 2^(n-1) seconds later (at most a
// minute), turns taken and not yet checked counted as failures, so that many
// connections guessing at once wait as one would. A check whose turn is
// further off than the caller may wait is refused outright. Failures are
// forgotten after an hour without one.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

namespace starlane {

struct GateLimits {
  int connectionsPerAddress = 8;
  int newAccountsPerHour = 3;
  std::chrono::seconds longestGuessWait{20};
};

class Gatekeeper {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = Clock::time_point;

  explicit Gatekeeper(GateLimits limits = {}) : limits_(limits) {}

  // True when `address` may open one more connection (then counted until
  // Leave).
  bool Enter(const std::string& address);
  void Leave(const std::string& address);
  int Connections(const std::string& address) const;

  // The time at which a password for `account` typed from `address` may be
  // checked, the turn taken; nothing when that is further off than the
  // longest wait (throttled).
  std::optional<Time> TakeGuessTurn(const std::string& account, const std::string& address, Time now);
  // The outcome of the check made at `at`.
  void GuessChecked(const std::string& account, const std::string& address, bool right, Time at);

  // True when `address` may make another new player now; counted when it
  // does (NewAccountMade).
  bool MayMakeAccount(const std::string& address, Time now);
  void NewAccountMade(const std::string& address, Time now);

  // The delay that follows `failures` failed checks in a row.
  static Clock::duration FailureDelay(int failures);

 private:
  struct Turns {
    int failures = 0;
    int pending = 0;  // turns taken and not yet checked
    Time next{};
    Time lastFailure{};
  };
  // Drops entries that no longer hold anything back, so that names and
  // addresses seen once do not pile up.
  void Prune(Time now);
  Turns& TurnsOf(std::map<std::string, Turns>& table, const std::string& key, Time now);

  GateLimits limits_;
  std::map<std::string, int> connections_;
  std::map<std::string, Turns> accounts_;
  std::map<std::string, Turns> addresses_;
  std::map<std::string, std::deque<Time>> newAccounts_;
};

}  // namespace starlane
