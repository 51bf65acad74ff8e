// The small files of the game directory beside SLDATA.DAT (the message
// files, the name file, the newspaper) and the one way they are replaced.
//
// A small file that is rewritten whole (a compaction, a removal from the
// name file, the newspaper's deletion) is written to a new file beside it,
// synced and renamed over the old one, so that a reader or a crash finds the
// old file or the new, never a part of either. Since a rename leaves a lock
// on the old file behind, every user of such a file holds its hold, a byte
// lock in SLFILES.LCK (network mode only, like every other lock): a shared
// hold while it reads, changes records in place or appends, the sole hold
// while it replaces the file. The users of one file so never write into a
// file that has just been replaced, and an append never falls between a
// rewrite's read and its rename.
//
// A small record file that is missing or empty is made again in its empty
// form (the one the initializer writes) when a program needs it, and the
// fact is logged in ERRORS.DOR. One whose length is not a whole number of
// its records is damaged: GameError code 62 naming the file, found by the
// operations that add a record or rewrite the file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamedb/errors.h"
#include "gamedb/record_file.h"

namespace starlane {

inline constexpr const char* kSmallFileLockFile = "SLFILES.LCK";

// Holds a small file's lock in SLFILES.LCK: shared or sole, waited for;
// nothing without the network flag. Released when the object goes.
class SmallFileHold {
 public:
  enum class Kind { kShared, kSole };
  SmallFileHold(const FileOptions& options, const std::string& name, Kind kind);
  SmallFileHold(SmallFileHold&& other) noexcept;
  SmallFileHold& operator=(SmallFileHold&& other) noexcept;
  SmallFileHold(const SmallFileHold&) = delete;
  SmallFileHold& operator=(const SmallFileHold&) = delete;
  ~SmallFileHold();
  void Release();

 private:
  int fd_ = -1;
};

// Replaces the file at `path` whole by `bytes` through a new file in the same
// directory: written, synced, renamed over the old one, the directory synced.
// The old file's permissions are kept; an old file this process may not
// write is not replaced. On any failure the old file is left as it was, the
// new one removed, and GameError names `shownName` and the system's error.
void ReplaceFile(const std::string& path, std::string_view bytes, const std::string& shownName);

// Replacement files ("<name>.NEW-xxxxxx") that a program stopped between
// making one and renaming it left in `directory`: those last changed more
// than `minutes` ago (a replacement lives for milliseconds) are removed.
// Their names, for the sysop's log.
std::vector<std::string> RemoveLeftReplacements(const std::string& directory, int minutes);

// The whole contents of a file; nothing when it is missing. GameError on a
// failed read.
std::optional<std::string> ReadWholeFile(const std::string& path, const std::string& shownName);

// Appends a line for the sysop to ERRORS.DOR (a time stamp and `what`) and
// shows `what` through the options' notice. A log that cannot be written is
// passed over.
void LogForSysop(const FileOptions& options, const std::string& what);

// A small record file: its name, its record length and the bytes of its
// empty form.
struct SmallFileForm {
  const char* name;
  int recordLength;
  std::string (*emptyForm)();
};

// A small record file opened for use under its shared hold.
class SmallRecordFile {
 public:
  // Opens `form`'s file in the game directory. A missing or empty file is
  // first made again in its empty form (under the sole hold) and logged.
  static SmallRecordFile Open(const FileOptions& options, const SmallFileForm& form);

  // GameError code 62 naming the file when its length is not whole
  // records. Only while no other process may be adding a record (under the
  // header's lock, which every addition holds): the length of a file that
  // grows at this moment may stand anywhere in the new record.
  void CheckWhole() const;

  RecordFile& File() { return file_; }
  const RecordFile& File() const { return file_; }
  RecordFile* operator->() { return &file_; }
  const RecordFile* operator->() const { return &file_; }

 private:
  SmallRecordFile(SmallFileHold hold, RecordFile file) : hold_(std::move(hold)), file_(std::move(file)) {}
  SmallFileHold hold_;
  RecordFile file_;
};

// Replaces `form`'s file under its sole hold by what `change` makes of its
// bytes (a missing or empty file is given in its empty form, made again and
// logged first). Nothing is written when `change` returns the bytes
// unchanged. With `backupName`, the old bytes are kept in that file (made
// the same way) before the new file replaces the old one. `change` must
// keep whole records.
void RewriteSmallFile(const FileOptions& options, const SmallFileForm& form,
                      const std::function<std::string(const std::string&)>& change, const char* backupName = nullptr);

// Whole records of `length` in `size` bytes, or GameError code 62 naming `name`.
void CheckWholeRecords(const std::string& name, std::size_t size, int length);

// True for the error of a damaged message or name file (code 62 at an
// operation on SLPMSG.DAT, SLRMSG.DAT or SLNAME.DAT).
bool IsDamagedSmallFile(const GameError& error);

}  // namespace starlane
