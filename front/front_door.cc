/*
 * Takes a caller from the greeting to a running game. Greet turns the caller away when no node is
 * free, LogOn finds or makes the player, and TakeNodeFor locks a node and writes its drop file.
 * For a caller on standard input/output, RunFrontDoor runs these steps in one coroutine beside the
 * talk's Watch, then replaces the process with SL2, which inherits the node's lock. LogOn reaches
 * accounts, gatekeeper and log through a LogOnPlace and keeps one count of failures across names
 * and passwords.
 */
#include "front/front_door.h"

#include <utility>  // Boost.Asio's awaitable needs std::exchange

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>
#include <type_traits>

#include "door/platform.h"
#include "front/front_log.h"
#include "front/node_lock.h"
#include "gamedb/accounts.h"
#include "gamedb/config.h"
#include "gamedb/game_data.h"
#include "gamedb/name_index.h"
#include "gamedb/names.h"
#include "gamedb/players.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kFailuresAllowed = 3;
// LogOn multiplies this by the failures so far: a wrong password waits 2 seconds as the first
// failure, 4 as the second, 6 as the third.
constexpr auto kWaitPerFailure = 2s;
constexpr int kMaxNodes = 99;
constexpr int kMaxMinutes = 1440;

// The argument must already be known to start with `prefix`, which is skipped by length alone.
// Both bounds are allowed, and the range is tested before the cast to int: "/NODES=99" gives 99,
// "/NODES=100" nothing.
std::optional<int> OptionNumber(const std::string& arg, std::string_view prefix, int min, int max) {
  const auto value = ParseWholeNumber(std::string_view(arg).substr(prefix.size()));
  if (!value || *value < min || *value > max) return std::nullopt;
  return static_cast<int>(*value);
}

// "[address:]port", "[v6 address]:port".
std::optional<ListenAt> ParseListenAt(std::string_view text) {
  ListenAt at;
  std::string_view port = text;
  // The last colon splits address from port, so "[::1]:23" gives "::1" and 23 once the brackets
  // are off. Without a colon the whole text is the port and the address stays empty.
  if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
    at.address = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
    if (at.address.size() >= 2 && at.address.front() == '[' && at.address.back() == ']') {
      at.address = at.address.substr(1, at.address.size() - 2);
    }
    // A colon promises an address, so ":23" and "[]:23" are refused, while a plain "23" is fine.
    if (at.address.empty()) return std::nullopt;
  }
  const auto number = ParseWholeNumber(port);
  if (!number || *number < 0 || *number > 65535) return std::nullopt;
  at.port = static_cast<int>(*number);
  return at;
}

// Runs `work` off the callers' loop when there is a pool for it.
template <class Work>
asio::awaitable<std::invoke_result_t<Work>> Blocking(asio::thread_pool* pool, Work work) {
  using Result = std::invoke_result_t<Work>;
  // Without a pool the work runs right here and holds up the loop until it is done.
  if (pool == nullptr) co_return work();
  // The pool's coroutine uses `work` by reference; that holds because this frame stays suspended,
  // with `work` in it, until the result is back. An exception thrown by the work comes out of this
  // co_await.
  Result result = co_await asio::co_spawn(
      pool->get_executor(), [&work]() -> asio::awaitable<Result> { co_return work(); }, asio::use_awaitable);
  co_return result;
}

// True when `name` may not become a new front-door player: the game knows
// a player of that name (letter case and blanks at the ends ignored) who
// came in another way (at the machine, or from a BBS sharing the game), or,
// with aliases, a caller or an alias of that name in SLNAME.DAT. Such an
// account would be handed that ship.
bool NameTaken(const FileOptions& files, const GameConfig& config, const std::string& name) {
  if (config.UsesAliases() && NameFileHolds(files, name)) return true;
  const GameData data = GameData::Open(files);
  return !PlayersNamedLike(files, data, name).empty();
}

