/*
 * Keeps the small game files whole while several programs share them. Opening a file takes a
 * shared SmallFileHold on its byte in a common lock file, and rewriting or remaking it takes a
 * sole one. A missing or empty file is made again in its empty form first, and sizes are checked
 * against the record length. New contents go through ReplaceFile, which fills a temporary file and
 * renames it over the old one, so someone opening the path finds either the old contents or the
 * new.
 */
#include "gamedb/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "gamedb/byte_lock.h"
#include "gamedb/clock.h"
#include "gamedb/errors.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"
#include "gamedb/write_all.h"

namespace starlane {
namespace {

// Each small file's byte in SLFILES.LCK. SLNAME.BAK is written under
// SLNAME.DAT's hold.
off_t LockByteOf(const std::string& name) {
  // The position in this list is the lock byte, so SLNAME.DAT is byte 3. Programs that share a
  // game must agree on it; with another order they would lock different bytes for the same file.
  static constexpr const char* kFiles[] = {"SLPMSG.DAT", "SLRMSG.DAT", "SLMESG.DAT", "SLNAME.DAT"};
  for (off_t i = 0; i < static_cast<off_t>(std::size(kFiles)); ++i) {
    if (name == kFiles[i]) return i;
  }
  throw GameError(kErrBadFileName, "SmallFileHold", name + " is not one of the small files");
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/SLNAME.DAT" the part before the slash is empty, so the root is named outright.
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The bytes of the file at `path` as they are now: its size, or -1 when it
// is missing (the errno of any other failure is thrown).
long long SizeOf(const std::string& path, const std::string& shownName) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return static_cast<long long>(st.st_size);
  if (errno == ENOENT) return -1;
  ThrowFileError(errno, "Open " + shownName, shownName);
}

// Makes `form`'s file again in its empty form unless another did meanwhile;
// the caller holds no hold of it.
void MakeAgain(const FileOptions& options, const SmallFileForm& form) {
  // Held until the function returns, which makes the size check and the replacement one step for
  // other programs.
  const SmallFileHold sole(options, form.name, SmallFileHold::Kind::kSole);
  const std::string path = options.PathOf(form.name);
  const long long size = SizeOf(path, form.name);
  // Another program may have made the file again, and even added to it, before this hold was
  // granted; replacing it now would lose that.
  if (size > 0) return;
  ReplaceFile(path, form.emptyForm(), form.name);
  LogForSysop(options,
              std::string(form.name) + (size < 0 ? " was missing" : " was empty") + ": made again in its empty form");
}

}  // namespace

SmallFileHold::SmallFileHold(const FileOptions& options, const std::string& name, Kind kind) {
  // Without a network no lock is taken and fd_ stays -1, so Release and the destructor have
  // nothing to close.
  if (!options.network) return;
  const off_t byte = LockByteOf(name);
  const std::string path = options.PathOf(kSmallFileLockFile);
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // A directory that may not be written still lets a reader share the lock.
  if (fd_ < 0 && kind == Kind::kShared) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) ThrowFileError(errno, "Lock " + name, kSmallFileLockFile);
  // The final true makes the call wait for the lock. On failure the descriptor is closed by hand,
  // because the destructor does not run for an object whose constructor throws.
  if (const int err = SetByteLock(fd_, kind == Kind::kSole ? F_WRLCK : F_RDLCK, byte, 1, true); err != 0) {
    ::close(fd_);
    fd_ = -1;
    ThrowFileError(err, "Lock " + name, kSmallFileLockFile);
  }
}

// The source is left with -1, so its destructor cannot drop the lock that has moved here.
SmallFileHold::SmallFileHold(SmallFileHold&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SmallFileHold& SmallFileHold::operator=(SmallFileHold&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

// Closing the descriptor drops the lock.
SmallFileHold::~SmallFileHold() { Release(); }

void SmallFileHold::Release() {
  if (fd_ >= 0) ::close(fd_);
  // Lets Release be called early, as SmallRecordFile::Open does, without the destructor closing
  // the same number again.
  fd_ = -1;
}

// Each step runs only while err is 0, so the first failure is the one reported, and the temporary
// file is then removed with the old file untouched.
void ReplaceFile(const std::string& path, std::string_view bytes, const std::string& shownName) {
  const std::string location = "WriteFile " + shownName;
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  // A file the sysop made read-only stays as it is, though the directory
  // would let a rename replace it.
  if (exists && ::access(path.c_str(), W_OK) != 0) ThrowFileError(errno, location, shownName);
  // The temporary file lies beside the target because rename cannot cross file systems.
  std::string temporary = path + ".NEW-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) ThrowFileError(errno, location, shownName);
  int err = 0;
  mode_t mode = 0;
  if (exists) {
    // mkstemp makes a file only its owner can use, so the old file's permission bits are copied to
    // it.
    mode = old.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, hence the second call that puts it back. A mask of
    // 077 turns 0644 into 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0644 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) err = errno;
  if (err == 0) err = WriteAllBytes(fd, bytes).error;
  // The data must be on disk before the rename; otherwise a crash could leave the real name on
  // incomplete contents.
  if (err == 0 && ::fdatasync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temporary.c_str());
    ThrowFileError(err, location, shownName);
  }
  // The rename itself on disk; a file system that cannot sync a directory
  // says EINVAL.
  const int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    // By now the rename is done, so an exception from here means the new contents are in place but
    // may not outlast a crash.
    if (::fsync(dir) != 0 && errno != EINVAL && errno != EROFS) err = errno;
    ::close(dir);
    if (err != 0) ThrowFileError(err, location, shownName);
  }
}

// Clears away temporary files that an interrupted ReplaceFile left behind and returns the names
// removed, sorted.
std::vector<std::string> RemoveLeftReplacements(const std::string& directory, int minutes) {
  static constexpr std::string_view kMark = ".NEW-";
  static constexpr std::size_t kSuffix = 6;  // what mkstemp puts for XXXXXX
  std::vector<std::string> removed;
  std::error_code error;
  timeval now{};
  ::gettimeofday(&now, nullptr);  // the clock ReadClock reads
  // The age limit spares the file of a ReplaceFile still at work; 60 minutes puts the limit 3600
  // seconds back.
  const std::time_t before = now.tv_sec - static_cast<std::time_t>(minutes) * 60;
  // A directory that cannot be read, or stops being readable, ends the look
  // quietly: the files are removed another day.
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    const std::size_t at = name.rfind(kMark);
    // Something must precede the mark and exactly six characters follow it: SLNAME.DAT.NEW-ab12Cd
    // has the mark at 10 and is 10 + 5 + 6 = 21 long.
    if (at == std::string::npos || at == 0 || name.size() != at + kMark.size() + kSuffix) continue;
    struct stat st {};
    // lstat does not follow links, so a symbolic link with a matching name is left alone.
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_mtime > before) continue;
    if (::unlink(entry.path().c_str()) == 0) removed.push_back(name);
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}

