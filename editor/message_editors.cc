// The player-message editor (the fighter-loss reports of SLPMSG.DAT) and the
// radio-message editor (SLRMSG.DAT). A message is changed under its file's
// header lock and only while its record still holds the message the sysop
// chose, so a compaction on another node meanwhile never makes the editor
// write over some other message. No file is held open while the sysop reads
// or answers.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "gamedb/messages.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

// Lists and edits two message files through two separate command loops. In both files record 1 is
// a header that holds the number of the last record, in To for player messages and in Active for
// radio messages, so real messages start at record 2. An edit takes a copy of the record, asks its
// questions, then opens the file again and compares the record with that copy before it writes.
// Locking record 1 is what keeps the last number and the records steady during the comparison and
// the write.
constexpr long long kLowest = std::numeric_limits<std::int16_t>::min();
// Answers that end up in std::int16_t fields are limited to -32768 .. 32767, so the casts further
// down lose nothing.
constexpr long long kHighest = std::numeric_limits<std::int16_t>::max();

// --- player messages ---

bool SamePlayerMessage(const PlayerMessage& a, const PlayerMessage& b) {
  // A message is recognised by its content, not by its place: two records with the same four
  // values count as the same message.
  return a.To == b.To && a.Type == b.Type && a.ByWhom == b.ByWhom && a.Count == b.Count;
}

// The file is open only for this one expression, so the number may be out of date by the time it
// is used; writers check it again under the header lock.
int LastPlayerMessage(const Editor& ed) { return DecodePlayerMessage(OpenPlayerMessageFile(ed.files)->Get(1)).To; }

// Records first .. last as they are now (those the file holds), read under
// the file's hold, which is let go before anything is shown.
std::vector<PlayerMessage> PlayerMessagesFrom(const Editor& ed, int first) {
  const SmallRecordFile f = OpenPlayerMessageFile(ed.files);
  // The smaller of the header's number and the real record count wins, so a header of 12 over a
  // file of 10 records reads up to 10 and not past the end.
  const int last = static_cast<int>(std::min<std::int64_t>(DecodePlayerMessage(f->Get(1)).To, f->RecordCount()));
  std::vector<PlayerMessage> messages;
  // The file may have shrunk since the sysop chose the number; an empty list is the answer then,
  // and the count below never becomes zero or negative.
  if (first > last) return messages;
  // One read fetches the whole run: first 5 and last 9 give 9 - 5 + 1 = 5 records, which the loop
  // cuts into pieces of kPlayerMessageLength bytes.
  const std::vector<std::uint8_t> all = f->GetRange(first, last - first + 1);
  for (std::size_t at = 0; at < all.size(); at += kPlayerMessageLength) {
    messages.push_back(DecodePlayerMessage(
        std::vector<std::uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(at),
                                  all.begin() + static_cast<std::ptrdiff_t>(at + kPlayerMessageLength))));
  }
  return messages;
}

// Changes message m, still `expected`, into `wanted` under the header lock;
// false (nothing written) when the file moved on.
bool RewritePlayerMessage(Editor& ed, int m, const PlayerMessage& expected, const PlayerMessage& wanted) {
  SmallRecordFile file = OpenPlayerMessageFile(ed.files);
  RecordFile& f = file.File();
  // Held until the function returns, so the check and the write below form one step for others who
  // take the header lock.
  RecordLock header(f, 1);
  // The number is tested first, so a record past the new end is not read. The comparison then
  // catches a slot that still exists but now holds another message.
  if (m > DecodePlayerMessage(header.Read()).To || !SamePlayerMessage(DecodePlayerMessage(f.Get(m)), expected)) {
    Say(ed, "That message has changed meanwhile; nothing was written.");
    return false;
  }
  f.Put(m, EncodePlayerMessage(wanted));
  return true;
}

std::string NameOf(const Editor& ed, int record) {
  // A stored number can be anything that fits the field, so it is checked against the map before a
  // player record is read with it.
  return ed.Map().IsPlayer(record) ? ed.data.GetPlayer(record).TrimmedName() : "Unknown" + NumberText(record);
}

std::string MessageText(const Editor& ed, const PlayerMessage& m) {
  // Type 0 settles it whatever the other fields hold, since a deletion clears nothing but Type.
  if (m.Type == 0) return "[Deleted]";
  if (m.Type != kFightersDestroyed) return "[Unknown message]";
  // The two special values are tested before NameOf, which would treat them as record numbers.
  const std::string by = m.ByWhom == kCabal           ? "The Cabal"
                         : m.ByWhom == kDeletedPlayer ? "A deleted player"
                                                      : NameOf(ed, m.ByWhom);
  return "To " + NameOf(ed, m.To) + ": " + by + " destroyed" + NumberText(m.Count) + " fighters.";
}

