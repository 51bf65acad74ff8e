/*
 * Stores fixed-length records by number in a file and guards them with byte-range locks when the
 * network flag is set. Reads and writes funnel into two run primitives that turn a record number
 * into a byte offset and take no lock themselves. The public calls wrap those primitives: a range
 * read locks its run for the length of the read, while a write or an update holds a RecordLock
 * that releases on scope exit. Open must come first, since the other steps work on the descriptor
 * it stores.
 */
#include "gamedb/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "gamedb/byte_lock.h"
#include "gamedb/errors.h"
#include "gamedb/write_all.h"

namespace starlane {
namespace {

std::atomic<long> lockCalls{0};
std::function<void(const std::string&, std::int64_t)> writeObserver;

// SetByteLock hands back its error code as the result, so errno is not consulted here. The final
// true asks it to wait for a conflicting lock. The counter rises before the call, so failed
// attempts count too.
void LockCall(int fd, short type, std::int64_t offset, std::int64_t length, const std::string& name) {
  ++lockCalls;
  if (const int err = SetByteLock(fd, type, static_cast<off_t>(offset), static_cast<off_t>(length), true); err != 0) {
    ThrowFileError(err, type == F_UNLCK ? "UnlockRecord" : "LockRecord", name);
  }
}

}  // namespace

std::string FileOptions::PathOf(const std::string& name) const {
  // An absolute name overrides the directory. With directory "/games", "A.DAT" becomes
  // "/games/A.DAT", while "/tmp/A.DAT" stays as it is.
  if (directory.empty() || directory == "." || (!name.empty() && name.front() == '/')) return name;
  return directory + "/" + name;
}

void FileOptions::TraceOpening(const std::string& name) const {
  if (trace) trace("OPENING " + name);
}

long LockCallCount() { return lockCalls.load(); }

void SetWriteObserver(std::function<void(const std::string& file, std::int64_t record)> observer) {
  writeObserver = std::move(observer);
}

RecordFile RecordFile::Open(const FileOptions& options, const std::string& name, int recordLength, Mode mode) {
  // Traced before the open, so an attempt that fails is reported as well.
  options.TraceOpening(name);
  int flags = O_RDWR | O_CLOEXEC;
  if (mode != Mode::kExisting) flags |= O_CREAT;
  if (mode == Mode::kTruncate) flags |= O_TRUNC;
  int fd = ::open(options.PathOf(name).c_str(), flags, 0644);
  if (fd < 0) ThrowFileError(errno, "Open", name);
  RecordFile f;
  // From here the descriptor belongs to f, whose destructor closes it if copying the name throws.
  f.fd_ = fd;
  f.length_ = recordLength;
  f.network_ = options.network;
  f.name_ = name;
  return f;
}

bool RecordFile::Exists(const FileOptions& options, const std::string& name) {
  struct stat st {};
  return ::stat(options.PathOf(name).c_str(), &st) == 0;
}

// The in-class initializers have already set fd_ to -1, so the Close inside the assignment finds
// nothing to close.
RecordFile::RecordFile(RecordFile&& other) noexcept { *this = std::move(other); }

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    Close();
    // The source is left with -1, so its destructor cannot close the descriptor that now belongs
    // here.
    fd_ = std::exchange(other.fd_, -1);
    length_ = other.length_;
    network_ = other.network_;
    name_ = std::move(other.name_);
  }
  return *this;
}

RecordFile::~RecordFile() { Close(); }

void RecordFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second Close harmless; otherwise it could close an unrelated file that has since been
  // given the same number.
  fd_ = -1;
}

std::int64_t RecordFile::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowFileError(errno, "RecordCount", name_);
  return st.st_size;
}

std::int64_t RecordFile::RecordCount() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowFileError(errno, "RecordCount", name_);
  // Division drops a partial record at the end: 250 bytes at length 100 count as 2. A
  // default-constructed file has length 0 and must not reach the division.
  return length_ > 0 ? st.st_size / length_ : 0;
}

std::vector<std::uint8_t> RecordFile::ReadUnlocked(std::int64_t n) const { return ReadRunUnlocked(n, 1); }

void RecordFile::CheckRun(std::int64_t first, std::int64_t count) const {
  if (first < 1 || count < 0) {
    throw GameError(kErrBadFileName, "GetRecord " + name_, name_ + ": bad record number " + std::to_string(first));
  }
}

// pread may deliver less than asked, so the loop continues from `done` until the buffer is full.
// The result is the complete run or an exception, and a count of 0 gives an empty vector without
// reading.
std::vector<std::uint8_t> RecordFile::ReadRunUnlocked(std::int64_t first, std::int64_t count) const {
  CheckRun(first, count);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(count * length_));
  std::size_t done = 0;
  const off_t offset = static_cast<off_t>((first - 1) * length_);
  while (done < buf.size()) {
    ssize_t got = ::pread(fd_, buf.data() + done, buf.size() - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(errno, "GetRecord " + name_, name_);
    }
    if (got == 0) {
      // Names the first record that could not be completed: from record 3 at length 100, with 250
      // bytes read, it is 3 + 250 / 100 = 5.
      const std::int64_t n = first + static_cast<std::int64_t>(done) / length_;
      throw GameError(kErrDamagedFile, "GetRecord " + name_,
                      name_ + ": record " + std::to_string(n) + " lies beyond the end of the file");
    }
    done += static_cast<std::size_t>(got);
  }
  return buf;
}

