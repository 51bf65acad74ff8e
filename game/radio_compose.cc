// Composing a radio message (the computer's "Send Message"): the recipient
// or ALL, a subject and up to three lines, then the transmit menu with its
// edit dialog. Everything typed is taken literally (";" and blanks are text)
// and no line may outgrow the room left in the stored text.
#include <array>
#include <string>
#include <vector>

#include "game/commands.h"
#include "game/dialogue.h"
#include "gamedb/clock.h"
#include "gamedb/messages.h"
#include "gamedb/name_index.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

struct Draft {
  int to = 0;
  std::string subject;
  std::vector<std::string> lines = std::vector<std::string>(kRadioLines);
};

std::string Ruler(const char* lead, int width) {
  return lead + std::string(static_cast<std::size_t>(width), '-') + "]";
}

// One answer taken as typed, at most `width` characters.
std::string Literal(Game& game, const std::string& prompt, int width, bool wrap = false) {
  return Ask(game, prompt, width, {.wrap = wrap, .noStacking = true}).text;
}

// The recipient's record, kRadioToAll, or 0 when none was chosen.
int AskRecipient(Game& game) {
  DoorSession& s = game.session;
  const std::string search =
      InputLine(s, "Transmit this message to? (search string) or ALL? ", {.keepSpaces = true}).text;
  if (ToUpper(search) == "ALL") {
    SendLine(s, "This message will be broadcast to ALL players");
    BlankLines(s, 1);
    return kRadioToAll;
  }
  const int to = FindPlayerByName(s, game.files, game.data, search);
  if (to == 0) return 0;
  SendLine(s, "Tuning in to " + WholePlayerName(game.files, game.data, to) + "'s frequency.");
  BlankLines(s, 1);
  return to;
}

void AskText(Game& game, Draft& draft) {
  SendLine(game.session, Ruler("   [", kRadioLineWidth));
  for (int n = 0; n < kRadioLines; ++n) {
    const std::string line =
        Literal(game, NumberText(n + 1) + ": ", RadioLineRoom(draft.lines, n), n + 1 < kRadioLines);
    if (line.empty()) return;
    draft.lines[static_cast<std::size_t>(n)] = line;
  }
}

void ListDraft(Game& game, const Draft& draft) {
  DoorSession& s = game.session;
  SendLine(s, "Subject: " + draft.subject);
  for (int n = 0; n < kRadioLines; ++n)
    SendLine(s, std::to_string(n + 1) + ". " + draft.lines[static_cast<std::size_t>(n)]);
}

// The subject (`line` -1) or line 0 .. 2, changed until the player accepts it.
void EditPart(Game& game, Draft& draft, int line) {
  DoorSession& s = game.session;
  const bool subject = line < 0;
  while (true) {
    if (subject) {
      SendLine(s, "Old Subject: " + draft.subject);
    } else {
      SendLine(s, "Old Line" + NumberText(line + 1) + ": " + draft.lines[static_cast<std::size_t>(line)]);
    }
    SendLine(s, "Change it to:");
    SendLine(s, Ruler("  [", subject ? kRadioSubjectWidth : kRadioLineWidth));
    const std::string typed = Literal(game, " ? ", subject ? kRadioSubjectWidth : RadioLineRoom(draft.lines, line));
    if (!IsYes(InputLine(s, "Is this okay (Y/[N])? ").text)) continue;
    if (subject) {
      draft.subject = ToUpper(typed);
    } else {
      draft.lines[static_cast<std::size_t>(line)] = typed;
    }
    return;
  }
}

void EditDraft(Game& game, Draft& draft) {
  const char which = FirstLetter(InputLine(game.session, "Edit which line, (S)ubject,1,2,3,[Q]uit? ").text);
  if (which == 'S') return EditPart(game, draft, -1);
  if (which >= '1' && which <= '3') return EditPart(game, draft, which - '1');
}

void Transmit(Game& game, const Draft& draft) {
  DoorSession& s = game.session;
  const int stored = SendRadioMessage(game.files, draft.to, game.player, draft.subject, JoinRadioText(draft.lines),
                                      ReadClock(), game.today);
  SendLine(s, stored == 0 ? "The radio message file is full.  Message not sent." : "Message sent.");
}

}  // namespace

void ComposeRadioMessage(Game& game) {
  DoorSession& s = game.session;
  // With ANSI the warm-up shows in its window; the dialogue then scrolls up
  // from the bottom row, and the command panel is drawn again at its end.
  const bool ansi = game.AnsiOn();
  if (ansi) {
    DrawWindow(s, " Neutrino Transmitter ", 17, 1, 7, 78, 7);
    SendText(s, "\x1b[20;3H");
  }
  SendLine(s, "Warming up sub-space transmitter.");
  Pause(s, 2);
  if (ansi) SendText(s, "\x1b[24;1H");
  BlankLines(s, 1);
  Draft draft;
  draft.to = AskRecipient(game);
  if (draft.to == 0) return;
  SendLine(s, "Pressing [ENTER] with no input aborts message");
  SendLine(s, Ruler("        [", kRadioSubjectWidth));
  draft.subject = ToUpper(Literal(game, "Subject: ", kRadioSubjectWidth));
  if (draft.subject.empty()) return;
  AskText(game, draft);
  while (true) {
    BlankLines(s, 1);
    const char command = FirstLetter(InputLine(s, "Message Command (A)bort, (E)dit, (L)ist, [T]ransmit? ").text);
    BlankLines(s, 1);
    if (command == 'A') {
      SendLine(s, "Message Transmission aborted.");
      break;
    }
    if (command == 'E') {
      EditDraft(game, draft);
    } else if (command == 'L') {
      ListDraft(game, draft);
    } else {
      Transmit(game, draft);
      break;
    }
  }
  if (ansi) ShowCommandHelp(s);
}

}  // namespace starlane
