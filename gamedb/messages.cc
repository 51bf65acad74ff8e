/*
 * Stores two kinds of messages in files of fixed-length records: notes of fighter losses, and
 * radio messages with a subject and text. Record 1 of either file is a header in the same layout
 * as the entries, and it names the last record in use. An entry is free once its Type, or Active
 * for radio, is 0. Adding, taking and updating lock the header before any entry, while the
 * compactions rewrite a whole file to close the gaps, which lowers the record numbers of later
 * messages.
 */
#include "gamedb/messages.h"

#include <algorithm>

#include "gamedb/data_record.h"
#include "gamedb/errors.h"
#include "gamedb/small_file.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

constexpr int kInitialPlayerMessageRecords = 100;

// A header whose To is 1 names itself as the last record, so there are no entries yet. The other
// 99 records are room laid out in advance.
std::string EmptyPlayerMessages() {
  std::string bytes;
  for (int n = 1; n <= kInitialPlayerMessageRecords; ++n) {
    const std::vector<std::uint8_t> b = EncodePlayerMessage(n == 1 ? PlayerMessage{1, 0, 0, 0} : PlayerMessage{});
    bytes.append(b.begin(), b.end());
  }
  return bytes;
}

std::string EmptyRadioMessages() {
  RadioMessage head;
  head.Active = 2;
  std::string bytes;
  for (const RadioMessage& m : {head, RadioMessage{}}) {
    const std::vector<std::uint8_t> b = EncodeRadioMessage(m);
    bytes.append(b.begin(), b.end());
  }
  return bytes;
}

constexpr SmallFileForm kPlayerMessageForm{kPlayerMessageFile, kPlayerMessageLength, EmptyPlayerMessages};
constexpr SmallFileForm kRadioMessageForm{kRadioMessageFile, kRadioMessageLength, EmptyRadioMessages};

// Record numbers start at 1: with length 8, record 3 is bytes 16 to 23. The caller must keep n
// within the file, as the range is not checked here.
std::vector<std::uint8_t> RecordOf(const std::string& bytes, std::int64_t n, int length) {
  const auto from = bytes.begin() + static_cast<std::ptrdiff_t>((n - 1) * length);
  return std::vector<std::uint8_t>(from, from + length);
}

void SetRecord(std::string& bytes, std::int64_t n, const std::vector<std::uint8_t>& record) {
  std::copy(record.begin(), record.end(), bytes.begin() + static_cast<std::ptrdiff_t>((n - 1) * record.size()));
}

// Records a search of a message file reads at once.
constexpr std::int64_t kMessageRun = 512;

// The last record a header names, bounded by what the file holds.
std::int64_t BoundedLast(const RecordFile& file, int last) { return std::min<std::int64_t>(last, file.RecordCount()); }

// The header keeps this number in 16 bits: after 32766 comes 32767, and after that it throws.
std::int16_t NextRecordNumber(int last, const std::string& file) {
  if (last >= 32767) throw GameError(kErrOverflow, "AddRecord " + file, file + ": no room for another record");
  return static_cast<std::int16_t>(last + 1);
}

// The file's bytes with the live entries of 2 .. last moved down to 2, 3,
// ... in order, and the new last. Records after it keep their old content
// as spare room.
template <class IsLive>
std::pair<std::string, int> CompactEntries(const std::string& bytes, int length, int last, IsLive isLive) {
  // With last = 5 and record 3 free, records 2, 4 and 5 land in 2, 3 and 4, and the returned last
  // is 4. With nothing live, next stays 2 and the result is 1, the header itself.
  std::string compacted = bytes;
  const std::int64_t records = static_cast<std::int64_t>(bytes.size()) / length;
  std::int64_t next = 2;
  for (std::int64_t n = 2; n <= std::min<std::int64_t>(last, records); ++n) {
    const std::vector<std::uint8_t> record = RecordOf(bytes, n, length);
    if (!isLive(record)) continue;
    SetRecord(compacted, next++, record);
  }
  return {compacted, static_cast<int>(next - 1)};
}

}  // namespace