void RecordFile::WriteUnlocked(std::int64_t n, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> buf(data.begin(), data.end());
  // Short data is padded with zeros and long data is cut, so exactly one record is written and its
  // neighbour stays untouched.
  buf.resize(static_cast<std::size_t>(length_), 0);
  WriteRunUnlocked(n, buf);
}

void RecordFile::WriteRunUnlocked(std::int64_t first, std::span<const std::uint8_t> data) {
  if (first < 1) {
    throw GameError(kErrBadFileName, "PutRecord " + name_, name_ + ": bad record number " + std::to_string(first));
  }
  // Runs before any byte is written, so an observer that throws leaves the file as it was.
  if (writeObserver) writeObserver(name_, first);
  const off_t offset = static_cast<off_t>((first - 1) * length_);
  const auto [done, err] =
      WriteAllBytes(fd_, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), offset);
  if (err != 0) {
    // A record added at the end that a full disk cut short is taken back,
    // so that the file keeps whole records.
    struct stat st {};
    // With length 100, record 5 starts at 400; 30 bytes appended leave a size of 430, which is cut
    // back to 400. Overwriting an existing record 5 leaves the size at 500 or more, so nothing is
    // cut.
    if (done > 0 && ::fstat(fd_, &st) == 0 && st.st_size > offset && st.st_size < offset + length_) {
      if (::ftruncate(fd_, offset) != 0) {
        // The error below is reported all the same.
      }
    }
    ThrowFileError(err, "PutRecord " + name_, name_);
  }
}

void RecordFile::Truncate(std::int64_t records) {
  while (::ftruncate(fd_, static_cast<off_t>(records * length_)) != 0) {
    if (errno == EINTR) continue;
    ThrowFileError(errno, "PutRecord " + name_, name_);
  }
}

std::uint64_t RecordFile::FileId() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowFileError(errno, "Open", name_);
  return static_cast<std::uint64_t>(st.st_ino);
}

void RecordFile::LockRecords(std::int64_t first, std::int64_t count, bool write) const {
  // A count of 0 must stop here, because fcntl takes a length of 0 to mean everything up to the
  // end of the file.
  if (!network_ || count < 1) return;
  LockCall(fd_, write ? F_WRLCK : F_RDLCK, (first - 1) * length_, count * length_, name_);
}

bool RecordFile::TryLockRange(std::int64_t n) const {
  if (!network_) return true;
  ++lockCalls;
  const int err = SetByteLock(fd_, F_WRLCK, static_cast<off_t>((n - 1) * length_), static_cast<off_t>(length_), false);
  // Either code can mean that another holder has the range, which is an ordinary answer here and
  // not a failure.
  if (err == EAGAIN || err == EACCES) return false;
  if (err != 0) ThrowFileError(err, "LockRecord", name_);
  return true;
}

void RecordFile::UnlockRecords(std::int64_t first, std::int64_t count) const {
  if (!network_ || count < 1) return;
  LockCall(fd_, F_UNLCK, (first - 1) * length_, count * length_, name_);
}

std::vector<std::uint8_t> RecordFile::Get(std::int64_t n) const { return GetRange(n, 1); }

std::vector<std::uint8_t> RecordFile::GetRange(std::int64_t first, std::int64_t count) const {
  CheckRun(first, count);
  LockRecords(first, count, false);
  // Declared after the lock is taken, so a failed lock is not unlocked. It releases after the
  // result is built, or while a read error unwinds, when a second exception would end the program.
  struct Unlock {
    const RecordFile& f;
    std::int64_t first;
    std::int64_t count;
    ~Unlock() {
      try {
        f.UnlockRecords(first, count);
      } catch (...) {
      }
    }
  } unlock{*this, first, count};
  return ReadRunUnlocked(first, count);
}

void RecordFile::Put(std::int64_t n, std::span<const std::uint8_t> data) {
  RecordLock lock(*this, n);
  lock.Write(data);
}

// If `change` throws, nothing is written and the lock is released. In network mode `change` must
// not call Get or Put for record n on this file, as that would drop the held lock.
void RecordFile::Update(std::int64_t n, const std::function<void(std::vector<std::uint8_t>&)>& change) {
  RecordLock lock(*this, n);
  const std::vector<std::uint8_t> before = lock.Read();
  std::vector<std::uint8_t> buf = before;
  change(buf);
  // An update that changes nothing writes nothing.
  if (buf != before) lock.Write(buf);
}

void RecordFile::Reserve(std::int64_t records) {
  const off_t size = static_cast<off_t>(records * length_);
  if (RecordCount() >= records) return;
  // fallocate keeps whatever another process wrote meanwhile; a file system
  // without it gets the length alone.
  if (::fallocate(fd_, 0, 0, size) == 0) return;
  if (errno != EOPNOTSUPP && errno != ENOSYS) ThrowFileError(errno, "PutRecord " + name_, name_);
  if (::ftruncate(fd_, size) != 0 && RecordCount() < records) ThrowFileError(errno, "PutRecord " + name_, name_);
}

void RecordFile::Sync() {
  if (fd_ >= 0 && ::fdatasync(fd_) != 0) ThrowFileError(errno, "Sync " + name_, name_);
}

// Waits until the lock is granted. The file is kept by reference, so it must outlive the lock and
// stay open.
RecordLock::RecordLock(RecordFile& file, std::int64_t n) : file_(file), n_(n) { file_.LockRange(n_, true); }

RecordLock::~RecordLock() {
  try {
    file_.UnlockRange(n_);
  } catch (...) {
  }
}

}  // namespace starlane