// A record number 2 .. last, or nothing for ENTER.
std::optional<int> AskMessageNumber(Editor& ed, const char* prompt, bool dots) {
  while (true) {
    // Read again for each try, as the file can grow or shrink while the prompt waits. With a last
    // number of 9, answers 2 to 9 pass; with 1 there are no messages, and only ENTER leaves the
    // loop.
    const int last = LastPlayerMessage(ed);
    const auto n = AskNumber(ed, prompt);
    if (!n) return std::nullopt;
    if (*n >= 2 && *n <= last) return static_cast<int>(*n);
    Say(ed, dots ? "The range is 2 .." + NumberText(last) + "." : "The range is 2 to" + NumberText(last));
  }
}

void ListPlayerMessages(Editor& ed, bool withText) {
  const auto from = AskMessageNumber(ed, "Starting number? ", false);
  if (!from) return;
  Say(ed);
  Say(ed);
  Say(ed, withText ? "Mesg # Message" : "Mesg #  Who to  Type  Var A  Var B");
  Say(ed, withText ? "====== =======" : "======  ======  ====  =====  =====");
  // The records are copied before the first line is shown, so the list is a snapshot and its
  // numbers may no longer fit the file when the sysop uses them.
  const std::vector<PlayerMessage> messages = PlayerMessagesFrom(ed, *from);
  // Cleared so that an "E" from an earlier list does not end this one after its first line.
  ed.session.flow.pageAnswer.clear();
  for (std::size_t k = 0; k < messages.size(); ++k) {
    // Position 0 of the copy is the record the sysop asked for: from 5, k = 2 is message 7.
    const int i = *from + static_cast<int>(k);
    const PlayerMessage& m = messages[k];
    std::string line;
    AppendColumn(line, i, 4);
    if (withText) {
      line += "  " + MessageText(ed, m);
    } else {
      AppendColumn(line, m.To, 12);
      AppendColumn(line, m.Type, 19);
      AppendColumn(line, m.ByWhom, 25);
      AppendColumn(line, m.Count, 32);
    }
    Say(ed, line);
    if (ed.session.flow.pageAnswer == "E") return;
  }
}

// A player found by the answer (or the Cabal for "-1" when `cabal`); nothing for ENTER.
std::optional<int> AskMessagePlayer(Editor& ed, const char* prompt, bool cabal) {
  while (true) {
    const std::string answer = AskText(ed, prompt);
    if (answer.empty()) return std::nullopt;
    // Tested before the search, and only for the question that may name the Cabal; for the
    // addressee "-1" goes through the ordinary search.
    if (cabal && answer == "-1") return kCabal;
    // FindRecord gives 0 when no player is chosen, and the question is then asked again.
    const int p = FindRecord(ed, answer, SearchForm::kRecords, 1, ed.Map().lastPlayerRecord);
    if (p != 0) return p;
    Say(ed, "Player not found.");
  }
}

// C: a message deleted, or made a fighter-loss report step by step; it is
// marked unread only once the sysop has named its addressee.
void EditPlayerMessage(Editor& ed) {
  const auto m = AskMessageNumber(ed, "Which number? ", true);
  if (!m) return;
  // This copy is what RewritePlayerMessage expects to find in the file; no lock is held while the
  // questions below wait.
  PlayerMessage now = DecodePlayerMessage(OpenPlayerMessageFile(ed.files)->Get(*m));
  if (CommandKey(InputLine(ed.session, "Enter [D] to delete: ").text) == 'D') {
    PlayerMessage deleted = now;
    // The record stays in its slot with its other fields intact, so the numbers of later messages
    // do not shift.
    deleted.Type = 0;
    RewritePlayerMessage(ed, *m, now, deleted);
    return;
  }
  const auto to = AskMessagePlayer(ed, "Who is the message to? ", false);
  if (!to) return;
  PlayerMessage wanted = now;
  wanted.Type = kFightersDestroyed;
  wanted.To = static_cast<std::int16_t>(*to);
  // Each answer is saved as soon as it is given. ENTER at a later question keeps what was written
  // so far and leaves the remaining fields with their old values.
  if (!RewritePlayerMessage(ed, *m, now, wanted)) return;
  // The file now holds `wanted`, so it becomes the expected content; without this step the next
  // rewrite would take the editor's own change for someone else's.
  now = wanted;
  const auto count = AskInRange(ed, "How many fighters destroyed? ", kLowest, kHighest);
  if (!count) return;
  wanted.Count = static_cast<std::int16_t>(*count);
  if (!RewritePlayerMessage(ed, *m, now, wanted)) return;
  now = wanted;
  const auto by = AskMessagePlayer(ed, "Who destroyed them? ", true);
  if (!by) return;
  wanted.ByWhom = static_cast<std::int16_t>(*by);
  RewritePlayerMessage(ed, *m, now, wanted);
}

