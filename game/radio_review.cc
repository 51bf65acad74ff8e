// Reviewing the radio messages waiting for the player: private messages to
// the player and broadcasts, which count down with every showing. Each
// record is read on its own and every change is a locked update of that one
// record, so no lock is held while the player reads.
#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "game/commands.h"
#include "gamedb/messages.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

constexpr int kPrivate = 1;

std::string SenderName(const Game& game, int from) {
  if (!game.data.Map().IsPlayer(from)) return "The Cabal";
  return TrimRight(game.data.GetPlayer(from).Name);
}

// The lines of a message text, which separates them with CR LF.
std::vector<std::string> TextLines(std::string_view text) {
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

void ShowMessage(Game& game, const RadioMessage& m, bool broadcast) {
  DoorSession& session = game.session;
  SendLine(session);
  SendLine(session, "Message From: " + SenderName(game, m.From) + (broadcast ? "   Broadcast to ALL" : ""));
  SendLine(session, "Date:         " + TrimRight(m.Sent));
  SendLine(session, "Subject:      " + TrimRight(m.Subject));
  for (const std::string& line : TextLines(m.Text)) SendLine(session, line);
}

void Rewrite(RecordFile& file, int n, const std::function<void(RadioMessage&)>& change) {
  file.Update(n, [&](std::vector<std::uint8_t>& bytes) {
    RadioMessage m = DecodeRadioMessage(bytes);
    change(m);
    bytes = EncodeRadioMessage(m);
  });
}

}  // namespace

void ReviewRadioMessages(Game& game) {
  DoorSession& session = game.session;
  SendLine(session);
  SendLine(session, "Checking for Radio Messages sent to you.");
  RecordFile file = RecordFile::Open(game.files, kRadioMessageFile, kRadioMessageLength);
  const int last = DecodeRadioMessage(file.Get(1)).Active;
  const int records = static_cast<int>(std::min<std::int64_t>(last, file.RecordCount()));
  bool shown = false;
  for (int n = 2; n <= records; ++n) {
    const RadioMessage m = DecodeRadioMessage(file.Get(n));
    const bool broadcast = m.Active > kPrivate;
    if (!broadcast && !(m.Active == kPrivate && m.To == game.player)) continue;
    ShowMessage(game, m, broadcast);
    shown = true;
    if (broadcast) {
      Rewrite(file, n, [](RadioMessage& r) {
        if (r.Active > kPrivate) r.Active = static_cast<std::int16_t>(r.Active - 2);
      });
      continue;
    }
    const char command = FirstLetter(InputLine(session, "Message Command (Q)uit, (E)rase, continue to [R]ead? "));
    if (command == 'Q') return;
    if (command == 'E') {
      Rewrite(file, n, [&](RadioMessage& r) {
        if (r.Active == kPrivate && r.To == game.player) r.Active = 0;
      });
      SendLine(session, "Message Erased.");
    }
  }
  if (!shown) SendLine(session, "None Received.");
}

}  // namespace starlane
