// The alias dialogue of the log-on: a caller known to SLNAME.DAT plays under
// the alias recorded there; a new caller may choose one.
#include "game/log_on.h"

#include "gamedb/name_index.h"
#include "gamedb/names.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

bool NameInUse(const Game& game, const std::string& name) { return FindPlayerNamed(game.files, game.data, name) != 0; }

// Asks until an alias is typed that may be used; empty when the caller gives
// up (an empty answer).
std::string AskAlias(Game& game) {
  DoorSession& session = game.session;
  while (true) {
    const std::string typed =
        InputLine(session, "Enter the FULL name of your Alias? ", {.longest = 40, .keepSpaces = true}).text;
    if (typed.empty() || typed.front() == ' ') return "";
    const std::string alias = TrimRight(NameCase(typed));
    if (HoldsReservedWord(alias)) {
      SendLine(session, "That ALIAS is NOT allowed. Please choose another.");
    } else if (NameInUse(game, alias)) {
      SendLine(session, "I'm sorry, but that Alias is already in use");
    } else {
      return alias;
    }
  }
}

}  // namespace

std::string ChooseAlias(Game& game) {
  DoorSession& session = game.session;
  const std::string& fullName = session.caller.userFullName;
  if (auto known = LookUpAlias(game.files, fullName)) return *known;
  while (true) {
    const std::string answer =
        InputLine(session, session.caller.userFirst + ", Do you wish to use an Alias? ([Y]/N) ").text;
    if (FirstLetter(answer) == 'N') {
      BlankLines(session, 1);
      AddName(game.files, fullName, fullName);
      return fullName;
    }
    const std::string alias = AskAlias(game);
    if (alias.empty()) continue;
    SendLine(session, fullName + "  a.k.a  " + alias);
    BlankLines(session, 1);
    if (FirstLetter(InputLine(session, "Is this correct (Y/[N])? ").text) != 'Y') continue;
    AddName(game.files, fullName, alias);
    BlankLines(session, 1);
    SendLine(session, "Your Alias has been recorded. Have fun!");
    BlankLines(session, 1);
    return alias;
  }
}

}  // namespace starlane
