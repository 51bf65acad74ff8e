// Reviewing the radio messages waiting for the player: private messages to
// the player and broadcasts, which count down with every showing. The
// messages are read at once and every change is a locked update of the
// message shown (found again if a compaction moved it), so no lock is held
// while the player reads.
#include <algorithm>
#include <functional>
#include <vector>

#include "game/commands.h"
#include "gamedb/messages.h"
#include "gamedb/name_index.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

constexpr int kPrivate = 1;

std::string SenderName(const Game& game, int from) {
  if (from == kPirates) return "The Pirates";
  if (!game.data.Map().IsPlayer(from)) return "The Cabal";
  return WholePlayerName(game.files, game.data, from);
}

void ShowMessage(Game& game, const RadioMessage& m, bool broadcast) {
  DoorSession& session = game.session;
  SendLine(session);
  SendLine(session, "Message From: " + SenderName(game, m.From) + (broadcast ? "   Broadcast to ALL" : ""));
  SendLine(session, "Date:         " + TrimRight(m.Sent));
  SendLine(session, "Subject:      " + TrimRight(m.Subject));
  for (const std::string& line : SplitRadioText(m.Text)) SendLine(session, line);
}

}  // namespace

void ReviewRadioMessages(Game& game) {
  DoorSession& session = game.session;
  SendLine(session);
  SendLine(session, "Checking for Radio Messages sent to you.");
  if (!RecordFile::Exists(game.files, kRadioMessageFile)) {
    SendLine(session, "None Received.");
    return;
  }
  // The messages as they are now, read at once: the file is not held while
  // the player reads.
  std::vector<RadioMessage> messages;
  {
    const SmallRecordFile file = OpenRadioMessageFile(game.files);
    const int last = DecodeRadioMessage(file->Get(1)).Active;
    const int records = static_cast<int>(std::min<std::int64_t>(last, file->RecordCount()));
    if (records >= 2) {
      const std::vector<std::uint8_t> all = file->GetRange(2, records - 1);
      for (std::size_t at = 0; at < all.size(); at += kRadioMessageLength) {
        const auto from = all.begin() + static_cast<std::ptrdiff_t>(at);
        messages.push_back(DecodeRadioMessage(std::vector<std::uint8_t>(from, from + kRadioMessageLength)));
      }
    }
  }
  bool shown = false;
  for (int n = 2; n < static_cast<int>(messages.size()) + 2; ++n) {
    const RadioMessage& m = messages[static_cast<std::size_t>(n - 2)];
    const bool broadcast = m.Active > kPrivate;
    if (!broadcast && !(m.Active == kPrivate && m.To == game.player)) continue;
    ShowMessage(game, m, broadcast);
    shown = true;
    if (broadcast) {
      // An odd count would end at 1, a private message to nobody: freed instead.
      UpdateRadioMessage(game.files, n, m, [](RadioMessage& r) {
        if (r.Active > kPrivate) r.Active = static_cast<std::int16_t>(r.Active - 2 > kPrivate ? r.Active - 2 : 0);
      });
      continue;
    }
    const char command = FirstLetter(InputLine(session, "Message Command (Q)uit, (E)rase, continue to [R]ead? ").text);
    if (command == 'Q') return;
    if (command == 'E') {
      // The message shown, wherever a compaction has moved it meanwhile.
      UpdateRadioMessage(game.files, n, m, [&](RadioMessage& r) {
        if (r.Active == kPrivate && r.To == game.player) r.Active = 0;
      });
      SendLine(session, "Message Erased.");
    }
  }
  if (!shown) SendLine(session, "None Received.");
}

}  // namespace starlane