// A new player's password, typed twice. One that does not fit, or a second
// typing that differs, is said and counts as a failed try; the password is
// asked again while tries are left. Nothing after a hang-up, the idle
// time-out or the last try.
asio::awaitable<std::optional<std::string>> ChoosePassword(CallerTalk& talk, int& failures) {
  // The count is LogOn's own, so earlier failures shorten this loop: a caller who arrives with one
  // has two tries left.
  while (failures < kFailuresAllowed) {
    const auto first = co_await talk.Ask("Choose a password (6 to 64 characters): ", kMaxPasswordLength, true);
    if (!first) co_return std::nullopt;
    // Only the lower bound needs a test, since Ask takes no characters beyond kMaxPasswordLength.
    if (first->size() < kMinPasswordLength) {
      talk.SayLine("A password has 6 to 64 characters.");
      ++failures;
      continue;
    }
    const auto second = co_await talk.Ask("Type it again: ", kMaxPasswordLength, true);
    if (!second) co_return std::nullopt;
    if (*second == *first) co_return first;
    talk.SayLine("The two passwords differ.");
    ++failures;
  }
  co_return std::nullopt;
}

// A known player's password, checked in the turn the gatekeeper gives;
// true when it is right. `refused` is set when the turn is too far off.
asio::awaitable<bool> CheckPassword(CallerTalk& talk, LogOnPlace& place, const std::string& name,
                                    const std::string& password, bool& refused) {
  const auto now = Clock::now();
  const auto turn = place.gate.TakeGuessTurn(name, place.address, now);
  // A turn that comes after the log-on deadline is refused at once: 40 seconds off with 30 left
  // would only keep the caller waiting for nothing.
  if (!turn || *turn - now > talk.TimeLeft()) {
    refused = true;
    co_return false;
  }
  if (*turn > now) co_await talk.Pause(*turn - now);
  // Pause returns early at a deadline, so the turn may not have come yet; the password must not be
  // checked then.
  if (talk.Gone() || talk.TimedOut()) {
    refused = true;
    co_return false;
  }
  // The password check alone goes to the pool; the gatekeeper is called from this coroutine before
  // and after it. The lambda's references stay good because the call is awaited here.
  const bool right = co_await Blocking(place.pool, [&]() { return place.accounts.PasswordMatches(name, password); });
  // Right and wrong results are both reported, as each turn that led to a check has to be closed.
  place.gate.GuessChecked(name, place.address, right, Clock::now());
  co_return right;
}

void SayThrottled(CallerTalk& talk) { talk.SayLine("Too many tries just now. Please call again later."); }

}  // namespace

