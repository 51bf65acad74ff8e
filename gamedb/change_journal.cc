/*
 * Stores the old and new bytes of a change of several records in a journal slot before the records
 * themselves are touched. Write drops unchanged records, encodes the rest, takes a locked slot,
 * stores the intent, writes the records and clears the slot; when a write throws, it goes back to
 * the old bytes. Recover works forward instead, finishing the intents whose slot nobody holds. The
 * slot's lock tells a working writer from a dead one, so it is held from before the intent is
 * stored until the slot is cleared.
 */
#include "gamedb/change_journal.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "gamedb/data_record.h"
#include "gamedb/errors.h"
#include "gamedb/game_data.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

constexpr char kMagic[4] = {'S', 'L', 'J', '1'};
// Bytes 0 to 3 hold the magic, 4 to 7 the body length and 8 to 15 the checksum of the body.
constexpr std::size_t kHeaderSize = 16;  // magic, body length, checksum

// Lowest byte first, whatever the machine's own order: 258 in two bytes is stored as 2, 1.
void PutNumber(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t GetNumber(std::span<const std::uint8_t> in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(in[at + static_cast<std::size_t>(i)]) << (8 * i);
  return value;
}

std::uint64_t Checksum(std::span<const std::uint8_t> body) {
  return Fnv1a(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
}

// Fills a short record with zeros to its full length, so that two forms of the same record compare
// equal. Empty stays empty, because that means there was no record.
std::vector<std::uint8_t> Padded(const std::vector<std::uint8_t>& bytes, int length) {
  std::vector<std::uint8_t> out = bytes;
  if (!out.empty()) out.resize(static_cast<std::size_t>(length), 0);
  return out;
}

// SLTEAM.DAT's locks come before SLDATA.DAT's, as every writer takes them.
int LockRank(const std::string& file) { return file == kTeamFile ? 0 : 1; }

// The record as it is now; empty when it lies beyond the end of its file.
std::vector<std::uint8_t> Current(const RecordFile& file, std::int64_t n) {
  // Empty here equals the empty `before` of a new record, which is how Recover sees that the
  // record is still unwritten.
  if (n > file.RecordCount()) return {};
  return file.ReadUnlocked(n);
}

}  // namespace

std::function<void(int)>& ChangeJournal::AfterRecordWritten() {
  static std::function<void(int)> hook;
  return hook;
}

ChangeJournal ChangeJournal::Open(const FileOptions& options) {
  ChangeJournal j;
  j.file_ = RecordFile::Open(options, kChangeJournalFile, kSlotSize, RecordFile::Mode::kCreate);
  j.file_.Reserve(kSlots);
  // Each process starts its search at a slot of its own, so that nodes
  // writing at once seldom try the same slots.
  j.home_ = static_cast<int>(::getpid() % kSlots) + 1;
  return j;
}

// The body is a two-byte count, then for each record the name's length and the name, the record
// length, the number, a flag for `before`, and the bytes. With a 10-character name and 100-byte
// records, an entry that has a `before` takes 1 + 10 + 7 + 200 = 218 bytes.
std::vector<std::uint8_t> ChangeJournal::EncodeIntent(std::span<const JournalledWrite> writes) {
  std::vector<std::uint8_t> body;
  PutNumber(body, writes.size(), 2);
  for (const JournalledWrite& w : writes) {
    const std::string& name = w.file->Name();
    const int length = w.file->RecordLength();
    body.push_back(static_cast<std::uint8_t>(name.size()));
    body.insert(body.end(), name.begin(), name.end());
    PutNumber(body, static_cast<std::uint64_t>(length), 2);
    PutNumber(body, static_cast<std::uint64_t>(w.number), 4);
    const std::vector<std::uint8_t> before = Padded(w.before, length), after = Padded(w.after, length);
    body.push_back(before.empty() ? 0 : 1);
    body.insert(body.end(), before.begin(), before.end());
    body.insert(body.end(), after.begin(), after.end());
  }
  std::vector<std::uint8_t> slot(kMagic, kMagic + 4);
  PutNumber(slot, body.size(), 4);
  PutNumber(slot, Checksum(body), 8);
  slot.insert(slot.end(), body.begin(), body.end());
  return slot;
}

// Checks each length against the bytes left before reading on, and fills `writes` only when the
// whole intent is good. A null `writes` just asks whether the slot holds an intent. Bytes after
// the stated body length are ignored.
bool ChangeJournal::DecodeIntent(std::span<const std::uint8_t> slot, std::vector<StoredWrite>* writes) {
  if (slot.size() < kHeaderSize || std::memcmp(slot.data(), kMagic, 4) != 0) return false;
  const std::uint64_t length = GetNumber(slot, 4, 4);
  if (length > slot.size() - kHeaderSize) return false;
  const auto body = slot.subspan(kHeaderSize, static_cast<std::size_t>(length));
  if (Checksum(body) != GetNumber(slot, 8, 8)) return false;
  std::size_t at = 0;
  auto room = [&](std::size_t n) { return at + n <= body.size(); };
  if (!room(2)) return false;
  const auto count = GetNumber(body, at, 2);
  at += 2;
  std::vector<StoredWrite> out;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!room(1)) return false;
    const std::size_t nameLength = body[at++];
    // The 7 bytes after the name are the record length (2), the number (4) and the flag (1).
    if (!room(nameLength + 7)) return false;
    StoredWrite w;
    w.file.assign(reinterpret_cast<const char*>(body.data() + at), nameLength);
    at += nameLength;
    const auto recordLength = static_cast<std::size_t>(GetNumber(body, at, 2));
    w.number = static_cast<std::int64_t>(GetNumber(body, at + 2, 4));
    const bool hasBefore = body[at + 6] != 0;
    at += 7;
    if (recordLength == 0 || w.number < 1 || !room(recordLength * (hasBefore ? 2 : 1))) return false;
    if (hasBefore) {
      w.before.assign(body.begin() + static_cast<std::ptrdiff_t>(at),
                      body.begin() + static_cast<std::ptrdiff_t>(at + recordLength));
      at += recordLength;
    }
    w.after.assign(body.begin() + static_cast<std::ptrdiff_t>(at),
                   body.begin() + static_cast<std::ptrdiff_t>(at + recordLength));
    at += recordLength;
    out.push_back(std::move(w));
  }
  if (at != body.size()) return false;
  if (writes) *writes = std::move(out);
  return true;
}