// The header uses these fields differently: To is the last record in use, and Type is the record
// number of the newest loss message, or 0.
std::vector<std::uint8_t> EncodePlayerMessage(const PlayerMessage& m) {
  std::vector<std::uint8_t> b(kPlayerMessageLength);
  EncodeInt16(&b[0], m.To);
  EncodeInt16(&b[2], m.Type);
  EncodeInt16(&b[4], m.ByWhom);
  EncodeInt16(&b[6], m.Count);
  return b;
}

PlayerMessage DecodePlayerMessage(const std::vector<std::uint8_t>& b) {
  return PlayerMessage{DecodeInt16(&b[0]), DecodeInt16(&b[2]), DecodeInt16(&b[4]), DecodeInt16(&b[6])};
}

// The fields lie end to end: 6 + 216 = 222, + 22 = 244, + 41 = 285, then two bytes for the day.
// DecodeRadioMessage must keep the same offsets, or existing files are misread.
std::vector<std::uint8_t> EncodeRadioMessage(const RadioMessage& m) {
  std::vector<std::uint8_t> b(kRadioMessageLength, 0);
  EncodeInt16(&b[0], m.Active);
  EncodeInt16(&b[2], m.To);
  EncodeInt16(&b[4], m.From);
  EncodeText(&b[6], 216, m.Text);
  EncodeText(&b[222], 22, m.Sent);
  EncodeText(&b[244], 41, m.Subject);
  EncodeInt16(&b[285], m.SentDay);
  return b;
}

RadioMessage DecodeRadioMessage(const std::vector<std::uint8_t>& b) {
  RadioMessage m;
  m.Active = DecodeInt16(&b[0]);
  m.To = DecodeInt16(&b[2]);
  m.From = DecodeInt16(&b[4]);
  m.Text = DecodeText(&b[6], 216);
  m.Sent = DecodeText(&b[222], 22);
  m.Subject = DecodeText(&b[244], 41);
  m.SentDay = DecodeInt16(&b[285]);
  return m;
}

void CreatePlayerMessageFile(const FileOptions& options) {
  options.TraceOpening(kPlayerMessageFile);
  ReplaceFile(options.PathOf(kPlayerMessageFile), EmptyPlayerMessages(), kPlayerMessageFile);
}

SmallRecordFile OpenPlayerMessageFile(const FileOptions& options) {
  return SmallRecordFile::Open(options, kPlayerMessageForm);
}

// Adds the count to the newest message when that is an untaken loss of the same victim to the same
// attacker, and otherwise appends a message. The header stays locked throughout, so two nodes
// cannot take the same new record.
void RecordFighterLoss(const FileOptions& options, int to, int byWhom, int count) {
  SmallRecordFile file = OpenPlayerMessageFile(options);
  RecordFile& f = file.File();
  RecordLock header(f, 1);
  file.CheckWhole();
  PlayerMessage head = DecodePlayerMessage(header.Read());
  int recent = head.Type;
  if (recent > 1 && recent <= head.To && recent <= f.RecordCount()) {
    // The victim may be reading it at this moment: merged only while unread.
    bool merged = false;
    f.Update(recent, [&](std::vector<std::uint8_t>& bytes) {
      PlayerMessage m = DecodePlayerMessage(bytes);
      long long sum = static_cast<long long>(m.Count) + count;
      // Counts of 300 and 200 merge into 500, but 32000 and 1000 make 33000, which does not fit 16
      // bits, so that loss gets a message of its own.
      if (m.To != to || m.Type != kFightersDestroyed || m.ByWhom != byWhom || !FitsInt16(sum)) return;
      m.Count = static_cast<std::int16_t>(sum);
      bytes = EncodePlayerMessage(m);
      merged = true;
    });
    if (merged) return;
  }
  std::int16_t fresh = NextRecordNumber(head.To, kPlayerMessageFile);
  head.To = fresh;
  header.Write(EncodePlayerMessage(head));
  f.Put(fresh, EncodePlayerMessage({ClampInt16(to), kFightersDestroyed, ClampInt16(byWhom), ClampInt16(count)}));
  // Set only once the entry is written, so that a later loss is not compared with a record still
  // to be filled.
  head.Type = fresh;
  header.Write(EncodePlayerMessage(head));
}

