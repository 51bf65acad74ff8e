/*
 * Keeps tallies per address and per account that decide whether a connection, a password check or
 * a new account may go ahead. Two of the rules work in pairs of calls: a turn from TakeGuessTurn
 * stays pending until GuessChecked reports its outcome, and a successful Enter holds its place
 * until Leave. MayMakeAccount counts nothing itself; NewAccountMade does. No method locks, so
 * calls must not overlap between threads.
 */
#include "front/gatekeeper.h"

#include <algorithm>

namespace starlane {
namespace {

using namespace std::chrono_literals;

constexpr auto kSpacing = 1s;
constexpr auto kLongestDelay = 60s;
constexpr auto kMemory = 1h;
constexpr std::size_t kPruneAbove = 1024;

}  // namespace

bool Gatekeeper::Enter(const std::string& address) {
  int& count = connections_[address];
  if (count >= limits_.connectionsPerAddress) {
    // The lookup above inserted a zero for an unknown address; with a limit of 0 it would
    // otherwise remain after the refusal.
    if (count == 0) connections_.erase(address);
    return false;
  }
  ++count;
  return true;
}

void Gatekeeper::Leave(const std::string& address) {
  const auto it = connections_.find(address);
  if (it == connections_.end()) return;
  if (--it->second <= 0) connections_.erase(it);
}

int Gatekeeper::Connections(const std::string& address) const {
  const auto it = connections_.find(address);
  return it == connections_.end() ? 0 : it->second;
}

Gatekeeper::Clock::duration Gatekeeper::FailureDelay(int failures) {
  if (failures <= 0) return 0s;
  // Keeps the shift in range for large counts. 7 failures give 1 << 6 = 64 s, which the minimum
  // cuts to 60 s.
  if (failures > 7) return kLongestDelay;
  return std::min<Clock::duration>(std::chrono::seconds(1LL << (failures - 1)), kLongestDelay);
}

Gatekeeper::Turns& Gatekeeper::TurnsOf(std::map<std::string, Turns>& table, const std::string& key, Time now) {
  Turns& turns = table[key];
  if (turns.failures > 0 && now - turns.lastFailure > kMemory) turns.failures = 0;
  return turns;
}

std::optional<Gatekeeper::Time> Gatekeeper::TakeGuessTurn(const std::string& account, const std::string& address,
                                                          Time now) {
  Prune(now);
  Turns& byAccount = TurnsOf(accounts_, account, now);
  Turns& byAddress = TurnsOf(addresses_, address, now);
  const Time at = std::max({now, byAccount.next, byAddress.next});
  // Refused before the loop below counts a turn, so a throttled caller does not push the next turn
  // further off.
  if (at - now > limits_.longestGuessWait) return std::nullopt;
  for (Turns* turns : {&byAccount, &byAddress}) {
    ++turns->pending;
    // For a fresh account and address with all calls at 0 s, turns fall at 0, 1, 3, 7 and 15 s;
    // the next would be at 31 s, beyond the default wait of 20 s.
    turns->next = at + std::max<Clock::duration>(kSpacing, FailureDelay(turns->failures + turns->pending));
  }
  return at;
}

void Gatekeeper::GuessChecked(const std::string& account, const std::string& address, bool right, Time at) {
  Turns& byAccount = TurnsOf(accounts_, account, at);
  Turns& byAddress = TurnsOf(addresses_, address, at);
  for (Turns* turns : {&byAccount, &byAddress}) turns->pending = std::max(0, turns->pending - 1);
  if (right) {
    // The owner is in: his account's failures no longer hold him back. The
    // address keeps its own, so that logging in to one's own account between
    // guesses at another's wins nothing.
    byAccount.failures = 0;
    // With other turns still pending, next stays put, so it does not move ahead of times already
    // handed out.
    if (byAccount.pending == 0) byAccount.next = at + kSpacing;
    return;
  }
  for (Turns* turns : {&byAccount, &byAddress}) {
    ++turns->failures;
    turns->lastFailure = at;
    turns->next = std::max(turns->next, at + FailureDelay(turns->failures));
  }
}

bool Gatekeeper::MayMakeAccount(const std::string& address, Time now) {
  Prune(now);
  const auto it = newAccounts_.find(address);
  if (it == newAccounts_.end()) return limits_.newAccountsPerHour > 0;
  auto& made = it->second;
  while (!made.empty() && now - made.front() >= 1h) made.pop_front();
  return static_cast<int>(made.size()) < limits_.newAccountsPerHour;
}

void Gatekeeper::NewAccountMade(const std::string& address, Time now) { newAccounts_[address].push_back(now); }

void Gatekeeper::Prune(Time now) {
  const auto prune = [now](std::map<std::string, Turns>& table) {
    if (table.size() <= kPruneAbove) return;
    std::erase_if(table, [now](const auto& entry) {
      const Turns& t = entry.second;
      return t.next <= now && t.pending == 0 && (t.failures == 0 || now - t.lastFailure > kMemory);
    });
  };
  prune(accounts_);
  prune(addresses_);
  if (newAccounts_.size() > kPruneAbove) {
    std::erase_if(newAccounts_,
                  [now](const auto& entry) { return entry.second.empty() || now - entry.second.back() >= 1h; });
  }
}

}  // namespace starlane