// Returns a slot that is locked and holds no intent; the caller must release it. The search wraps
// round: from home 31 it tries 31, 32, 1, 2 and so on.
int ChangeJournal::TakeSlot() {
  for (;;) {
    std::optional<int> held;  // a slot a live writer holds, to wait for
    for (int i = 0; i < kSlots; ++i) {
      const int slot = (home_ - 1 + i) % kSlots + 1;
      if (!file_.TryLockRange(slot)) {
        if (!held) held = slot;
        continue;
      }
      // A slot a killed writer left is its next opening's to complete.
      if (!DecodeIntent(file_.ReadUnlocked(slot), nullptr)) return slot;
      file_.UnlockRange(slot);
    }
    // Nothing was held, so each slot holds a dead writer's intent. Waiting would not help, since
    // it takes a recovery to clear them.
    if (!held) throw GameError(kErrOverflow, "PutRecord " + file_.Name(), file_.Name() + ": no free slot");
    // Every slot is taken: wait for the first one found held.
    file_.LockRange(*held, true);
    if (!DecodeIntent(file_.ReadUnlocked(*held), nullptr)) return *held;
    file_.UnlockRange(*held);
  }
}

// Zeros in place of the magic make the slot read as empty. Clearing comes before unlocking, or a
// recovery could take up a change that is already done.
void ChangeJournal::ReleaseSlot(int slot) {
  file_.WriteUnlocked(slot, std::vector<std::uint8_t>(kHeaderSize, 0));
  file_.UnlockRange(slot);
}

void ChangeJournal::Write(std::span<const JournalledWrite> all) {
  std::vector<JournalledWrite> writes;
  for (const JournalledWrite& w : all) {
    if (Padded(w.after, w.file->RecordLength()) != Padded(w.before, w.file->RecordLength())) writes.push_back(w);
  }
  if (writes.empty()) return;
  // A lone record has no half-done state between records to guard against. Without an open journal
  // the records are written directly, with no intent.
  if (writes.size() == 1 || !file_.IsOpen()) {
    for (const JournalledWrite& w : writes) w.file->WriteUnlocked(w.number, w.after);
    return;
  }
  const std::vector<std::uint8_t> intent = EncodeIntent(writes);
  // Checked before a slot is taken, so a change that is too long leaves neither a lock nor a
  // written record behind.
  if (intent.size() > static_cast<std::size_t>(kSlotSize)) {
    throw GameError(kErrOverflow, "PutRecord " + file_.Name(), file_.Name() + ": the change is too long");
  }
  const int slot = TakeSlot();
  try {
    file_.WriteUnlocked(slot, intent);
  } catch (...) {
    file_.UnlockRange(slot);
    throw;
  }
  std::size_t written = 0;
  try {
    // The hook runs inside the try, so an exception from it undoes the change just as a failed
    // write does.
    if (AfterRecordWritten()) AfterRecordWritten()(0);
    for (const JournalledWrite& w : writes) {
      w.file->WriteUnlocked(w.number, w.after);
      ++written;
      if (AfterRecordWritten()) AfterRecordWritten()(static_cast<int>(written));
    }
  } catch (...) {
    // The change did not happen: the records written go back as they were.
    // Should that fail too, the intent stays for the next opening to complete.
    try {
      // Goes back from the last completed write to the first: with `written` at 2, i is 1 and then
      // 0.
      for (std::size_t i = written; i-- > 0;) {
        if (!writes[i].before.empty()) writes[i].file->WriteUnlocked(writes[i].number, writes[i].before);
      }
      ReleaseSlot(slot);
    } catch (...) {
      file_.UnlockRange(slot);
    }
    throw;
  }
  ReleaseSlot(slot);
}