// Gives the player's name and account number, or nothing when the caller hung up, timed out, was
// refused or used up the tries. Each pass of the loop starts again at the name, and the failures
// carry over, so changing names wins no new tries.
asio::awaitable<std::optional<FrontPlayer>> LogOn(CallerTalk& talk, LogOnPlace& place) {
  int failures = 0;
  while (failures < kFailuresAllowed) {
    // The ten extra characters let a name that is somewhat too long reach CleanName as typed
    // instead of being cut silently at the limit.
    const auto typed = co_await talk.Ask("Your name: ", kMaxNameLength + 10, false);
    if (!typed) co_return std::nullopt;
    // A bare Enter costs no try; the log-on deadline still bounds how long this can go on.
    if (typed->empty()) continue;
    const auto name = CleanName(*typed);
    if (!name) {
      talk.SayLine("A name is letters, with digits, blanks and . ' - if you like (30 characters at most).");
      ++failures;
      continue;
    }
    // Existing accounts are looked up first, so the reserved and taken tests below apply to new
    // names only.
    if (const auto number = place.accounts.Find(*name)) {
      const auto password = co_await talk.Ask("Password: ", kMaxPasswordLength, true);
      if (!password) co_return std::nullopt;
      bool refused = false;
      const bool right = co_await CheckPassword(talk, place, *name, *password, refused);
      if (refused) {
        // `refused` also covers a caller who hung up or timed out during the wait; only one still
        // on the line is told, and logged as throttled.
        if (!talk.Gone() && !talk.TimedOut()) {
          LogFrontEvent(place.logPath, FrontEvent::kRefusedThrottled, place.address, *name);
          SayThrottled(talk);
          co_await talk.Flush();
        }
        co_return std::nullopt;
      }
      if (right) {
        LogFrontEvent(place.logPath, FrontEvent::kLogIn, place.address, *name);
        co_return FrontPlayer{*name, *number};
      }
      LogFrontEvent(place.logPath, FrontEvent::kFailedLogIn, place.address, *name);
      ++failures;
      // The wait comes before the verdict, so a guesser learns nothing sooner by watching for the
      // text. The third failure waits here too, before the loop ends.
      co_await talk.Pause(kWaitPerFailure * failures);
      talk.SayLine("Wrong password.");
      continue;
    }
    if (IsReservedName(*name)) {
      LogFrontEvent(place.logPath, FrontEvent::kRefusedNameTaken, place.address, *name);
      talk.SayLine("The game keeps that name for itself. Please choose another.");
      ++failures;
      continue;
    }
    if (NameTaken(place.files, place.config, *name)) {
      LogFrontEvent(place.logPath, FrontEvent::kRefusedNameTaken, place.address, *name);
      talk.SayLine("That name belongs to a player who plays another way. Please choose another.");
      ++failures;
      continue;
    }
    const auto make =
        co_await talk.Ask("No player is called " + *name + " here. Make a new player (Y/[N])? ", 3, false);
    if (!make) co_return std::nullopt;
    // Only the first letter counts, in either case, and a bare Enter means no. Declining uses up a
    // try like any other failure.
    if (make->empty() || ToUpper(make->substr(0, 1)) != "Y") {
      ++failures;
      continue;
    }
    // Asked before the password is chosen, to spare the caller typing one in vain. The new account
    // is counted further down, once Add has succeeded.
    if (!place.gate.MayMakeAccount(place.address, Clock::now())) {
      LogFrontEvent(place.logPath, FrontEvent::kRefusedThrottled, place.address, *name);
      talk.SayLine("No more new players can be made from your address just now. Please call again later.");
      co_await talk.Flush();
      co_return std::nullopt;
    }
    const auto password = co_await ChoosePassword(talk, failures);
    if (!password) {
      // ChoosePassword returns nothing for two reasons, and the count tells them apart: below the
      // limit the caller is gone or idle, at the limit the goodbye after the loop is due.
      if (failures < kFailuresAllowed) co_return std::nullopt;  // gone or idle
      break;
    }
    const auto added = co_await Blocking(place.pool, [&]() { return place.accounts.Add(*name, *password); });
    // The name was free when looked up, but another caller may have made it while this one typed a
    // password, so Add has the last word. Losing that race costs no try.
    if (!added) {
      LogFrontEvent(place.logPath, FrontEvent::kRefusedNameTaken, place.address, *name);
      talk.SayLine("Someone took that name a moment ago. Please choose another.");
      continue;
    }
    place.gate.NewAccountMade(place.address, Clock::now());
    LogFrontEvent(place.logPath, FrontEvent::kNewAccount, place.address, *name);
    talk.SayLine("Welcome, " + *name + ". Your password is needed each time you call.");
    co_return FrontPlayer{*name, *added};
  }
  talk.SayLine("Too many failed tries. Goodbye.");
  // Pause sends the goodbye first, then holds the line for two seconds.
  co_await talk.Pause(kWaitPerFailure);
  co_return std::nullopt;
}

// Only queues the text; the caller of this function has to flush it.
void SayFullHouse(CallerTalk& talk, int nodes) {
  talk.SayLine(nodes == 1 ? std::string("The game's only node is in use.")
                          : "All " + std::to_string(nodes) + " nodes of the game are in use.");
  talk.SayLine("Please call again later.");
}

// Takes no node, it merely counts the free ones, so a full game is told before the log-on. A node
// free now may be gone afterwards, which is why TakeNodeFor tests again. The text is queued, not
// flushed.
bool Greet(CallerTalk& talk, const std::string& game, int nodes, const std::string& address,
           const std::string& logPath) {
  talk.SayLine("");
  talk.SayLine("Welcome to Starlane.");
  talk.SayLine("");
  if (NodeLock::CountFree(game, nodes) > 0) return true;
  LogFrontEvent(logPath, FrontEvent::kRefusedFull, address);
  SayFullHouse(talk, nodes);
  return false;
}

