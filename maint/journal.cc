#include "maint/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <sstream>
#include <vector>

#include "gamedb/byte_lock.h"
#include "gamedb/errors.h"
#include "gamedb/write_all.h"

namespace starlane {
namespace {

constexpr std::size_t kSlotSize = 8192;
constexpr const char* kMagic = "SLMAINT journal";

int OpenInDirectory(const FileOptions& options, const std::string& name) {
  options.TraceOpening(name);
  const int fd = ::open(options.PathOf(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) ThrowFileError(errno, "Open", name);
  return fd;
}

std::optional<long long> ParseNumber(std::string_view text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

RunLock::RunLock(const FileOptions& options, const std::function<void()>& waiting) {
  fd_ = OpenInDirectory(options, kRunLockFile);
  const int busy = SetByteLock(fd_, F_WRLCK, 0, 0, false);
  if (busy == 0) return;
  if ((busy == EAGAIN || busy == EACCES) && waiting) waiting();
  if (const int err = SetByteLock(fd_, F_WRLCK, 0, 0, true); err != 0) {
    ::close(fd_);
    ThrowFileError(err, "LockRecord", kRunLockFile);
  }
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

long long JournalState::Get(const std::string& key, long long otherwise) const {
  const auto at = cursor.find(key);
  return at == cursor.end() ? otherwise : at->second;
}

Journal::Journal(const FileOptions& options) : name_(kJournalFile) {
  fd_ = OpenInDirectory(options, name_);
  std::uint64_t newest = 0;
  std::string slot(kSlotSize, '\0');
  for (int i = 0; i < 2; ++i) {
    const ssize_t got = ::pread(fd_, slot.data(), kSlotSize, static_cast<off_t>(i * kSlotSize));
    std::uint64_t sequence = 0;
    if (got > 0 && Decode(slot.substr(0, static_cast<std::size_t>(got)), &sequence)) {
      newest = std::max(newest, sequence);
    }
  }
  sequence_ = newest;
}

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

std::string Journal::Encode(const JournalState& state, std::uint64_t sequence) {
  std::ostringstream out;
  out << kMagic << "\n"
      << "seq " << sequence << "\n"
      << "day " << state.day << "\n"
      << "run " << state.run << "\n"
      << "step " << state.step << "\n";
  for (const auto& [key, value] : state.cursor) out << key << " " << value << "\n";
  std::string body = out.str();
  return body + "sum " + std::to_string(Fnv1a(body)) + "\n";
}

std::optional<JournalState> Journal::Decode(const std::string& text, std::uint64_t* sequence) {
  const auto sumAt = text.rfind("sum ");
  if (sumAt == std::string::npos || text.compare(0, std::string(kMagic).size(), kMagic) != 0) return std::nullopt;
  const auto sumEnd = text.find('\n', sumAt);
  if (sumEnd == std::string::npos) return std::nullopt;
  const std::string body = text.substr(0, sumAt);
  if (std::to_string(Fnv1a(body)) != text.substr(sumAt + 4, sumEnd - sumAt - 4)) return std::nullopt;

  JournalState state;
  std::istringstream in(body);
  std::string line;
  std::getline(in, line);  // the magic line
  while (std::getline(in, line)) {
    const auto blank = line.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    const std::string key = line.substr(0, blank);
    const auto value = ParseNumber(std::string_view(line).substr(blank + 1));
    if (!value) return std::nullopt;
    if (key == "seq") {
      if (sequence) *sequence = static_cast<std::uint64_t>(*value);
    } else if (key == "day") {
      state.day = static_cast<int>(*value);
    } else if (key == "run") {
      state.run = static_cast<int>(*value);
    } else if (key == "step") {
      state.step = static_cast<int>(*value);
    } else {
      state.cursor[key] = *value;
    }
  }
  return state;
}

std::optional<JournalState> Journal::Load() const {
  std::optional<JournalState> best;
  std::uint64_t bestSequence = 0;
  std::string slot(kSlotSize, '\0');
  for (int i = 0; i < 2; ++i) {
    const ssize_t got = ::pread(fd_, slot.data(), kSlotSize, static_cast<off_t>(i * kSlotSize));
    if (got <= 0) continue;
    std::uint64_t sequence = 0;
    auto state = Decode(slot.substr(0, static_cast<std::size_t>(got)), &sequence);
    if (state && (!best || sequence > bestSequence)) {
      best = std::move(state);
      bestSequence = sequence;
    }
  }
  return best;
}

void Journal::SaveWithNote(const std::map<std::string, long long>& note) {
  if (!last_) last_ = Load();
  if (!last_) return;
  JournalState noted = *last_;
  for (const auto& [key, value] : note) noted.cursor[key] = value;
  Save(noted, false);
}

void Journal::Save(const JournalState& state, bool flush) {
  last_ = state;
  ++sequence_;
  std::string text = Encode(state, sequence_);
  if (text.size() > kSlotSize) throw GameError(kErrOverflow, "PutRecord " + name_, name_ + ": the state is too long");
  text.resize(kSlotSize, ' ');
  const off_t offset = static_cast<off_t>((sequence_ % 2) * kSlotSize);
  if (const int err = WriteAllBytes(fd_, text, offset).error; err != 0) ThrowFileError(err, "PutRecord " + name_, name_);
  if (flush && ::fdatasync(fd_) != 0) ThrowFileError(errno, "PutRecord " + name_, name_);
}

}  // namespace starlane
