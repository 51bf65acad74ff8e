// A small door program for the harness tests: it starts a session the way
// the game does and offers a few commands that exercise the layer. The
// environment variable DOORTEST_PROGRAM=editor runs it as the editor would.
#include <cstdlib>
#include <fstream>
#include <string>

#include "door/door.h"
#include "gamedb/text.h"

using namespace starlane;

namespace {

// Appending leaves one line per call, so a hook that runs twice shows as two lines in its file.
void Touch(const DoorSession& session, const std::string& name, const std::string& text) {
  std::ofstream(session.run.gameDirectory + "/" + name, std::ios::app) << text << "\n";
}

void Listing(DoorSession& session) {
  // A leftover "E" from an earlier listing would end the loop before its first line.
  session.flow.pageAnswer.clear();
  for (int i = 1; i <= 60 && session.flow.pageAnswer != "E"; ++i) SendLine(session, "Listing line" + NumberText(i));
  SendLine(session, "Listing done");
}

void Commands(DoorSession& session) {
  // The loop has no exit of its own: it ends when a call such as ReturnToBBS does not come back.
  // If one returns, the next prompt follows.
  for (;;) {
    // Set again on each pass, so that no command can leave the next prompt with another colour or
    // a disarmed warning.
    session.clock.warningArmed = true;
    session.terminal.colour = 3;
    const std::string answer = InputLine(session, "Command (L,P,N,T,W,S,H,E,Q)? ").text;
    // Only the first letter counts, so "quit" runs Q. Enter alone gives an empty string, which
    // matches no command and is echoed as [].
    const std::string command = ToUpper(answer.substr(0, 1));
    if (command == "L") {
      Listing(session);
    } else if (command == "P") {
      const std::string password = InputLine(session, "Password please: ", {.echo = Echo::kMasked}).text;
      SendLine(session, "Password of" + NumberText(static_cast<long long>(password.size())) + " characters");
    } else if (command == "N") {
      const double number = InputLine(session, "Number? ").number;
      // The cast drops the fraction: 3.7 is reported as 3.
      SendLine(session, "Value" + NumberText(static_cast<long long>(number)));
    } else if (command == "T") {
      if (!ShowTextFile(session, "SLOPENG.DAT")) SendLine(session, "No text file");
    } else if (command == "W") {
      // The first line wraps into the second.
      const std::string first = InputLine(session, "Message: ", {.longest = 20, .wrap = true, .keepSpaces = true}).text;
      const std::string second = InputLine(session, "Message: ", {.keepSpaces = true}).text;
      SendLine(session, "Got [" + first + "] [" + second + "]");
    } else if (command == "S") {
      PlaySound(session, 1);
      SendLine(session, "Played");
    } else if (command == "H") {
      SendLine(session, "Handing over...");
      HandOver(session, "door_testprog");
    } else if (command == "E") {
      Trapped(session, kTrapGameData, [] { throw GameError(kErrDamagedFile, "GetRecord SLDATA.DAT", "damaged"); });
    } else if (command == "Q") {
      ReturnToBBS(session);
    } else {
      SendLine(session, "Echo [" + answer + "]");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  DoorSession session;
  const char* kind = std::getenv("DOORTEST_PROGRAM");
  // Constructing a string from a null pointer is undefined, so the unset variable is tested first.
  // Any value but exactly "editor" runs the game.
  const bool editor = kind != nullptr && std::string(kind) == "editor";
  return RunDoorProgram(session, editor ? DoorProgram::kEditor : DoorProgram::kGame, argc, argv, [&] {
    StartDoorSession(session, session.run.commandArgs);
    session.run.starting = false;
    // The hooks capture by reference: the name written is the one the session holds when the hook
    // runs.
    session.run.hooks.clearOnlineMark = [&] { Touch(session, "ONLINE.CLR", session.caller.userFullName); };
    session.run.hooks.writeTopTen = [&] { Touch(session, "TOPTEN.TXT", "written"); };
    ShowStatusLine(session);
    SetScreenCodes(session.terminal, session.terminal.ColourOn() || session.terminal.graphics);
    BlankLines(session, 1);
    SendLine(session, "Starlane Version 2  Release 6.30\xE1", 7);
    SendLine(session, "Welcome " + session.caller.userFullName + "!", 4);
    session.flow.loggedIn = true;
    Commands(session);
  });
}
