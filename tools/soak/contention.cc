/*
 * Forks child processes that keep rewriting the same records, then gathers their update counts and
 * exit states. The constructor fixes the record list and one end time before it forks, so the
 * children share both. Each child stays in Contend until it exits and sends its count down its own
 * pipe, which Finish reads before it reaps that child.
 */
#include "tools/soak/contention.h"

#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "gamedb/game_data.h"

namespace starlane::soak {
namespace {

constexpr std::size_t kSpareByte = kDataRecordLength - 1;

// The record numbers of the arena's sectors and of their ports.
std::vector<int> ArenaRecords(const Galaxy& g) {
  std::set<int> records;
  for (int sector : g.arena) {
    records.insert(g.map.SectorRecordNumber(sector));
    const int port = g.portOf[static_cast<std::size_t>(sector)];
    if (port > 0) records.insert(g.map.PortRecordNumber(port));
  }
  return {records.begin(), records.end()};
}

[[noreturn]] void Contend(const FileOptions& files, const std::vector<int>& records, Clock::time_point end, int out) {
  long long updates = 0;
  int status = 0;
  try {
    GameData data = GameData::Open(files);
    std::vector<std::uint8_t> original;
    for (int n : records) original.push_back(data.GetRecord(n).bytes[kSpareByte]);
    std::uint8_t mark = 0;
    while (Clock::now() < end) {
      // The mark is an unsigned byte: the first round writes 1, and after 255 it wraps to 0.
      ++mark;
      for (int n : records) {
        data.UpdateRecord(n, [mark](DataRecord& r) { r.bytes[kSpareByte] = mark; });
        ++updates;
      }
      // A pause after each round keeps a contender to a fraction of a core
      // while other tests run beside the soak.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
      data.UpdateRecord(records[i], [&](DataRecord& r) { r.bytes[kSpareByte] = original[i]; });
    }
  } catch (const std::exception&) {
    status = 1;
  }
  // The count goes out even after an exception. _exit then skips the exit handlers and buffered
  // output that the fork copied from the parent.
  const ssize_t put = ::write(out, &updates, sizeof updates);
  ::_exit(put == sizeof updates ? status : 1);
}

}  // namespace

Contenders::Contenders(const FileOptions& files, const Galaxy& galaxy, int count, std::chrono::seconds length) {
  const std::vector<int> records = ArenaRecords(galaxy);
  const Clock::time_point end = Clock::now() + length;
  for (int i = 0; i < count; ++i) {
    int fds[2];
    if (::pipe(fds) != 0) break;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      Contend(files, records, end, fds[1]);
    }
    ::close(fds[1]);
    if (child < 0) {
      ::close(fds[0]);
      break;
    }
    children_.push_back(child);
    pipes_.push_back(fds[0]);
  }
}

Contenders::~Contenders() { Finish(); }

std::vector<std::string> Contenders::Finish() {
  std::vector<std::string> failures;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    long long n = 0;
    // Blocks until the child writes or dies. The constructor closed the parent's write end before
    // the next fork, so a child that dies silently gives end of file here, not a hang, and adds
    // nothing.
    if (::read(pipes_[i], &n, sizeof n) == sizeof n) updates_ += n;
    ::close(pipes_[i]);
    int status = 0;
    ::waitpid(children_[i], &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      failures.push_back("contender " + std::to_string(i + 1) + " failed");
    }
  }
  // Empty lists make the destructor's call after an explicit Finish do nothing; updates_ keeps its
  // total.
  children_.clear();
  pipes_.clear();
  return failures;
}

}  // namespace starlane::soak
