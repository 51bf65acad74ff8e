// The run lock and the journal of the daily maintenance run.
//
// RunLock holds an exclusive lock on SLMAINT.LCK in the game directory for
// the whole run, whatever the network setting: a second SLMAINT waits for it.
// The kernel releases the lock of a killed run.
//
// The journal (SLMAINT.JNL) records how far the run of a day got: its day,
// its run number, the next step and the step's own cursor (named whole
// numbers). Each save writes one of two fixed slots in turn, with a sequence
// number and a checksum, so a save torn by a power loss leaves the previous
// one readable. Saves that end a step are flushed to disk; the saves within
// a step survive a killed process (they are in the kernel's cache) without
// the cost of a flush.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "gamedb/record_file.h"
#include "gamedb/text.h"

namespace starlane {

inline constexpr const char* kRunLockFile = "SLMAINT.LCK";
inline constexpr const char* kJournalFile = "SLMAINT.JNL";

class RunLock {
 public:
  // Takes the lock, first calling `waiting` when another run holds it and
  // then waiting for it; throws GameError when the file cannot be opened.
  RunLock(const FileOptions& options, const std::function<void()>& waiting);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  int fd_ = -1;
};

struct JournalState {
  int day = 0;                              // the day the run is for
  int run = 0;                              // its run number (GeneralRecord.MaintenanceRun)
  int step = 0;                             // the next step to run
  std::map<std::string, long long> cursor;  // the step's progress

  long long Get(const std::string& key, long long otherwise = 0) const;
};

class Journal {
 public:
  // Opens (creating) the journal of the game directory.
  explicit Journal(const FileOptions& options);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // The newest save that reads back whole; nothing for a new journal.
  std::optional<JournalState> Load() const;
  // Writes `state` over the older slot; `flush` forces it to disk.
  void Save(const JournalState& state, bool flush);
  // Saves the state last saved (or loaded) again with the named numbers of
  // `note` in its cursor, without a flush: a note that belongs with that
  // progress, such as the news line being appended.
  void SaveWithNote(const std::map<std::string, long long>& note);

  // A block of bytes kept after the two saves, for what a save's cursor
  // cannot hold (the day's list of players to delete): written whole before
  // the save that names it by the checksum returned, without a flush, and
  // read back only whole and with that checksum.
  long long WriteBlock(std::string_view bytes);
  std::optional<std::string> ReadBlock(long long checksum) const;

  // The text of a state and its reading (for tests of damaged saves).
  static std::string Encode(const JournalState& state, std::uint64_t sequence);
  static std::optional<JournalState> Decode(const std::string& text, std::uint64_t* sequence);

 private:
  int fd_ = -1;
  std::string name_;
  std::uint64_t sequence_ = 0;
  std::optional<JournalState> last_;  // the state of the newest save
};

}  // namespace starlane