// The lock comes before the drop file, so two callers never write the same node's file at once.
// The returned NodeLock belongs to the caller, who must keep it until the game has taken over;
// nothing is returned when the last node went during the log-on.
std::optional<NodeLock> TakeNodeFor(CallerTalk& talk, const std::string& game, int nodes, const FrontPlayer& player,
                                    int minutes, const std::string& address, const std::string& logPath) {
  auto node = NodeLock::TakeFree(game, nodes);
  if (!node) {
    LogFrontEvent(logPath, FrontEvent::kRefusedFull, address, player.name);
    SayFullHouse(talk, nodes);
    return std::nullopt;
  }
  WriteNodeDropFile(game, node->Node(), player.name, player.number, minutes);
  talk.SayLine("Node " + std::to_string(node->Node()) + ": starting the game...");
  return node;
}

// A game not set up as a network has one node, whatever /NODES says.
int NodesOfGame(const FrontOptions& options, const GameConfig& config) {
  return config.IsNetwork() ? options.nodes : 1;
}

int IdleSeconds(const GameConfig& config) {
  const double minutes = LeadingNumber(config.idleTime);
  // Written as a negation so that a value that is not a number also gets the one-minute minimum.
  // Otherwise part minutes are cut and an hour is the most: 0.5 gives 60 seconds, 2.9 gives 120,
  // 90 gives 3600.
  if (!(minutes >= 1)) return 60;
  return static_cast<int>(std::min(minutes, 60.0)) * 60;
}

namespace {

// The caller on standard input/output, through the door's own line (raw
// mode on a terminal, telnet on a socket).
class StdioStream : public CallerStream {
 public:
  StdioStream(asio::io_context& io, CallerLine& line) : line_(line), wait_(io) {
    const int fd = line.WaitDescriptor();
    // The stream descriptor closes what it holds, so it gets a duplicate and the line keeps its
    // own. With no descriptor to wait on, wait_ stays closed and Read reports the end once no
    // bytes are left.
    if (fd >= 0) wait_.assign(::dup(fd));
  }

  asio::awaitable<std::string> Read() override {
    for (;;) {
      std::string bytes;
      for (int key = line_.Read(); key != kNoKey && bytes.size() < 4096; key = line_.Read()) {
        bytes += static_cast<char>(key);
      }
      // Bytes already received are handed over before a hang-up is looked for, so the last typing
      // is not lost.
      if (!bytes.empty()) co_return bytes;
      line_.Flush(5000);  // telnet replies
      if (cancelled_ || !line_.Carrier() || !wait_.is_open()) co_return std::string();
      boost::system::error_code error;
      // Waits for readiness only; the line does the reading. The loop is needed because what
      // arrives may be telnet commands alone, which yield no key.
      co_await wait_.async_wait(asio::posix::stream_descriptor::wait_read,
                                asio::redirect_error(asio::use_awaitable, error));
      if (error || cancelled_) co_return std::string();
    }
  }

  asio::awaitable<bool> Write(std::string bytes) override {
    line_.Write(bytes);
    // Any result but kDone counts as a caller who is gone, and CallerTalk then stops sending.
    co_return line_.Flush(5000) == FlushResult::kDone;
  }

  void Cancel() override {
    // Cancelling wait_ ends just a wait under way; the flag stops a later Read from starting a new
    // one.
    cancelled_ = true;
    wait_.cancel();
  }

 private:
  CallerLine& line_;
  asio::posix::stream_descriptor wait_;
  bool cancelled_ = false;
};

// The caller's address for the log: the socket's peer, or what SSH or a
// WebSocket server says in the environment.
std::string StdioCallerAddress() {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(STDIN_FILENO, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
    char text[INET6_ADDRSTRLEN] = "";
    if (peer.ss_family == AF_INET) {
      ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, text, sizeof text);
    } else if (peer.ss_family == AF_INET6) {
      ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr, text, sizeof text);
    }
    // A peer of another family, such as a local socket, leaves the text empty and falls through to
    // the environment.
    if (text[0] != '\0') return text;
  }
  for (const char* name : {"SSH_CLIENT", "REMOTE_ADDR"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view text(value);
    // SSH_CLIENT holds address and ports separated by blanks, so the part before the first blank
    // is kept; a value without a blank is taken whole.
    return std::string(text.substr(0, text.find(' ')));
  }
  return "local";
}