std::vector<PlayerMessage> TakePlayerMessages(const FileOptions& options, int self) {
  SmallRecordFile file = OpenPlayerMessageFile(options);
  RecordFile& f = file.File();
  // The header's lock keeps a compaction from moving entries during the scan
  // (a moved entry would be taken at its old place and shown again later).
  RecordLock header(f, 1);
  PlayerMessage head = DecodePlayerMessage(header.Read());
  std::vector<PlayerMessage> taken;
  // A run of records at a time, read and marked under one write lock of the
  // run: a message the editor changes meanwhile waits for it.
  const std::int64_t last = BoundedLast(f, head.To);
  for (std::int64_t first = 2; first <= last; first += kMessageRun) {
    const std::int64_t count = std::min<std::int64_t>(kMessageRun, last - first + 1);
    f.LockRecords(first, count, true);
    try {
      const std::vector<std::uint8_t> run = f.ReadRangeUnlocked(first, count);
      for (std::int64_t i = 0; i < count; ++i) {
        const auto at = run.begin() + static_cast<std::ptrdiff_t>(i * kPlayerMessageLength);
        PlayerMessage m = DecodePlayerMessage({at, at + kPlayerMessageLength});
        if (m.To != self || m.Type == 0) continue;
        taken.push_back(m);
        // Type 0 on disk marks the entry as taken: it is not delivered again, no loss is merged
        // into it, and the next compaction drops it.
        m.Type = 0;
        f.WriteUnlocked(first + i, EncodePlayerMessage(m));
      }
    } catch (...) {
      f.UnlockRecords(first, count);
      throw;
    }
    f.UnlockRecords(first, count);
  }
  return taken;
}

void CompactPlayerMessages(const FileOptions& options) {
  RewriteSmallFile(options, kPlayerMessageForm, [](const std::string& bytes) {
    const PlayerMessage head = DecodePlayerMessage(RecordOf(bytes, 1, kPlayerMessageLength));
    auto [compacted, last] =
        CompactEntries(bytes, kPlayerMessageLength, head.To,
                       [](const std::vector<std::uint8_t>& b) { return DecodePlayerMessage(b).Type != 0; });
    // Type goes back to 0 because the newest message may have moved, and its old number could now
    // name another entry.
    SetRecord(compacted, 1, EncodePlayerMessage({static_cast<std::int16_t>(last), 0, 0, 0}));
    return compacted;
  });
}

void CreateRadioMessageFile(const FileOptions& options) {
  options.TraceOpening(kRadioMessageFile);
  ReplaceFile(options.PathOf(kRadioMessageFile), EmptyRadioMessages(), kRadioMessageFile);
}

SmallRecordFile OpenRadioMessageFile(const FileOptions& options) {
  return SmallRecordFile::Open(options, kRadioMessageForm);
}

// Reuses the first free record before growing the file. Returns the record used, or 0 when none is
// free and the header already stands at 32767. The header's lock, held from the search to the
// write, keeps two senders from choosing the same record.
int SendRadioMessage(const FileOptions& options, int to, int from, const std::string& subject, const std::string& text,
                     const ClockReading& now, int today) {
  SmallRecordFile file = OpenRadioMessageFile(options);
  RecordFile& f = file.File();
  RecordLock header(f, 1);
  file.CheckWhole();
  RadioMessage head = DecodeRadioMessage(header.Read());
  int last = head.Active;
  int chosen = 0;
  for (std::int64_t n = 2; n <= BoundedLast(f, last) && chosen == 0; ++n) {
    if (DecodeRadioMessage(f.Get(n)).Active == 0) chosen = static_cast<int>(n);
  }
  bool grows = chosen == 0;
  if (grows) {
    if (last >= 32767) return 0;
    chosen = last + 1;
  }
  RadioMessage m;
  m.Active = to == kRadioToAll ? 20 : 1;
  m.To = ClampInt16(to);
  m.From = ClampInt16(from);
  m.Text = text;
  m.Sent = DateText(now) + " at " + TimeText(now);
  m.Subject = subject;
  m.SentDay = ClampInt16(today);
  f.Put(chosen, EncodeRadioMessage(m));
  // The header counts the entry only after it is written, so a stop in between leaves it in spare
  // room instead of a counted record without its message.
  if (grows) {
    head.Active = static_cast<std::int16_t>(chosen);
    header.Write(EncodeRadioMessage(head));
  }
  return chosen;
}

