// The questions SLRI asks, each asked again until its answer is accepted.
// When the answers run out (end of standard input) they throw AnswersEnded.
#pragma once

#include <stdexcept>
#include <string>

#include "gamedb/config.h"
#include "init/console.h"

namespace starlane {

// Names the question that got no answer.
class AnswersEnded : public std::runtime_error {
 public:
  explicit AnswersEnded(const std::string& question)
      : std::runtime_error("The answers ended at the question \"" + question + "\".") {}
};

constexpr int kMaxPasswordLength = 41;
// Players beyond this would put the last planet record past the 16-bit range:
// LastPlanetRecord = players + 1 + 1000 + 320 + 100.
constexpr int kMaxPlayers = 32767 - 1421;

// "Continue with Rand-Initialization (Y/N)? ": the whole answer must be Y or y.
bool AskToContinue(Console& console);

// The editor password, 1 to 41 characters as typed (echoed as "*").
std::string AskEditorPassword(Console& console);

// The number of player slots, 1 .. kMaxPlayers.
int AskPlayerCount(Console& console);

// The installation settings for SL2.DAT (debug is always 0).
GameConfig AskConfiguration(Console& console);

// Answer tests shared with the tests.
bool IsYes(const std::string& answer);  // "Y" or "y"
bool IsNo(const std::string& answer);   // "N" or "n"
std::optional<int> WholeNumberAnswer(const std::string& answer);

}  // namespace starlane