// Does not return: either the process becomes SL2, or the caller gets an apology and the process
// ends with status 1.
[[noreturn]] void BecomeSl2(const FrontOptions& options, const char* argv0, const NodeLock& node, int account) {
  // "/H": the node's lock descriptor, which SL2 keeps while it closes every
  // other descriptor it inherited; "/A": the caller's account, whose ship
  // SL2 plays (and binds it to at the first visit).
  std::vector<std::string> words{ProgramDirectory(argv0) + "/SL2", std::to_string(node.Node()),
                                 "/D" + NodeDropFileName(node.Node()), "/H" + std::to_string(node.Descriptor()),
                                 "/A" + std::to_string(account)};
  if (options.utf8) words.push_back("/U");
  std::vector<char*> argv;
  // The pointers lead into `words`, so no word may be added after this; growth could move the
  // strings.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  std::fprintf(stderr, "SLFRONT: cannot start %s: %s\n", argv[0], std::strerror(errno));
  constexpr std::string_view kSorry = "The game cannot be started now. Please call again later.\r\n";
  if (::write(STDOUT_FILENO, kSorry.data(), kSorry.size()) < 0) {
    // Nothing more to tell a caller who is gone.
  }
  // Ends at once, without running destructors or exit handlers.
  std::_Exit(1);
}

}  // namespace

// Option names match in any letter case. A value that does not parse or is out of range fails its
// own branch and ends in the final else, so "/NODES=0" is reported like an unknown option. A
// repeated option overwrites the earlier one.
std::optional<FrontOptions> ParseFrontOptions(const std::vector<std::string>& args, std::string& error) {
  FrontOptions options;
  for (const std::string& arg : args) {
    const std::string upper = ToUpper(arg);
    std::optional<int> number;
    std::optional<ListenAt> at;
    if (upper == "/U") {
      options.utf8 = true;
    } else if (upper.starts_with("/NODES=") && (number = OptionNumber(upper, "/NODES=", 1, kMaxNodes))) {
      options.nodes = *number;
    } else if (upper.starts_with("/MINUTES=") && (number = OptionNumber(upper, "/MINUTES=", 1, kMaxMinutes))) {
      options.minutes = *number;
    } else if (upper.starts_with("/LOGON=") && (number = OptionNumber(upper, "/LOGON=", 5, 3600))) {
      options.logOnSeconds = *number;
    } else if (upper.starts_with("/PERADDRESS=") && (number = OptionNumber(upper, "/PERADDRESS=", 1, 1000))) {
      options.limits.connectionsPerAddress = *number;
    } else if (upper.starts_with("/NEWPLAYERS=") && (number = OptionNumber(upper, "/NEWPLAYERS=", 0, 1000))) {
      options.limits.newAccountsPerHour = *number;
    } else if (upper.starts_with("/WAITING=") && (number = OptionNumber(upper, "/WAITING=", 1, 10000))) {
      options.waiting = *number;
    } else if (upper.starts_with("/TELNET=") && (at = ParseListenAt(std::string_view(arg).substr(8)))) {
      options.telnet = at;
    } else if (upper.starts_with("/WEB=") && (at = ParseListenAt(std::string_view(arg).substr(5)))) {
      options.web = at;
    } else if (upper.starts_with("/SITE=") && arg.size() > 6) {
      // Taken from `arg`, not `upper`, because directory names can depend on letter case.
      options.site = arg.substr(6);
    } else {
      error = "\"" + arg +
              "\" is not an option (/NODES=1 to 99, /MINUTES=1 to 1440, /U, /LOGON=5 to 3600, /TELNET=[address:]port, "
              "/WEB=[address:]port, /SITE=directory, /PERADDRESS=1 to 1000, /NEWPLAYERS=0 to 1000, /WAITING=1 to "
              "10000)";
      return std::nullopt;
    }
  }
  // Tested after the loop, so /WEB and /SITE may come in either order.
  if (options.web && options.site.empty()) {
    error = "/WEB needs /SITE, the directory of the browser page";
    return std::nullopt;
  }
  return options;
}

