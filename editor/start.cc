// SLEDIT's start-up, the sysop's login, the newspaper review and the way
// back to the game.
#include <optional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/password.h"
#include "gamedb/news.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane {
namespace {

constexpr int kPasswordTries = 4;

void InstallExitHooks(Editor& ed) {
  DoorHooks& hooks = ed.session.run.hooks;
  hooks.closeGameData = CloseGameDataHook(ed.data);
  hooks.closeAllFiles = [&ed] { ed.data.Close(); };
}

// "hh:mm:ss mm-dd-yyyy: First Last" + `what`: the editor's lines in SLMESG.DAT.
void LogForSysop(Editor& ed, const std::string& what, bool show) {
  const std::string line = NewsStamp() + ": " + ed.session.caller.userFirst + " " + ed.session.caller.userLast + what;
  AppendNews(ed.files, ed.data, line);
  if (show) Say(ed, line);
}

void Login(Editor& ed) {
  DoorSession& session = ed.session;
  Say(ed, "Starlane DATA Editor");
  Say(ed, "The sysop's editor of every record of a Starlane game.");
  Say(ed);
  if (session.terminal.local && !ed.StartedWithL()) {
    Say(ed, "Since you're in LOCAL mode, you don't need to enter a password.");
  } else {
    int wrong = 0;
    while (!CheckEditorPassword(ed, AskPassword(ed, "Password please: "))) {
      Pause(session, 2);
      if (++wrong == kPasswordTries) {
        LogForSysop(ed, " ---> Illegal attempt at editor  <---", true);
        ReturnToGame(ed);
      }
    }
  }
  Say(ed, "Good guess " + session.caller.userFirst + "!");
}

// The newspaper for the sysop; "Delete this list" removes the lines shown,
// not those another node has added since.
void ReviewNews(Editor& ed) {
  DoorSession& session = ed.session;
  const std::string path = ed.files.PathOf(kNewsFile);
  ed.files.TraceOpening(kNewsFile);
  const std::vector<std::string> lines = ReadTextLines(path).value_or(std::vector<std::string>{});
  Say(ed);
  Say(ed, "Here's a list of the messages to SL sysop:");
  session.flow.pageAnswer.clear();
  for (const std::string& line : lines) {
    if (session.flow.pageAnswer == "E") break;
    Say(ed, line);
  }
  Say(ed);
  if (CommandKey(InputLine(session, "Delete this list (Y/[N])? ").text) == 'Y') DeleteNewsLines(ed.files, lines);
  LogForSysop(ed, "  *** Editor entered ***", false);
}

}  // namespace

void StartEditor(Editor& ed) {
  DoorSession& session = ed.session;
  InstallExitHooks(ed);
  ed.files = StartCallerSession(session);
  ed.config = session.run.config;
  ed.data = GameData::Open(ed.files);
  ed.general = ed.data.GetGeneral();
  session.run.starting = false;  // later failures are the error trap's

  Login(ed);
  ReviewNews(ed);
}

void ReturnToGame(Editor& ed) {
  if (ed.session.run.hooks.closeGameData) ed.session.run.hooks.closeGameData();
  Say(ed);
  Say(ed, "Returning to Starlane...");
  HandOver(ed.session, "SL2");
}

}  // namespace starlane