void AddNullMessage(Editor& ed) {
  {
    // The inner block releases the lock and the file before the closing line is shown, since
    // output may wait at a page prompt.
    SmallRecordFile file = OpenPlayerMessageFile(ed.files);
    RecordFile& f = file.File();
    RecordLock header(f, 1);
    // With the header at 9 the new message becomes record 10. The header lock keeps another node
    // that also takes it from choosing the same number.
    const int last = DecodePlayerMessage(header.Read()).To + 1;
    // The record goes in before the header counts it, so the header never points at a message that
    // has not been written.
    f.Put(last, EncodePlayerMessage(PlayerMessage{}));
    header.Write(EncodePlayerMessage(PlayerMessage{static_cast<std::int16_t>(last), 0, 0, 0}));
  }
  Say(ed, "New null message has been added at the end of the file.");
}

void ShowMessageMenu(Editor& ed) {
  Say(ed);
  Say(ed, "[A] List messages with numbers");
  Say(ed, "[B] List messages with text");
  Say(ed, "[C] Edit a message");
  Say(ed, "[D] Enter a message");
  Say(ed, "[ENTER] Exit message editor");
}

// --- radio messages ---

int LastRadioMessage(const Editor& ed) { return DecodeRadioMessage(OpenRadioMessageFile(ed.files)->Get(1)).Active; }

RadioMessage GetRadioMessage(const Editor& ed, int m) {
  return DecodeRadioMessage(OpenRadioMessageFile(ed.files)->Get(m));
}

void ShowRadioMessage(Editor& ed, int m) {
  // The copy is taken first and the file let go, so a page prompt in the output holds up no other
  // node.
  const RadioMessage r = GetRadioMessage(ed, m);
  Say(ed, "Message #: " + NumberText(m) + "    Message Active: " + (r.Active >= 1 ? "Yes" : "NO"));
  Say(ed, "Message From " + (r.From > 1 ? NameOf(ed, r.From) : std::string("The Cabal")) + ":");
  // An Active above 1, such as 20, addresses everybody, and To is then not looked at.
  Say(ed, "Message To   " + (r.Active > 1 ? std::string("ALL") : NameOf(ed, r.To)) + ":");
  Say(ed, "Date:         " + TrimRight(r.Sent));
  Say(ed, "Subject:      " + TrimRight(r.Subject));
  for (const std::string& line : SplitRadioText(r.Text)) Say(ed, line);
  Say(ed);
}

// The working subject and lines of the line edit.
struct Draft {
  // An empty optional means the sysop pressed ENTER and the field keeps its value; the subject and
  // lines have no such state and are always written back.
  std::optional<long long> active, to, from;
  std::string subject;
  std::vector<std::string> lines;
};

// One of the subject (-1) or lines 0 .. 2, asked until the sysop is happy with it.
void EditDraftLine(Editor& ed, Draft& draft, int which) {
  // A reference into the draft, changed only after a Y; any other reply shows the old text and
  // asks again.
  std::string& value = which < 0 ? draft.subject : draft.lines[static_cast<std::size_t>(which)];
  // The room for a message line depends on the draft's current lines, so it is worked out anew for
  // each edit.
  const int width = which < 0 ? 41 : RadioLineRoom(draft.lines, which);
  Say(ed, which < 0 ? std::string("Subject is currently:") : "Line" + NumberText(which + 1) + " is currently:");
  while (true) {
    Say(ed, value);
    Say(ed, "Change it to:");
    Say(ed, "  [" + std::string(static_cast<std::size_t>(which < 0 ? 41 : 72), '-') + "]");
    const std::string answer = AskText(ed, " ? ", width);
    if (CommandKey(InputLine(ed.session, "Is this okay (Y/[N])? ").text) == 'Y') {
      value = which < 0 ? ToUpper(answer) : answer;
      return;
    }
  }
}