// Relative to the game directory: WriteNodeDropFile puts the directory in front, while SL2 gets
// the name as it stands.
std::string NodeDropFileName(int node) { return "NODE" + std::to_string(node) + "/DOOR32.SYS"; }

// Throws when the node's directory cannot be made. The player number is written one higher, so
// player 5 becomes user 6, and the one name fills both name lines.
void WriteNodeDropFile(const std::string& gameDirectory, int node, const std::string& name, int playerNumber,
                       int minutes) {
  const std::string directory = gameDirectory + "/NODE" + std::to_string(node);
  // A directory left from an earlier call is simply used again.
  if (::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot make " + directory + ": " + std::strerror(errno));
  }
  // Comm type 2 with handle -1: a caller on standard input/output. The
  // user number is never 1, the sysop's.
  ReplaceTextLines(gameDirectory + "/" + NodeDropFileName(node),
                   {"2", "-1", "38400", "Starlane", std::to_string(playerNumber + 1), name, name, "10",
                    std::to_string(minutes), "1", std::to_string(node)});
}

// Returns 0 when the caller leaves without a node and 1 on an error; a successful start never
// returns, because SL2 takes the process over.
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
  const std::string logPath = game + "/" + kFrontLogFile;
  const std::string address = StdioCallerAddress();
  // Declared before the stream and the talk, whose descriptor and timers are tied to it and must
  // be destroyed first.
  asio::io_context io;
  StdioStream stream(io, *line);
  try {
    ReadConfig(files, config);
    // Must be set before the log-on, which opens the game's files with these options.
    files.network = config.IsNetwork();
    const int nodes = NodesOfGame(options, config);
    CallerTalk talk(stream, io.get_executor(), std::chrono::seconds(IdleSeconds(config)),
                    std::chrono::seconds(options.logOnSeconds));
    const Accounts accounts(game);
    Gatekeeper gate(options.limits);
    // The null pool makes Blocking run its work in place; with a single caller on this loop nobody
    // else is held up.
    LogOnPlace place{files, config, accounts, gate, address, logPath, nullptr};
    // These three outlive the coroutine: it fills them by reference, and they are read after
    // io.run returns.
    std::optional<FrontPlayer> player;
    std::optional<NodeLock> node;
    std::exception_ptr failure;
    asio::co_spawn(io, talk.Watch(), asio::detached);
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          if (Greet(talk, game, nodes, address, logPath)) player = co_await LogOn(talk, place);
          if (!player && talk.TimedOut()) LogFrontEvent(logPath, FrontEvent::kTimedOut, address);
          if (player) node = TakeNodeFor(talk, game, nodes, *player, options.minutes, address, logPath);
          co_await talk.Flush();
          // Ends Watch, whose timer would otherwise keep io.run going until a deadline.
          talk.Finish();
        },
        [&](std::exception_ptr e) {
          // Also runs after a normal end, with a null exception and a second, harmless Finish.
          // After a throw this is the only Finish, and without it Watch would hold io.run.
          failure = e;
          talk.Finish();
        });
    io.run();
    if (failure) std::rethrow_exception(failure);
    if (!node) return 0;
    // A successful exec runs no destructors, so the line is given up by hand here, and the lock's
    // descriptor must be made to survive the exec before BecomeSl2.
    line->Deactivate();
    node->KeepAcrossExec();
    BecomeSl2(options, argv0, *node, player->number);
  } catch (const std::exception& e) {
    // The caller hears a general apology while the line is still active; the actual reason goes to
    // WriteStandardStreams.
    line->Write("The game cannot be reached now. Please call again later.\r\n");
    line->Deactivate();
    WriteStandardStreams(std::string("SLFRONT: ") + e.what(), line->Descriptors());
    return 1;
  }
}

}  // namespace starlane
