// SLDATA.JNL: the intents of the changes that write more than one record
// (two records of SLDATA.DAT, or a player's record and a team's), so that a
// program killed between the writes leaves nothing half done.
//
// The file holds kSlots slots of kSlotSize bytes. A writer that holds the
// locks of its records takes a free slot (in network mode by a lock of the
// slot that waits for nobody, held until the change is done, and skipping a
// slot that still holds an intent), writes the intent there with one write
// (for each record its file, number and bytes before and after, and a
// checksum of it all), writes the records and clears the slot. A change of
// one record writes no intent. Nothing is flushed: a killed process leaves
// its writes in the kernel's cache.
//
// Recover, run by every program's opening of the game, reads the slots with
// one read and takes each that holds an intent and whose lock is free (its
// writer is gone): under the locks of its records (SLTEAM.DAT's before
// SLDATA.DAT's, each file's in ascending order, as the writers take them;
// a record held by a live writer puts the slot off to the next opening)
// it writes the "after" bytes to each record still as it was before, leaves
// the records already written, and leaves a record that another node has
// changed since, which is reported. Then it clears the slot.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "gamedb/record_file.h"

namespace starlane {

inline constexpr const char* kChangeJournalFile = "SLDATA.JNL";

// One record of a change. `before` is empty for a record that lay beyond the
// end of its file (a new team slot).
struct JournalledWrite {
  RecordFile* file = nullptr;
  std::int64_t number = 0;
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;
};

class ChangeJournal {
 public:
  static constexpr int kSlots = 32;
  static constexpr int kSlotSize = 2048;

  // Opens (making) the journal of the game directory.
  static ChangeJournal Open(const FileOptions& options);

  ChangeJournal() = default;
  ChangeJournal(ChangeJournal&&) noexcept = default;
  ChangeJournal& operator=(ChangeJournal&&) noexcept = default;

  // Writes the records whose bytes change, as one change: with an intent
  // when there are two or more. The caller holds every record's lock. A
  // failed write puts the records already written back as they were.
  void Write(std::span<const JournalledWrite> writes);

  // What a recovery did: the changes completed, and a line for each record
  // that was left because another node had changed it since.
  struct Recovery {
    int completed = 0;
    std::vector<std::string> leftAlone;
  };
  // Completes the intents of writers that are gone. `data` is the open
  // SLDATA.DAT (its locks are this process's own); SLTEAM.DAT is opened
  // when an intent names it.
  Recovery Recover(RecordFile& data, const FileOptions& options);

  // For tests: called once the intent is written (with 0) and after each
  // record written under it, with the number written so far (a test's
  // child process ends itself there).
  static std::function<void(int)>& AfterRecordWritten();

  // The bytes of an intent and their reading (for tests of damaged slots).
  static std::vector<std::uint8_t> EncodeIntent(std::span<const JournalledWrite> writes);
  struct StoredWrite {
    std::string file;
    std::int64_t number = 0;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
  };
  static bool DecodeIntent(std::span<const std::uint8_t> slot, std::vector<StoredWrite>* writes);

 private:
  int TakeSlot();
  void ReleaseSlot(int slot);

  RecordFile file_;
  int home_ = 1;  // the first slot this process tries
};

}  // namespace starlane
