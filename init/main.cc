// SLRI: builds a new Starlane game in the current directory, or with /N
// restarts the galaxy keeping the players.
#include <exception>
#include <iostream>
#include <string>

#include "gamedb/errors.h"
#include "init/console.h"
#include "init/initializer.h"
#include "init/questions.h"
#include "init/terminal.h"

// Descriptors 0 and 1 are standard input and output, tested separately because either may be
// redirected alone. UTF-8 output is considered only when the output is a terminal.
int main(int argc, char** argv) {
  using namespace starlane;
  const bool screen = IsTerminal(1);
  const bool typed = IsTerminal(0);
  RestoreTerminalOnSignals(screen);
  InitOptions options;
  options.nonDestructive = NonDestructiveRequested(argc, argv);
  Console console(std::cin, std::cout, screen, typed, screen && Utf8Locale());
  // Handlers are tried in order, so the general std::exception one must stay last or it could take
  // the errors that have their own messages. Each handler exits with status 1.
  try {
    return RunInitializer(console, options);
  } catch (const AnswersEnded& e) {
    console.Line();
    console.Line(e.what());
    return 1;
  } catch (const GameError& e) {
    console.Line();
    console.Line("Error " + std::to_string(e.code()) + " in " + e.location() + ": " + e.what());
    return 1;
  } catch (const std::exception& e) {
    console.Line();
    console.Line(std::string("SLRI stopped: ") + e.what());
    return 1;
  }
}