ChangeJournal::Recovery ChangeJournal::Recover(RecordFile& data, const FileOptions& options) {
  Recovery report;
  const std::vector<std::uint8_t> all = file_.ReadRangeUnlocked(1, kSlots);
  std::optional<RecordFile> teams;
  for (int slot = 1; slot <= kSlots; ++slot) {
    const auto bytes = std::span(all).subspan(static_cast<std::size_t>(slot - 1) * kSlotSize, kSlotSize);
    // The first look uses the bytes read in one go, so empty slots cost no lock. They may be out
    // of date by now, which is why the slot is read again once its lock is held.
    if (!DecodeIntent(bytes, nullptr) || !file_.TryLockRange(slot)) continue;  // empty, or its writer is at work
    std::vector<StoredWrite> writes;
    if (!DecodeIntent(file_.ReadUnlocked(slot), &writes)) {  // finished meanwhile
      file_.UnlockRange(slot);
      continue;
    }
    // The files the intent names, each record's lock in the writers' order.
    std::vector<std::pair<const StoredWrite*, RecordFile*>> records;
    bool known = true;
    for (const StoredWrite& w : writes) {
      RecordFile* file = nullptr;
      if (w.file == data.Name()) {
        file = &data;
      } else if (w.file == kTeamFile) {
        if (!teams) teams = RecordFile::Open(options, kTeamFile, kTeamRecordLength, RecordFile::Mode::kCreate);
        file = &*teams;
      }
      // A stored record of another length than the file's cannot be compared or written there. One
      // such record drops the whole intent, before any of its records is touched.
      if (file == nullptr || static_cast<std::size_t>(file->RecordLength()) != w.after.size()) {
        known = false;
        report.leftAlone.push_back(kChangeJournalFile + std::string(": an unknown change of ") + w.file +
                                   " was dropped");
        break;
      }
      records.emplace_back(&w, file);
    }
    if (!known) {
      ReleaseSlot(slot);
      continue;
    }
    // An intent for player 3, team 1 and player 2 is locked as team 1, player 2, player 3.
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
      return std::pair(LockRank(a.first->file), a.first->number) < std::pair(LockRank(b.first->file), b.first->number);
    });
    // Counts the locks taken from the front of the list; the first one refused ends the loop, and
    // just those are unlocked at the end.
    std::size_t locked = 0;
    while (locked < records.size() && records[locked].second->TryLockRange(records[locked].first->number)) ++locked;
    if (locked == records.size()) {
      // A transfer killed after its first record shows both cases: the giver already equals
      // `after` and is skipped, while the taker still equals `before` and gets its new bytes.
      // Bytes that match neither belong to a later change and must not be overwritten.
      for (const auto& [w, file] : records) {
        const std::vector<std::uint8_t> now = Current(*file, w->number);
        if (now == w->after) continue;
        if (now == w->before) {
          file->WriteUnlocked(w->number, w->after);
        } else {
          report.leftAlone.push_back(w->file + " record " + std::to_string(w->number) +
                                     " was changed before an interrupted change was completed: left as it is");
        }
      }
      ++report.completed;
      // Cleared while the records are still locked, so no other writer that takes those locks can
      // change them while the intent still stands.
      ReleaseSlot(slot);
    } else {
      file_.UnlockRange(slot);  // a live writer holds a record: the next opening completes it
    }
    for (std::size_t i = 0; i < locked; ++i) records[i].second->UnlockRange(records[i].first->number);
  }
  return report;
}

}  // namespace starlane