bool SaveDraft(Editor& ed, int m, const RadioMessage& shown, const Draft& draft) {
  // Shared by both ways of saving. It works on the record as read at saving time and touches only
  // the fields of the draft, so the rest, such as the date, stays as stored.
  const auto apply = [&](RadioMessage& r) {
    if (draft.active) r.Active = static_cast<std::int16_t>(*draft.active);
    if (draft.to) r.To = static_cast<std::int16_t>(*draft.to);
    if (draft.from) r.From = static_cast<std::int16_t>(*draft.from);
    r.Subject = draft.subject;
    r.Text = JoinRadioText(draft.lines);
  };
  // A message that was active when read goes through UpdateRadioMessage, with `shown` as the
  // content it must still have. One with Active 0 is handled below with the same condition.
  if (shown.Active != 0) return UpdateRadioMessage(ed.files, m, shown, apply);
  // A freed message stays where it is until a compaction drops it.
  SmallRecordFile file = OpenRadioMessageFile(ed.files);
  RecordFile& f = file.File();
  // Taken before the last number is read and held until return, so the record cannot be moved by a
  // compaction that respects the lock between the comparison and the Put.
  RecordLock header(f, 1);
  if (m > DecodeRadioMessage(header.Read()).Active) return false;
  RadioMessage r = DecodeRadioMessage(f.Get(m));
  if (!SameRadioMessage(r, shown)) return false;
  apply(r);
  f.Put(m, EncodeRadioMessage(r));
  return true;
}

void EditRadioMessage(Editor& ed, int m) {
  // The content SaveDraft later compares with the file, so it must stay unchanged while the draft
  // is edited.
  const RadioMessage shown = GetRadioMessage(ed, m);
  Draft draft;
  while (true) {
    draft.active = AskNumber(ed, "Make Message ACTIVE (0=no, 1=yes, 20=to all)? ");
    // ENTER leaves Active as it is; any number other than 0, 1 or 20 is refused here, before it
    // reaches the draft's later use.
    if (!draft.active || *draft.active == 0 || *draft.active == 1 || *draft.active == 20) break;
    Say(ed, "The message must be 0 (no), 1 (yes) or 20 (to all).");
  }
  Say(ed, "Please enter number of player the message is to:");
  draft.to = AskInRange(ed, "[ENTER] means no change ? ", kLowest, kHighest);
  Say(ed, "Please enter number of player the message is from:");
  draft.from = AskInRange(ed, "[ENTER] means no change ? ", kLowest, kHighest);
  draft.subject = TrimRight(shown.Subject);
  draft.lines = SplitRadioText(shown.Text);
  // The text may split into fewer than three lines, while the line edit indexes 0 to 2 directly;
  // missing ones become empty strings.
  draft.lines.resize(3);
  Say(ed, "Messages are limited to 3 lines of 72 chars.");
  while (true) {
    const std::string answer = InputLine(ed.session, "Edit which line, (S)ubject,1,2,3,[Q]uit/Save? ").text;
    const char key = CommandKey(answer);
    if (key == 'S') EditDraftLine(ed, draft, -1);
    // Key '2' gives index 1, the second line.
    if (key >= '1' && key <= '3') EditDraftLine(ed, draft, key - '1');
    // ENTER and Q both lead to the save below; this loop has no way to leave without saving.
    if (key == 0 || key == 'Q') break;
  }
  if (!SaveDraft(ed, m, shown, draft)) Say(ed, "That message is gone from the file; nothing was saved.");
}

}  // namespace

void PlayerMessageEditor(Editor& ed) {
  // Shown once on entry, then only on request with ?, so that the prompt alone returns after each
  // command.
  ShowMessageMenu(ed);
  while (true) {
    Say(ed);
    const std::string answer = InputLine(ed.session, "Message editor command (?=help)? ").text;
    switch (CommandKey(answer)) {
      case 0: return;
      case '?': ShowMessageMenu(ed); break;
      case 'A': ListPlayerMessages(ed, false); break;
      case 'B': ListPlayerMessages(ed, true); break;
      case 'C': EditPlayerMessage(ed); break;
      case 'D': AddNullMessage(ed); break;
      default:
        Say(ed);
        Say(ed, "Invalid command.  Enter ? for help");
        break;
    }
  }
}

void RadioMessageEditor(Editor& ed) {
  while (true) {
    const std::string answer =
        ToUpper(InputLine(ed.session, "Which message do you wish to edit - [L]ist, [ENTER]=end? ").text);
    if (answer.empty()) return;
    // Read after the answer, so the range check uses the file as it is now and not as it was when
    // the prompt appeared.
    const int last = LastRadioMessage(ed);
    if (answer[0] == 'L') {
      ed.session.flow.pageAnswer.clear();
      // Starts at 2 because record 1 is the header; an E at a page prompt ends the list before the
      // next message.
      for (int m = 2; m <= last && ed.session.flow.pageAnswer != "E"; ++m) ShowRadioMessage(ed, m);
      continue;
    }
    const long long m = AnswerValue(answer);
    // A number outside the range, or the header's own number 1, simply brings the question back.
    if (m < 2 || m > last) continue;
    ShowRadioMessage(ed, static_cast<int>(m));
    if (CommandKey(InputLine(ed.session, "Correct message to edit (Y/[N])? ").text) != 'Y') continue;
    EditRadioMessage(ed, static_cast<int>(m));
  }
}

}  // namespace starlane
