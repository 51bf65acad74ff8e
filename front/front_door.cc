#include "front/front_door.h"

#include <algorithm>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>
#include <thread>

#include "door/platform.h"
#include "front/accounts.h"
#include "front/node_lock.h"
#include "gamedb/config.h"
#include "gamedb/game_data.h"
#include "gamedb/names.h"
#include "gamedb/players.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFailuresAllowed = 3;
constexpr int kSecondsPerFailure = 2;
constexpr int kMaxNodes = 99;
constexpr int kMaxMinutes = 1440;

std::optional<int> OptionNumber(const std::string& arg, std::string_view prefix, int max) {
  const auto value = ParseWholeNumber(std::string_view(arg).substr(prefix.size()));
  if (!value || *value < 1 || *value > max) return std::nullopt;
  return static_cast<int>(*value);
}

// The caller's side of the dialogue: lines out, answers in, with echo (the
// line is raw, and a telnet client was told the door echoes).
class Caller {
 public:
  Caller(CallerLine& line, int idleSeconds) : line_(line), idle_(idleSeconds) {}
  void SetIdleSeconds(int seconds) { idle_ = seconds; }

  void Say(std::string_view text) { line_.Write(text); }
  void SayLine(std::string_view text) {
    line_.Write(text);
    line_.Write("\r\n");
  }
  void Flush() { line_.Flush(5000); }

  // The answer typed after `prompt`; nothing when the caller hung up or sat
  // idle past the time-out. `secret` echoes "*" for each character.
  std::optional<std::string> Ask(std::string_view prompt, std::size_t maxLength, bool secret) {
    Say(prompt);
    std::string answer;
    for (;;) {
      const int key = NextKey();
      if (key == kNoKey) return std::nullopt;
      if (key == '\r' || (key == '\n' && !afterCr_)) {
        afterCr_ = key == '\r';
        SayLine("");
        return answer;
      }
      afterCr_ = false;
      if (key == 8 || key == 127) {
        if (!answer.empty()) {
          answer.pop_back();
          Say("\b \b");
        }
      } else if (key == 27) {
        SkipEscapeSequence();
      } else if (key >= 32 && key < 127 && answer.size() < maxLength) {
        answer += static_cast<char>(key);
        Say(secret ? std::string_view("*") : std::string_view(&answer.back(), 1));
      }
    }
  }

  bool TimedOut() const { return timedOut_; }

 private:
  // The next byte, waiting in poll (never spinning); kNoKey on a hang-up or
  // when the caller has been idle too long.
  int NextKey() {
    const auto deadline = Clock::now() + std::chrono::seconds(idle_);
    for (;;) {
      const int key = line_.Read();
      if (key != kNoKey) return key;
      Flush();
      if (!line_.Carrier()) return kNoKey;
      if (line_.Peek() != kNoKey) continue;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        timedOut_ = true;
        return kNoKey;
      }
      pollfd p{line_.WaitDescriptor(), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    }
  }

  // The rest of a cursor or function key's sequence: none of it is typed text.
  void SkipEscapeSequence() {
    if (line_.Peek() != '[' && line_.Peek() != 'O') return;
    line_.Read();
    for (int n = 0; n < 8 && line_.Peek() != kNoKey; ++n) {
      const int c = line_.Read();
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '~') return;
    }
  }

  CallerLine& line_;
  int idle_;
  bool afterCr_ = false;
  bool timedOut_ = false;
};

struct Player {
  std::string name;
  int number = 0;
};

void WaitAfterFailure(Caller& caller, int failures) {
  caller.Flush();
  std::this_thread::sleep_for(std::chrono::seconds(kSecondsPerFailure * failures));
}

// True when the game knows `name` as a player who came in another way (at
// the machine, or from a BBS sharing the game): a new front-door player of
// that name would be handed that player's ship.
bool NameKnownToTheGame(const FileOptions& files, const GameConfig& config, const std::string& name) {
  if (config.UsesAliases()) return LookUpAlias(files, name).has_value();
  return FindPlayerNamed(GameData::Open(files), name) != 0;
}

