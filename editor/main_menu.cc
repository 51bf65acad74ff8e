// The main menu every editor returns to, its help and the instructions.
#include <string>
#include <vector>

#include "editor/editor.h"
#include "gamedb/players.h"
#include "gamedb/random.h"
#include "gamedb/text_file.h"

namespace starlane {
namespace {

// Runs the editor's top loop: each pass reads one answer, turns it into a single key with
// CommandKey and hands control to the matching sub-editor, which comes back here when it returns.
// All state travels in the Editor object, whose session holds the terminal colour and the pager's
// last answer. Help and instructions are plain output and change no record.
constexpr const char* kInvalidCommand = "Invalid command.  Enter ? for Help";

void ShowHelp(Editor& ed) {
  Say(ed);
  Say(ed, "               A - Team Editor    ");
  Say(ed, "C - [C]abal editor         D - [D]aily message editor");
  Say(ed, "G - edit [G]eneral info    L - Planet editor");
  Say(ed, "M - radio [M]essage editor P - [P]ort editor");
  Say(ed, "Q - [Q]uit to Monitor      R - [R]eport on players");
  Say(ed, "S - [S]ector editor        T - Return to Starlane ][");
  Say(ed, "U - [U]ser Editor          Z - Instructions");
  // X is listed only on a local terminal, the same test the menu applies before it accepts the
  // key.
  if (ed.session.terminal.local) Say(ed, "               X - e[X]it to DOS");
  Say(ed);
}

// SLEDITOR.DOC line by line; E at a page prompt stops it; a missing file shows nothing.
void Instructions(Editor& ed) {
  const std::string answer = InputLine(ed.session, "Do you want SLEDIT instructions (Y/[N])? ").text;
  // ENTER counts as the default N, so only a typed answer other than N goes on to the file.
  if (answer.empty() || CommandKey(answer) == 'N') return;
  ed.files.TraceOpening("\"SLEDITOR.DOC\"");
  const auto lines = ReadTextLines(ed.files.PathOf("SLEDITOR.DOC"));
  if (!lines) return;
  // An "E" left from an earlier listing would stop the text before its first line, so it is
  // cleared here.
  ed.session.flow.pageAnswer.clear();
  for (const std::string& line : *lines) {
    if (ed.session.flow.pageAnswer == "E") break;
    Say(ed, line);
  }
}

std::string MenuPrompt(Editor& ed, int pick) {
  switch (pick) {
    case 1: return "Well? ";
    case 2: return "What now! ";
    case 3: return ed.session.caller.userFirst + " say? ";
    default: return "Speak: ";
  }
}

}  // namespace

void EditorMainMenu(Editor& ed) {
  DoorSession& session = ed.session;
  while (true) {
    // Read again on every pass, because a sub-editor or another node may have changed the general
    // record since the last command.
    ed.general = ed.data.GetGeneral();
    Say(ed);
    Say(ed, "SLEDIT Main functions (?=help)");
    const int pick = RandomNumber(4);
    // The pick sets both the prompt's colour and its wording: 2 gives colour 2 and "What now! ".
    // Colour 7 is put back as soon as the answer is in, before anything else is shown.
    session.terminal.colour = pick;
    const std::string answer = InputLine(session, MenuPrompt(ed, pick)).text;
    session.terminal.colour = 7;
    if (answer.empty()) {
      Say(ed, "(? = Help)");
      continue;
    }
    switch (CommandKey(answer)) {
      case 'A':
        Say(ed, "[Team Editor]");
        TeamEditor(ed);
        break;
      case 'C':
        Say(ed, "[Cabal editor]");
        CabalEditor(ed);
        break;
      case 'D':
        Say(ed, "[Daily message editor]");
        PlayerMessageEditor(ed);
        break;
      case 'G': GeneralEditor(ed); break;
      case 'L': PlanetEditor(ed); break;
      case 'M':
        Say(ed, "[Radio Message Editor]");
        RadioMessageEditor(ed);
        break;
      case 'P': PortEditor(ed); break;
      case 'Q':
        // With StartedWithL() true, Q is refused with the same text as an unknown key.
        if (ed.StartedWithL()) {
          Say(ed, kInvalidCommand);
          break;
        }
        Say(ed, "[Return to Monitor]");
        ReturnToBBS(session);
      case 'R':
        Say(ed, "[Report]");
        Report(ed);
        break;
      case 'S': SectorEditor(ed); break;
      case 'T': Say(ed, "[Starlane]"); ReturnToGame(ed);
      case 'U':
        Say(ed, "[User Editor]");
        UserEditor(ed);
        break;
      case 'X':
        if (!session.terminal.local) {
          Say(ed, kInvalidCommand);
          break;
        }
        Say(ed, "[Exit to DOS]");
        // The hook may be unset, so it is tested before the call; it has to run before EndProgram,
        // while the program is still up.
        if (session.run.hooks.closeGameData) session.run.hooks.closeGameData();
        EndProgram(session, 0);
      case 'Z':
        Say(ed, "[Instructions]");
        Instructions(ed);
        break;
      case '?': ShowHelp(ed); break;
      default: Say(ed, kInvalidCommand); break;
    }
  }
}

}  // namespace starlane
