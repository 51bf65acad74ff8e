// SLPMSG.DAT (player messages, 8-byte records) and SLRMSG.DAT (radio
// messages, 290-byte records).
//
// Adding an entry reads the header (record 1), chooses the entry and writes
// the header back; in network mode the header's write lock is held for the
// whole sequence, so two nodes never choose the same entry. Every use holds
// the file's shared hold (gamedb/small_file.h); a compaction replaces the
// file whole under its sole hold. A missing or empty file is made again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gamedb/clock.h"
#include "gamedb/record_file.h"
#include "gamedb/small_file.h"

namespace starlane {

inline constexpr const char* kPlayerMessageFile = "SLPMSG.DAT";
inline constexpr const char* kRadioMessageFile = "SLRMSG.DAT";
constexpr int kPlayerMessageLength = 8;
constexpr int kRadioMessageLength = 290;
constexpr int kFightersDestroyed = 1;  // PlayerMessage.Type
constexpr int kRadioToAll = -2;        // RadioMessage.To
constexpr int kRadioTextWidth = 216;   // RadioMessage.Text
constexpr int kRadioLineWidth = 72;    // one of its three lines
constexpr int kRadioLines = 3;
constexpr int kRadioSubjectWidth = 41;

struct PlayerMessage {
  std::int16_t To = 0;    // header: last message record
  std::int16_t Type = 0;  // header: most recently added record
  std::int16_t ByWhom = 0;
  std::int16_t Count = 0;
};

struct RadioMessage {
  std::int16_t Active = 0;  // header: last record in use
  std::int16_t To = 0;
  std::int16_t From = 0;
  std::string Text;     // 216: up to three lines of 72, the first two ended by CR LF
  std::string Sent;     // 22: "mm-dd-yyyy at hh:mm:ss"
  std::string Subject;  // 41
  std::int16_t SentDay = 0;
};

std::vector<std::uint8_t> EncodePlayerMessage(const PlayerMessage& m);
PlayerMessage DecodePlayerMessage(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> EncodeRadioMessage(const RadioMessage& m);
RadioMessage DecodeRadioMessage(const std::vector<std::uint8_t>& bytes);

// Writes SLPMSG.DAT afresh: header (1, 0, 0, 0) and 99 cleared records.
void CreatePlayerMessageFile(const FileOptions& options);
// SLPMSG.DAT opened for use under its shared hold (made again when missing
// or empty).
SmallRecordFile OpenPlayerMessageFile(const FileOptions& options);
// RecordFighterLoss: `count` fighters of player `to` destroyed by `byWhom`;
// merged into the most recent message when it has the same addressee and attacker.
void RecordFighterLoss(const FileOptions& options, int to, int byWhom, int count);
// The unread messages of `self`, marked read (Type 0) as they are taken.
std::vector<PlayerMessage> TakePlayerMessages(const FileOptions& options, int self);
// Moves the unread messages down to records 2, 3, ...; record 1 becomes (new
// last, 0, 0, 0). The file is replaced whole.
void CompactPlayerMessages(const FileOptions& options);

// Writes SLRMSG.DAT afresh: header (2, ...) and one free record.
void CreateRadioMessageFile(const FileOptions& options);
// SLRMSG.DAT opened for use under its shared hold (made again when missing
// or empty).
SmallRecordFile OpenRadioMessageFile(const FileOptions& options);
// SendRadioMessage: stores a message in the first free record 2 .. last, else
// last + 1; Active 20 for a message to all (To = kRadioToAll), else 1; Sent and
// SentDay from `now` / `today`. Returns the record number used, 0 when the
// file has no room for another record (nothing is stored).
int SendRadioMessage(const FileOptions& options, int to, int from, const std::string& subject, const std::string& text,
                     const ClockReading& now, int today);
// Moves the active messages down to records 2, 3, ...; header Active = new
// last. The file is replaced whole.
void CompactRadioMessages(const FileOptions& options);

// True when `a` and `b` are the same message (all but the Active count).
bool SameRadioMessage(const RadioMessage& a, const RadioMessage& b);
// Applies `change` to the active message `shown`, read from record `n`
// before a wait for the caller: at `n`, or lower down when a compaction has
// moved it since, and never to another message. Under the file's shared
// hold, so no compaction runs meanwhile. False when the message is gone.
bool UpdateRadioMessage(const FileOptions& options, int n, const RadioMessage& shown,
                        const std::function<void(RadioMessage&)>& change);

// The text of a message from its three lines: lines 1 and 2 each ended by
// CR LF, empty lines at the end left out, cut to 216 characters.
std::string JoinRadioText(const std::vector<std::string>& lines);
// The lines of a stored text, without trailing blanks; empty lines at the
// end dropped.
std::vector<std::string> SplitRadioText(std::string_view text);
// How long line `index` (0 .. 2) may be so that the joined text, with the
// other lines as they are, fits in the 216 characters: at most 72.
int RadioLineRoom(const std::vector<std::string>& lines, int index);

}  // namespace starlane