// A new player's password, typed twice. One that does not fit, or a second
// typing that differs, is said and counts as a failed try; the password is
// asked again while tries are left. Nothing after a hang-up, the idle
// time-out or the last try.
std::optional<std::string> ChoosePassword(Caller& caller, int& failures) {
  while (failures < kFailuresAllowed) {
    const auto first = caller.Ask("Choose a password (6 to 64 characters): ", kMaxPasswordLength, true);
    if (!first) return std::nullopt;
    if (first->size() < kMinPasswordLength) {
      caller.SayLine("A password has 6 to 64 characters.");
      ++failures;
      continue;
    }
    const auto second = caller.Ask("Type it again: ", kMaxPasswordLength, true);
    if (!second) return std::nullopt;
    if (*second == *first) return first;
    caller.SayLine("The two passwords differ.");
    ++failures;
  }
  return std::nullopt;
}

// The log-in: a known player's password, or a new player's name and
// password. Nothing after a hang-up, the idle time-out or too many failures.
std::optional<Player> LogIn(Caller& caller, const Accounts& accounts, const FileOptions& files,
                            const GameConfig& config) {
  int failures = 0;
  while (failures < kFailuresAllowed) {
    const auto typed = caller.Ask("Your name: ", kMaxNameLength + 10, false);
    if (!typed) return std::nullopt;
    if (typed->empty()) continue;
    const auto name = CleanName(*typed);
    if (!name) {
      caller.SayLine("A name is letters, with digits, blanks and . ' - if you like (30 characters at most).");
      ++failures;
      continue;
    }
    if (const auto number = accounts.Find(*name)) {
      const auto password = caller.Ask("Password: ", kMaxPasswordLength, true);
      if (!password) return std::nullopt;
      if (accounts.PasswordMatches(*name, *password)) return Player{*name, *number};
      ++failures;
      WaitAfterFailure(caller, failures);
      caller.SayLine("Wrong password.");
      continue;
    }
    if (NameKnownToTheGame(files, config, *name)) {
      caller.SayLine("That name belongs to a player who plays another way. Please choose another.");
      ++failures;
      continue;
    }
    const auto make = caller.Ask("No player is called " + *name + " here. Make a new player (Y/[N])? ", 3, false);
    if (!make) return std::nullopt;
    if (make->empty() || ToUpper(make->substr(0, 1)) != "Y") {
      ++failures;
      continue;
    }
    const auto password = ChoosePassword(caller, failures);
    if (!password) {
      if (failures < kFailuresAllowed) return std::nullopt;  // gone or idle
      break;
    }
    const auto number = accounts.Add(*name, *password);
    if (!number) {
      caller.SayLine("Someone took that name a moment ago. Please choose another.");
      continue;
    }
    caller.SayLine("Welcome, " + *name + ". Your password is needed each time you call.");
    return Player{*name, *number};
  }
  caller.SayLine("Too many failed tries. Goodbye.");
  WaitAfterFailure(caller, 1);
  return std::nullopt;
}

void SayFullHouse(Caller& caller, int nodes) {
  caller.SayLine(nodes == 1 ? std::string("The game's only node is in use.")
                            : "All " + std::to_string(nodes) + " nodes of the game are in use.");
  caller.SayLine("Please call again later.");
  caller.Flush();
}

int IdleSeconds(const GameConfig& config) {
  const double minutes = LeadingNumber(config.idleTime);
  if (!(minutes >= 1)) return 60;
  return static_cast<int>(std::min(minutes, 60.0)) * 60;
}

