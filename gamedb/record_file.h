// Fixed-length record files and the locking of network mode.
//
// Records are numbered from 1 and live at (n - 1) * length. Reads and writes
// use pread/pwrite. In network mode every access is locked with an
// open-file-description lock (F_OFD_SETLKW) on the record's bytes: a read
// alone takes a read lock for the read, a write a write lock for the write,
// and a read-modify-write holds the write lock from before the read to after
// the write (RecordLock / Update). A range read (GetRange) reads a run of
// records with one pread under one read lock of the whole run. Without the
// network flag no lock is ever taken. Failures throw GameError.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace starlane {

struct FileOptions {
  std::string directory = ".";  // the game directory
  bool network = false;         // SL2.DAT item 10
  // Debug trace: when set, every opening first reports "OPENING " + name.
  std::function<void(const std::string&)> trace;
  // A note for the sysop's screen (a small file made again, one left alone
  // because it is damaged); nothing when unset.
  std::function<void(const std::string&)> notice;

  std::string PathOf(const std::string& name) const;
  void TraceOpening(const std::string& name) const;
};

// Number of fcntl lock and unlock calls made by this process (for tests).
long LockCallCount();

// Called before every record write of this process with the file's name and
// the first record written; a test that throws from it stops the program at
// that write as a kill would. Empty: nothing is called.
void SetWriteObserver(std::function<void(const std::string& file, std::int64_t record)> observer);

class RecordFile {
 public:
  enum class Mode { kExisting, kCreate, kTruncate };

  // Opens `name` in the game directory for records of `recordLength` bytes.
  // kExisting fails with code 53 when the file is missing.
  static RecordFile Open(const FileOptions& options, const std::string& name, int recordLength,
                         Mode mode = Mode::kExisting);
  // True when `name` exists in the game directory.
  static bool Exists(const FileOptions& options, const std::string& name);

  RecordFile() = default;
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Name() const { return name_; }
  int RecordLength() const { return length_; }
  bool Network() const { return network_; }
  // Whole records in the file.
  std::int64_t RecordCount() const;
  // The file's length in bytes.
  std::int64_t Size() const;

  // GetRecord: reads record n (read lock in network mode). Reading past the
  // end of the file fails with code 62.
  std::vector<std::uint8_t> Get(std::int64_t n) const;
  // Records first .. first + count - 1 back to back, with one read (under
  // one read lock of the run in network mode). Past the end: code 62.
  std::vector<std::uint8_t> GetRange(std::int64_t first, std::int64_t count) const;
  // PutRecord: writes record n (write lock in network mode).
  void Put(std::int64_t n, std::span<const std::uint8_t> data);
  // Locked read-modify-write of record n; nothing is written when `change`
  // leaves the bytes as they were.
  void Update(std::int64_t n, const std::function<void(std::vector<std::uint8_t>&)>& change);

  // Makes the file at least `records` long, its blocks allocated where the
  // file system can, so that writes within it never need new room.
  void Reserve(std::int64_t records);

  // fdatasync; a failure throws GameError naming the file.
  void Sync();
  void Close();

  // The unlocked primitives; callers hold the lock themselves.
  std::vector<std::uint8_t> ReadUnlocked(std::int64_t n) const;
  // Records first .. first + count - 1 with one read and no lock.
  std::vector<std::uint8_t> ReadRangeUnlocked(std::int64_t first, std::int64_t count) const {
    return ReadRunUnlocked(first, count);
  }
  void WriteUnlocked(std::int64_t n, std::span<const std::uint8_t> data);
  // Whole records from record `first` on, with one write and no lock.
  void WriteRunUnlocked(std::int64_t first, std::span<const std::uint8_t> data);
  // Cuts the file to its first `records` records.
  void Truncate(std::int64_t records);
  // The file's identity on its file system (the inode number): a file put
  // in its place under the same name has another.
  std::uint64_t FileId() const;
  void LockRange(std::int64_t n, bool write) const { LockRecords(n, 1, write); }
  void UnlockRange(std::int64_t n) const { UnlockRecords(n, 1); }
  // The same over the run of `count` records from `first`.
  void LockRecords(std::int64_t first, std::int64_t count, bool write) const;
  void UnlockRecords(std::int64_t first, std::int64_t count) const;
  // The write lock of record n if no other holds it, without waiting
  // (always true without the network flag).
  bool TryLockRange(std::int64_t n) const;

 private:
  void CheckRun(std::int64_t first, std::int64_t count) const;
  std::vector<std::uint8_t> ReadRunUnlocked(std::int64_t first, std::int64_t count) const;

  int fd_ = -1;
  int length_ = 0;
  bool network_ = false;
  std::string name_;
};

// Holds the write lock of one record (nothing without the network flag) for
// a sequence of steps, such as a small file's header while an entry is
// chosen and written. Read/Write of the locked record go through the lock.
class RecordLock {
 public:
  RecordLock(RecordFile& file, std::int64_t n);
  ~RecordLock();
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;

  std::vector<std::uint8_t> Read() const { return file_.ReadUnlocked(n_); }
  void Write(std::span<const std::uint8_t> data) { file_.WriteUnlocked(n_, data); }
  // Any record of the file while the lock is held: the locked one directly,
  // another through its own lock. (A lock of the same open file on the held
  // record would replace the held lock, and its unlock would drop it.)
  std::vector<std::uint8_t> Get(std::int64_t n) const { return n == n_ ? Read() : file_.Get(n); }
  void Put(std::int64_t n, std::span<const std::uint8_t> data) {
    if (n == n_) {
      Write(data);
    } else {
      file_.Put(n, data);
    }
  }

 private:
  RecordFile& file_;
  std::int64_t n_;
};

}  // namespace starlane
