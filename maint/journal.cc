/*
 * Keeps the progress of a maintenance run on disk, so that a run cut short can be resumed, and
 * holds the lock that keeps two runs apart. The journal file has two text slots for the state,
 * followed by one binary block. Each save takes the next sequence number and goes to the slot the
 * previous one did not use, so a write cut short leaves the earlier state readable. Loading
 * decodes both slots and takes the valid one with the higher number. The block is tied to its
 * caller by checksum: writing returns it, and reading succeeds only for that same value.
 */
#include "maint/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// Both the most an encoded state may take and the distance between the slots; the block's place
// follows from it too, so a change moves everything after the first slot.
constexpr std::size_t kSlotSize = 8192;
constexpr const char* kMagic = "SLMAINT journal";

int OpenInDirectory(const FileOptions& options, const std::string& name) {
  options.TraceOpening(name);
  // Creates a missing file but does not truncate an existing one, since the journal's old content
  // is what a resumed run needs.
  const int fd = ::open(options.PathOf(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) ThrowFileError(errno, "Open", name);
  return fd;
}

std::optional<long long> ParseNumber(std::string_view text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one number: an empty text, "12x" or a value too large for long long
  // gives nullopt.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

RunLock::RunLock(const FileOptions& options, const std::function<void()>& waiting) {
  fd_ = OpenInDirectory(options, kRunLockFile);
  const int busy = SetByteLock(fd_, F_WRLCK, 0, 0, false);
  if (busy == 0) return;
  // The first attempt does not wait, so the caller can be told once that another run holds the
  // lock before the second attempt blocks. Other errors skip the message and, if they persist, are
  // thrown below.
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
  // Numbering goes on from the newest valid slot, so the next save spares it: after 6 in the first
  // slot, 7 goes to the second. With no valid slot it starts from 0.
  sequence_ = newest;
}

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

// One "key value" line each, then a checksum over all the lines before it. Decode splits at the
// first blank, so a cursor key may hold no blank or line break, and it must not be seq, day, run
// or step, which would be read back as the fixed fields.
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
  // The sum line is the last one, so it is searched for from the end; the blanks that pad the slot
  // after it are ignored.
  const auto sumAt = text.rfind("sum ");
  if (sumAt == std::string::npos || text.compare(0, std::string(kMagic).size(), kMagic) != 0) return std::nullopt;
  const auto sumEnd = text.find('\n', sumAt);
  if (sumEnd == std::string::npos) return std::nullopt;
  const std::string body = text.substr(0, sumAt);
  // A slot written only in part, or changed since, fails here and counts as empty.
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
    // The older slot wins only when the newer one does not decode.
    if (state && (!best || sequence > bestSequence)) {
      best = std::move(state);
      bestSequence = sequence;
    }
  }
  return best;
}

// Adds the note to the state last saved or loaded, replacing equal keys, and does nothing if there
// is no such state. The result becomes the last state, so notes add up until the next full Save.
// It is not flushed: it outlasts a killed process, but a power failure may lose it.
void Journal::SaveWithNote(const std::map<std::string, long long>& note) {
  if (!last_) last_ = Load();
  if (!last_) return;
  JournalState noted = *last_;
  for (const auto& [key, value] : note) noted.cursor[key] = value;
  Save(noted, false);
}

namespace {

// The block's place: after the two save slots, its length and checksum
// (8 bytes each) before its bytes.
constexpr off_t kBlockAt = 2 * static_cast<off_t>(kSlotSize);
// The block starts at 16384, so its bytes start at 16400.
constexpr std::size_t kBlockHeader = 16;

long long BlockChecksum(std::string_view bytes) {
  return static_cast<long long>(Fnv1a(bytes) ^ (static_cast<std::uint64_t>(bytes.size()) * 0x9E3779B97F4A7C15ULL));
}

void PutNumber(std::string& out, std::uint64_t value) {
  // Lowest byte first whatever the machine's own order: 258 is stored as 2, 1 and six zeros.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t GetNumber(std::string_view in) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[static_cast<std::size_t>(i)]);
  return value;
}

}  // namespace

// Overwrites the previous block, which a checksum kept from before then no longer matches. Nothing
// is flushed here; a later flushing Save syncs the same file and so covers the block too.
long long Journal::WriteBlock(std::string_view bytes) {
  const long long sum = BlockChecksum(bytes);
  std::string block;
  block.reserve(kBlockHeader + bytes.size());
  PutNumber(block, bytes.size());
  PutNumber(block, static_cast<std::uint64_t>(sum));
  block.append(bytes);
  if (const int err = WriteAllBytes(fd_, block, kBlockAt).error; err != 0)
    ThrowFileError(err, "PutRecord " + name_, name_);
  return sum;
}

std::optional<std::string> Journal::ReadBlock(long long checksum) const {
  std::string header(kBlockHeader, '\0');
  if (::pread(fd_, header.data(), kBlockHeader, kBlockAt) != static_cast<ssize_t>(kBlockHeader)) return std::nullopt;
  const std::uint64_t length = GetNumber(header);
  if (static_cast<long long>(GetNumber(std::string_view(header).substr(8))) != checksum) return std::nullopt;
  struct stat st {};
  // The length is checked against the file's size before memory is taken for it, so a damaged
  // header cannot ask for a huge buffer.
  if (::fstat(fd_, &st) != 0 || length > static_cast<std::uint64_t>(st.st_size)) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n =
        ::pread(fd_, bytes.data() + got, bytes.size() - got, kBlockAt + static_cast<off_t>(kBlockHeader + got));
    // pread may return less than asked, hence the loop; 0 means that the file ends before the
    // block does.
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  // The header can be whole while the bytes after it are not, so the sum is computed again from
  // what was read.
  if (BlockChecksum(bytes) != checksum) return std::nullopt;
  return bytes;
}

void Journal::Save(const JournalState& state, bool flush) {
  last_ = state;
  ++sequence_;
  std::string text = Encode(state, sequence_);
  if (text.size() > kSlotSize) throw GameError(kErrOverflow, "PutRecord " + name_, name_ + ": the state is too long");
  // Padding to the full slot wipes what a longer earlier state left there; otherwise Decode,
  // searching from the end, could find the old sum line.
  text.resize(kSlotSize, ' ');
  // Odd numbers go to offset 8192 and even ones to 0.
  const off_t offset = static_cast<off_t>((sequence_ % 2) * kSlotSize);
  if (const int err = WriteAllBytes(fd_, text, offset).error; err != 0)
    ThrowFileError(err, "PutRecord " + name_, name_);
  if (flush && ::fdatasync(fd_) != 0) ThrowFileError(errno, "PutRecord " + name_, name_);
}

}  // namespace starlane