[[noreturn]] void BecomeSl2(const FrontOptions& options, const char* argv0, const NodeLock& node) {
  // "/H": the node's lock descriptor, which SL2 keeps while it closes every
  // other descriptor it inherited.
  std::vector<std::string> words{ProgramDirectory(argv0) + "/SL2", std::to_string(node.Node()),
                                 "/D" + NodeDropFileName(node.Node()), "/H" + std::to_string(node.Descriptor())};
  if (options.utf8) words.push_back("/U");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  std::fprintf(stderr, "SLFRONT: cannot start %s: %s\n", argv[0], std::strerror(errno));
  constexpr std::string_view kSorry = "The game cannot be started now. Please call again later.\r\n";
  if (::write(STDOUT_FILENO, kSorry.data(), kSorry.size()) < 0) {
    // Nothing more to tell a caller who is gone.
  }
  std::_Exit(1);
}

}  // namespace

std::optional<FrontOptions> ParseFrontOptions(const std::vector<std::string>& args, std::string& error) {
  FrontOptions options;
  for (const std::string& arg : args) {
    const std::string upper = ToUpper(arg);
    std::optional<int> number;
    if (upper == "/U") {
      options.utf8 = true;
    } else if (upper.starts_with("/NODES=") && (number = OptionNumber(upper, "/NODES=", kMaxNodes))) {
      options.nodes = *number;
    } else if (upper.starts_with("/MINUTES=") && (number = OptionNumber(upper, "/MINUTES=", kMaxMinutes))) {
      options.minutes = *number;
    } else {
      error = "\"" + arg + "\" is not an option (/NODES=1 to 99, /MINUTES=1 to 1440, /U)";
      return std::nullopt;
    }
  }
  return options;
}

std::string NodeDropFileName(int node) { return "NODE" + std::to_string(node) + "/DOOR32.SYS"; }

void WriteNodeDropFile(const std::string& gameDirectory, int node, const std::string& name, int playerNumber,
                       int minutes) {
  const std::string directory = gameDirectory + "/NODE" + std::to_string(node);
  if (::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot make " + directory + ": " + std::strerror(errno));
  }
  // Comm type 2 with handle -1: a caller on standard input/output. The
  // user number is never 1, the sysop's.
  ReplaceTextLines(gameDirectory + "/" + NodeDropFileName(node),
                   {"2", "-1", "38400", "Starlane", std::to_string(playerNumber + 1), name, name, "10",
                    std::to_string(minutes), "1", std::to_string(node)});
}

int RunFrontDoor(const FrontOptions& options, const char* argv0) {
  InstallSignalHandlers();
  auto line = MakeStreamLine();
  if (!line->Activate()) {
    WriteStandardStreams("SLFRONT: standard input/output is not a caller's line", {});
    return 1;
  }
  GameConfig config;
  FileOptions files;
  const std::string game = files.directory;
  Caller talk(*line, 60);
  try {
    ReadConfig(files, config);
    files.network = config.IsNetwork();
    talk.SetIdleSeconds(IdleSeconds(config));
    // Several nodes need the game's record locks; without them one node.
    const int nodes = config.IsNetwork() ? options.nodes : 1;
    talk.SayLine("");
    talk.SayLine("Welcome to Starlane.");
    talk.SayLine("");
    if (NodeLock::CountFree(game, nodes) == 0) {
      SayFullHouse(talk, nodes);
      return 0;
    }
    const Accounts accounts(game);
    const auto player = LogIn(talk, accounts, files, config);
    if (!player) {
      if (talk.TimedOut()) talk.SayLine("No answer. Goodbye.");
      talk.Flush();
      return 0;
    }
    auto node = NodeLock::TakeFree(game, nodes);
    if (!node) {
      SayFullHouse(talk, nodes);
      return 0;
    }
    WriteNodeDropFile(game, node->Node(), player->name, player->number, options.minutes);
    talk.SayLine("Node " + std::to_string(node->Node()) + ": starting the game...");
    line->Deactivate();
    node->KeepAcrossExec();
    BecomeSl2(options, argv0, *node);
  } catch (const std::exception& e) {
    talk.SayLine("The game cannot be reached now. Please call again later.");
    line->Deactivate();
    WriteStandardStreams(std::string("SLFRONT: ") + e.what(), line->Descriptors());
    return 1;
  }
}

}  // namespace starlane