// A missing file gives nothing and an empty one an empty string; RewriteSmallFile words its log
// line by that difference.
std::optional<std::string> ReadWholeFile(const std::string& path, const std::string& shownName) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    ThrowFileError(errno, "ReadFile " + shownName, shownName);
  }
  std::string bytes;
  char buffer[16384];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may change errno.
      const int err = errno;
      ::close(fd);
      ThrowFileError(err, "ReadFile " + shownName, shownName);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

void LogForSysop(const FileOptions& options, const std::string& what) {
  const ClockReading now = ReadClock();
  // A log that cannot be written must not stop the repair being reported, so a GameError ends
  // here.
  try {
    AppendTextLine(options.PathOf(kErrorLogFile), TimeText(now) + " " + DateText(now) + "  " + what);
  } catch (const GameError&) {
    // The notice below still tells the sysop.
  }
  if (options.notice) options.notice(what);
}

void CheckWholeRecords(const std::string& name, std::size_t size, int length) {
  // An empty file passes, as 0 divides evenly. With records of 100 bytes, 250 bytes leave 50 over
  // and throw. Testing the length first avoids a division by zero.
  if (length > 0 && size % static_cast<std::size_t>(length) == 0) return;
  throw GameError(kErrDamagedFile, "Open " + name,
                  name + ": damaged: " + std::to_string(size) + " bytes are not whole records of " +
                      std::to_string(length) + " bytes");
}

void SmallRecordFile::CheckWhole() const {
  CheckWholeRecords(file_.Name(), static_cast<std::size_t>(file_.Size()), file_.RecordLength());
}

bool IsDamagedSmallFile(const GameError& error) {
  if (error.code() != kErrDamagedFile) return false;
  for (const char* name : {"SLPMSG.DAT", "SLRMSG.DAT", "SLNAME.DAT"}) {
    // Relies on CheckWholeRecords putting the file name into the error's location.
    if (error.location().find(name) != std::string::npos) return true;
  }
  return false;
}

SmallRecordFile SmallRecordFile::Open(const FileOptions& options, const SmallFileForm& form) {
  const std::string path = options.PathOf(form.name);
  for (int attempt = 0;; ++attempt) {
    SmallFileHold hold(options, form.name, SmallFileHold::Kind::kShared);
    const long long size = SizeOf(path, form.name);
    // At most two remakes; the third pass opens the file whatever its size, so the loop ends.
    if (size <= 0 && attempt < 2) {
      // The shared hold goes before the sole one is waited for.
      hold.Release();
      MakeAgain(options, form);
      continue;
    }
    // The hold moves into the result, so no rewrite can start while the opened file is in use.
    return SmallRecordFile(std::move(hold), RecordFile::Open(options, form.name, form.recordLength));
  }
}

void RewriteSmallFile(const FileOptions& options, const SmallFileForm& form,
                      const std::function<std::string(const std::string&)>& change, const char* backupName) {
  // Kept from the read to the last replacement, so a change made by another program cannot fall in
  // between and be lost.
  const SmallFileHold sole(options, form.name, SmallFileHold::Kind::kSole);
  const std::string path = options.PathOf(form.name);
  options.TraceOpening(form.name);
  std::optional<std::string> old = ReadWholeFile(path, form.name);
  if (!old || old->empty()) {
    const bool missing = !old;
    old = form.emptyForm();
    ReplaceFile(path, *old, form.name);
    LogForSysop(options,
                std::string(form.name) + (missing ? " was missing" : " was empty") + ": made again in its empty form");
  }
  CheckWholeRecords(form.name, old->size(), form.recordLength);
  const std::string fresh = change(*old);
  // Unchanged contents write nothing, which also leaves the previous backup as it was.
  if (fresh == *old) return;
  CheckWholeRecords(form.name, fresh.size(), form.recordLength);
  // The backup gets the old contents before the file itself changes; if it fails, the exception
  // leaves the file as it was.
  if (backupName != nullptr) ReplaceFile(options.PathOf(backupName), *old, backupName);
  ReplaceFile(path, fresh, form.name);
}

}  // namespace starlane