// Active is left out, as it may have changed since the message was shown; the other fields
// identify the message.
bool SameRadioMessage(const RadioMessage& a, const RadioMessage& b) {
  return a.To == b.To && a.From == b.From && a.Text == b.Text && a.Sent == b.Sent && a.Subject == b.Subject &&
         a.SentDay == b.SentDay;
}

// n is where the message stood when it was shown. Compaction keeps the order and only moves
// entries down, so the search runs from n towards 2: if records 3 and 5 were dropped, a message
// shown at 7 is found at 5. Returns false when it is gone or no longer active.
bool UpdateRadioMessage(const FileOptions& options, int n, const RadioMessage& shown,
                        const std::function<void(RadioMessage&)>& change) {
  SmallRecordFile file = OpenRadioMessageFile(options);
  RecordFile& f = file.File();
  RecordLock header(f, 1);
  // Records past the last in use are spare room: a compaction leaves old
  // copies of moved messages there.
  const std::int64_t last = DecodeRadioMessage(header.Read()).Active;
  for (std::int64_t r = std::min({static_cast<std::int64_t>(n), last, f.RecordCount()}); r >= 2; --r) {
    if (!SameRadioMessage(DecodeRadioMessage(f.Get(r)), shown)) continue;
    bool changed = false;
    f.Update(r, [&](std::vector<std::uint8_t>& bytes) {
      RadioMessage m = DecodeRadioMessage(bytes);
      // Checked again on the bytes Update passes in, since the Get above was a separate read.
      if (m.Active == 0 || !SameRadioMessage(m, shown)) return;
      change(m);
      bytes = EncodeRadioMessage(m);
      changed = true;
    });
    return changed;
  }
  return false;
}

void CompactRadioMessages(const FileOptions& options) {
  RewriteSmallFile(options, kRadioMessageForm, [](const std::string& bytes) {
    RadioMessage head = DecodeRadioMessage(RecordOf(bytes, 1, kRadioMessageLength));
    auto [compacted, last] =
        CompactEntries(bytes, kRadioMessageLength, head.Active,
                       [](const std::vector<std::uint8_t>& b) { return DecodeRadioMessage(b).Active != 0; });
    // Only the count of the header changes; its other bytes stay as they are.
    std::vector<std::uint8_t> header = RecordOf(compacted, 1, kRadioMessageLength);
    EncodeInt16(&header[0], static_cast<std::int16_t>(last));
    SetRecord(compacted, 1, header);
    return compacted;
  });
}

std::string JoinRadioText(const std::vector<std::string>& lines) {
  std::size_t count = std::min<std::size_t>(lines.size(), kRadioLines);
  while (count > 0 && lines[count - 1].empty()) --count;
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += lines[i];
    // A single line HI becomes HI and a CR LF; SplitRadioText drops the empty line this leaves at
    // the end.
    if (i + 1 < kRadioLines) text += "\r\n";
  }
  if (text.size() > kRadioTextWidth) text.resize(kRadioTextWidth);
  return text;
}

// A, CR LF, CR LF, B, CR LF splits into A, empty, B, empty; the last is removed and the inner one
// stays. Empty text gives no lines.
std::vector<std::string> SplitRadioText(std::string_view text) {
  std::vector<std::string> lines;
  while (true) {
    const auto end = text.find("\r\n");
    lines.push_back(TrimRight(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Room for the text of one line: what the other lines and the line breaks leave of the whole
// width, held between 0 and kRadioLineWidth. The line's own present text is not counted. For index
// 0 beside lines of 70 and 60 characters, used is 2 + 72 + 60 = 134.
int RadioLineRoom(const std::vector<std::string>& lines, int index) {
  // Lines 1 and 2 each carry their CR LF.
  auto cost = [](int i, std::size_t length) { return static_cast<int>(length) + (i + 1 < kRadioLines ? 2 : 0); };
  int used = cost(index, 0);
  for (int i = 0; i < kRadioLines && i < static_cast<int>(lines.size()); ++i) {
    if (i != index) used += cost(i, lines[static_cast<std::size_t>(i)].size());
  }
  return std::clamp(kRadioTextWidth - used, 0, kRadioLineWidth);
}

}  // namespace starlane
