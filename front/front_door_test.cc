// The front door as its callers meet it: the real SLFRONT on a telnet
// socket, starting the real SL2 on a galaxy made by the real SLRI.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "front/front_door.h"
#include "front/hosted_game.h"
#include "front/node_lock.h"
#include "gamedb/accounts.h"
#include "gamedb/config.h"
#include "gamedb/game_data.h"
#include "gamedb/name_index.h"
#include "gamedb/names.h"
#include "gamedb/players.h"
#include "testing/harness.h"
#include "testing/program_runs.h"

namespace starlane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One connection to SLFRONT, as a telnet client: texts are looked for in
// order with ANSI sequences removed.
class Connection {
 public:
  // kSocket: telnet (inetd, a systemd socket unit); kTerminal: SSH with a
  // pseudo-terminal; kPipes: a program that runs one front door per
  // WebSocket.
  Connection(const HostedGame& game, std::vector<std::string> args = {},
             harness::LineKind line = harness::LineKind::kSocket) {
    harness::SpawnOptions o = harness::SpawnOnDay(game.Path(), 0, Bin("SLFRONT"), std::move(args));
    o.line = line;
    program_ = std::make_unique<harness::Program>(o);
  }
  // A match moves the search position past it, so successive calls check the order of the texts as
  // well as their presence. A text that came before the last match is not found again.
  bool See(const std::string& text, std::chrono::milliseconds timeout = harness::kDefaultTimeout) {
    return SeeOneOf({text}, timeout).has_value();
  }
  // Whichever of `texts` comes first after the previous match: its index.
  std::optional<std::size_t> SeeOneOf(const std::vector<std::string>& texts,
                                      std::chrono::milliseconds timeout = harness::kDefaultTimeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The first round looks at what has already arrived and reads more only if that is not enough.
    // Once the time is up or the program has ended, one last round still reads, so that words sent
    // just before the exit are not missed.
    for (bool last = false;; program_->Pump(100)) {
      last = last || std::chrono::steady_clock::now() > until || program_->Exited();
      if (last) program_->Pump(50);
      const std::string shown = Shown();
      ContinuePages(shown);
      std::optional<std::size_t> best;
      std::size_t bestAt = std::string::npos;
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto at = shown.find(texts[i], seen_);
        // A text that is not there gives npos, which is never below bestAt, so it drops out by
        // itself. With matches at 80 and 35 the one at 35 wins; on a tie the earlier entry of the
        // list is kept.
        if (at < bestAt) {
          bestAt = at;
          best = i;
        }
      }
      if (best) {
        // The next search starts just after the match: "Your name: " has 11 characters, so a match
        // at 40 moves the position to 51.
        seen_ = bestAt + texts[*best].size();
        return best;
      }
      // The search position is left alone on failure, so another text can still be looked for from
      // the same place.
      if (last) return std::nullopt;
    }
  }
  // The carriage return stands for the Enter key.
  void Type(const std::string& answer) { program_->Line().Send(answer + "\r"); }
  // Waiting for the prompt keeps the answer from arriving ahead of its question. When the prompt
  // does not come, nothing is typed and the result is false.
  bool Answer(const std::string& prompt, const std::string& answer) {
    if (!See(prompt)) return false;
    Type(answer);
    return true;
  }
  void HangUp() { program_->Line().Close(); }
  std::optional<int> Exit() { return program_->WaitExit(); }
  std::string Shown() { return harness::StripAnsi(program_->Line().Output()); }
  const std::string& Raw() { return program_->Line().Output(); }

 private:
  // The game's paging prompts are answered with Enter while a text is awaited.
  void ContinuePages(const std::string& shown) {
    // The whole output is scanned on every round, so pages_ remembers the end of the last paging
    // prompt answered. Without it the same prompt would be answered again each round, and the
    // extra Enters would go to later questions.
    static constexpr std::string_view kPaging = "[ENTER] to continue, [E] to end ";
    for (auto at = shown.find(kPaging, pages_); at != std::string::npos; at = shown.find(kPaging, pages_)) {
      pages_ = at + kPaging.size();
      program_->Line().Send("\r");
    }
  }
  std::unique_ptr<harness::Program> program_;
  // Both positions count characters of the output with ANSI sequences removed, not raw bytes. They
  // move separately, because a paging prompt may stand before or after the text a test is looking
  // for.
  std::size_t seen_ = 0;
  std::size_t pages_ = 0;
};

constexpr const char* kMainPrompt = "Main Command (A,B,C,D,F,G,I,K,L,M,P,Q,R,S,T,Z,1,?)? ";

// From the game's first questions of a visit to its main prompt.
bool ReachMainPrompt(Connection& c) {
  for (;;) {
    const auto seen =
        c.SeeOneOf({"Do you want instructions (Y/[N])? ", "Tickets cost 10 Credits. ([Y]/N)? ", kMainPrompt});
    if (!seen) return false;
    if (*seen == 2) return true;
    c.Type("N");
  }
}

// A known player logs in and reaches the game's main prompt.
void LogInAndPlay(Connection& c, const std::string& name, const std::string& password, int node) {
  // A failed ASSERT leaves only this function, not the test that called it; the test is marked as
  // failed but goes on with its next line.
  ASSERT_TRUE(c.Answer("Your name: ", name)) << c.Shown();
  ASSERT_TRUE(c.Answer("Password: ", password)) << c.Shown();
  ASSERT_TRUE(c.See("Node " + std::to_string(node) + ": starting the game...")) << c.Shown();
  ASSERT_TRUE(ReachMainPrompt(c)) << c.Shown();
}

class EveryLine : public ::testing::TestWithParam<harness::LineKind> {};

TEST_P(EveryLine, NewPlayerRegistersAndPlays) {
  HostedGame game;
  const bool telnet = GetParam() == harness::LineKind::kSocket;
  Connection c(game, {}, GetParam());
  ASSERT_TRUE(c.Answer("Your name: ", "  web   pilot ")) << c.Shown();
  ASSERT_TRUE(c.Answer("No player is called Web Pilot here. Make a new player (Y/[N])? ", "y")) << c.Shown();
  ASSERT_TRUE(c.Answer("Choose a password (6 to 64 characters): ", "hunter22")) << c.Shown();
  ASSERT_TRUE(c.Answer("Type it again: ", "hunter22")) << c.Shown();
  ASSERT_TRUE(c.See("Welcome, Web Pilot.")) << c.Shown();
  ASSERT_TRUE(c.See("Node 1: starting the game...")) << c.Shown();
  ASSERT_TRUE(ReachMainPrompt(c)) << c.Shown();
  // Telnet only on a socket: the client is told the door echoes.
  EXPECT_EQ(c.Raw().rfind("\xff\xfb\x01", 0) == 0, telnet);
  EXPECT_EQ(c.Raw().find('\xff') != std::string::npos, telnet);
  // Each answer is echoed once, by the door; the password never is.
  const std::string shown = c.Shown();
  EXPECT_NE(shown.find("Your name:   web   pilot \n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("web   pilot", shown.find("web   pilot") + 1), std::string::npos) << shown;
  EXPECT_NE(shown.find("Type it again: ********\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("hunter22"), std::string::npos);
  c.HangUp();
  EXPECT_TRUE(c.Exit().has_value());

  const std::string accounts = game.Read(kAccountsFile);
  EXPECT_EQ(accounts.find("hunter22"), std::string::npos);
  EXPECT_EQ(accounts.rfind("Web Pilot\t$argon2id$", 0), 0u) << accounts;
  const std::string drop = game.Read(NodeDropFileName(1));
  EXPECT_NE(drop.find("\r\n-1\r\n"), std::string::npos) << drop;
  EXPECT_NE(drop.find("Web Pilot\r\nWeb Pilot\r\n"), std::string::npos) << drop;
  bool found = false;
  const GameData data = game.Data();
  for (int r = 2; r <= data.Map().lastPlayerRecord; ++r)
    found = found || data.GetPlayer(r).TrimmedName() == "Web Pilot";
  EXPECT_TRUE(found);

  // The next call needs the password chosen.
  Connection again(game, {}, GetParam());
  LogInAndPlay(again, "WEB PILOT", "hunter22", 1);
}

INSTANTIATE_TEST_SUITE_P(FrontDoor, EveryLine,
                         ::testing::Values(harness::LineKind::kSocket, harness::LineKind::kTerminal,
                                           harness::LineKind::kPipes),
                         [](const ::testing::TestParamInfo<harness::LineKind>& line) {
                           // The returned word ends the test's full name, as in
                           // FrontDoor/EveryLine.NewPlayerRegistersAndPlays/Telnet, so it has to
                           // be unique and made of letters, digits or underscores.
                           switch (line.param) {
                             case harness::LineKind::kSocket: return "Telnet";
                             case harness::LineKind::kTerminal: return "Ssh";
                             default: return "Browser";
                           }
                         });

// A player made beforehand, as an earlier call leaves one.
void Register(const HostedGame& game, const std::string& name, const std::string& password) {
  ASSERT_TRUE(Accounts(game.Path()).Add(name, password).has_value());
}

TEST(FrontDoor, AWrongPasswordIsRefusedAfterADelayAndThreeEndTheCall) {
  HostedGame game;
  Register(game, "Ann Pilot", "right one");
  Connection c(game);
  for (int failure = 1; failure <= 3; ++failure) {
    ASSERT_TRUE(c.Answer("Your name: ", "ann pilot")) << c.Shown();
    ASSERT_TRUE(c.See("Password: ")) << c.Shown();
    // The clock is read before the password is sent, so the measured time covers the whole delay
    // and cannot come out too short.
    const auto sent = std::chrono::steady_clock::now();
    c.Type("wrong one");
    ASSERT_TRUE(c.See("Wrong password.")) << c.Shown();
    // Each failure waits longer before the answer comes.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2 * failure));
  }
  EXPECT_TRUE(c.See("Too many failed tries. Goodbye.")) << c.Shown();
  // A caller turned away after failed tries is an ordinary end of a call, with status 0.
  EXPECT_EQ(c.Exit(), 0);
  EXPECT_EQ(c.Shown().find("starting the game"), std::string::npos);
  EXPECT_EQ(c.Shown().find("wrong one"), std::string::npos);
}

TEST(FrontDoor, ANewPlayersMistakesAreToldAndTheNameIsNotTaken) {
  HostedGame game;
  // A player who plays at the machine or from a BBS: the name is not free.
  game.Data().UpdatePlayer(5, [](PlayerRecord& p) {
    p.Name = "Sam Local";
    p.NameLength = 9;
  });
  Connection c(game);
  ASSERT_TRUE(c.Answer("Your name: ", "sam local")) << c.Shown();
  ASSERT_TRUE(c.See("That name belongs to a player who plays another way.")) << c.Shown();
  ASSERT_TRUE(c.Answer("Your name: ", "Bob;Pilot")) << c.Shown();
  ASSERT_TRUE(c.See("A name is letters")) << c.Shown();
  ASSERT_TRUE(c.Answer("Your name: ", "Bob Pilot")) << c.Shown();
  ASSERT_TRUE(c.Answer("Make a new player (Y/[N])? ", "y")) << c.Shown();
  // This is the third failure of the call, after the name already taken and the name with a
  // semicolon. Mistakes in names and passwords share one count, so the call ends here.
  ASSERT_TRUE(c.Answer("Choose a password (6 to 64 characters): ", "short")) << c.Shown();
  ASSERT_TRUE(c.See("A password has 6 to 64 characters.")) << c.Shown();
  ASSERT_TRUE(c.See("Too many failed tries. Goodbye.")) << c.Shown();
  EXPECT_EQ(c.Exit(), 0);

  Connection again(game);
  ASSERT_TRUE(again.Answer("Your name: ", "Bob Pilot")) << again.Shown();
  ASSERT_TRUE(again.Answer("Make a new player (Y/[N])? ", "y")) << again.Shown();
  ASSERT_TRUE(again.Answer("Choose a password (6 to 64 characters): ", "long enough")) << again.Shown();
  // The repeat differs in its last letter only. This failure and the short password below make
  // two, so the call is still open when the password is asked for a third time.
  ASSERT_TRUE(again.Answer("Type it again: ", "long enougg")) << again.Shown();
  ASSERT_TRUE(again.See("The two passwords differ.")) << again.Shown();
  // The password is asked again, not the name.
  ASSERT_TRUE(again.Answer("Choose a password (6 to 64 characters): ", "tiny")) << again.Shown();
  ASSERT_TRUE(again.See("A password has 6 to 64 characters.")) << again.Shown();
  ASSERT_TRUE(again.Answer("Choose a password (6 to 64 characters): ", "")) << again.Shown();
  again.HangUp();
  EXPECT_TRUE(again.Exit().has_value());
  // Neither broken-off registration may leave an account, or the name would be lost to its owner.
  // Sam Local must not have gained one either.
  EXPECT_FALSE(Accounts(game.Path()).Find("Bob Pilot").has_value());
  EXPECT_FALSE(Accounts(game.Path()).Find("Sam Local").has_value());
}

TEST(FrontDoor, EachCallerGetsAFreeNodeUntilTheHouseIsFullAndAHangUpFreesOne) {
  HostedGame game;
  Register(game, "Ann Pilot", "secret a");
  Register(game, "Bob Pilot", "secret b");
  Register(game, "Cid Pilot", "secret c");
  // Ann's and Bob's connections stay open while the others call; that is what keeps both nodes
  // taken.
  Connection ann(game, {"/NODES=2"});
  LogInAndPlay(ann, "Ann Pilot", "secret a", 1);
  Connection bob(game, {"/NODES=2"});
  LogInAndPlay(bob, "Bob Pilot", "secret b", 2);
  EXPECT_NE(game.Read(NodeDropFileName(2)).find("Bob Pilot"), std::string::npos);

  Connection cid(game, {"/NODES=2"});
  // Cid has typed nothing yet: a full house is told without a log-in.
  EXPECT_TRUE(cid.See("All 2 nodes of the game are in use.")) << cid.Shown();
  EXPECT_TRUE(cid.See("Please call again later.")) << cid.Shown();
  EXPECT_EQ(cid.Exit(), 0);

  // Ann hangs up in the middle of the game: her node is the next caller's.
  ann.HangUp();
  // The exit has to be awaited, because the node's lock goes only when the last process holding it
  // has ended. A call made sooner could still find the house full.
  EXPECT_TRUE(ann.Exit().has_value());
  Connection again(game, {"/NODES=2"});
  // Node 1 is expected since the lowest free node is taken; Bob still holds node 2, which leaves
  // none free below.
  LogInAndPlay(again, "Cid Pilot", "secret c", 1);
  EXPECT_EQ(NodeLock::CountFree(game.Path(), 2), 0);
}

// Without the game's record locks two nodes would spoil each other's
// records: such a game has one node, whatever the command line says.
TEST(FrontDoor, AGameWithoutNetworkModeHasOneNode) {
  HostedGame game(false);
  Register(game, "Ann Pilot", "secret a");
  Connection ann(game, {"/NODES=4"});
  LogInAndPlay(ann, "Ann Pilot", "secret a", 1);
  Connection bob(game, {"/NODES=4"});
  // The command line allows four nodes, yet the second caller is refused, and with other words
  // than a full house of several nodes gets.
  EXPECT_TRUE(bob.See("The game's only node is in use.")) << bob.Shown();
  EXPECT_EQ(bob.Exit(), 0);
}

TEST(FrontDoor, NamesAreCleanedOrRefused) {
  // Runs of spaces shrink to one, and a letter after an apostrophe or hyphen becomes a capital
  // too. Digits are kept only beside letters. Control characters and bytes outside ASCII refuse
  // the whole name, and so does a length of 31, where 30 is still kept: nothing is cut out or cut
  // short.
  const struct {
    std::string typed;
    // No value means that the name is refused.
    std::optional<std::string> kept;
  } cases[] = {
      {"  JOHN   smith ", "John Smith"},
      {"o'neil-ray jr.", "O'Neil-Ray Jr."},
      {"R2 D2", "R2 D2"},
      {"", std::nullopt},
      {"1234", std::nullopt},
      {"Bob\tPilot", std::nullopt},
      {"Bob\x1b[2J", std::nullopt},
      {"Zo\xc3\xab", std::nullopt},
      {"Bob;rm", std::nullopt},
      {std::string(30, 'a'), "A" + std::string(29, 'a')},
      {std::string(31, 'a'), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanName(c.typed), c.kept) << c.typed;
}

TEST(FrontDoor, OptionsAreCheckedAndKept) {
  // The first row holds the defaults. Option names may be in either case, and the limits 99 and
  // 1440 are themselves allowed. The twenty-digit number does not fit an int and must be refused,
  // not wrapped round into range. The zeros in refused rows are never compared.
  const struct {
    std::vector<std::string> args;
    bool accepted;
    int nodes;
    int minutes;
    bool utf8;
  } cases[] = {
      {{}, true, 4, 60, false},
      {{"/nodes=12", "/MINUTES=90", "/u"}, true, 12, 90, true},
      {{"/NODES=99", "/MINUTES=1440"}, true, 99, 1440, false},
      {{"/NODES=0"}, false, 0, 0, false},
      {{"/NODES=100"}, false, 0, 0, false},
      {{"/MINUTES=1441"}, false, 0, 0, false},
      {{"/MINUTES=99999999999999999999"}, false, 0, 0, false},
      {{"/NODES="}, false, 0, 0, false},
      {{"/L"}, false, 0, 0, false},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto options = ParseFrontOptions(c.args, error);
    // This has to be an ASSERT: were a row that should be refused accepted, the checks below would
    // compare it with placeholder numbers.
    ASSERT_EQ(options.has_value(), c.accepted) << ::testing::PrintToString(c.args);
    if (!options) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(options->nodes, c.nodes);
    EXPECT_EQ(options->minutes, c.minutes);
    EXPECT_EQ(options->utf8, c.utf8);
  }
}

FileOptions FilesOf(const HostedGame& game) {
  FileOptions files;
  files.directory = game.Path();
  files.network = true;
  return files;
}

int ClaimShip(const HostedGame& game, const std::string& name) {
  GameData data = game.Data();
  return ClaimPlayerSlot(
      FilesOf(game), data, name, [](int) { return true; }, [](PlayerRecord&) {});
}

// A new account may take no ship: not a name a player of the game has (in
// any letter case), a BBS caller's name or an alias from the name file, nor
// a name the game keeps for itself.
TEST(FrontDoor, ANewAccountTakesNoShipAndNoNameTheGameKeeps) {
  HostedGame game;
  const FileOptions files = FilesOf(game);
  ASSERT_GT(ClaimShip(game, "Ann Pilot"), 0);
  ASSERT_GT(ClaimShip(game, "Star Rider"), 0);
  GameConfig config;
  ReadConfig(files, config);
  config.aliases = 1;
  WriteConfig(files, config);
  CreateNameFile(files);
  AddName(files, "Real Person", "Star Rider");
  const std::string kKept = "The game keeps that name for itself.";
  const std::string kTaken = "That name belongs to a player who plays another way.";
  const struct {
    const char* name;
    const std::string& refusal;
  } cases[] = {{"sysop", kKept},      {"The  Cabal", kKept},  {"PIRATES", kKept},     {"Nonesuch", kKept},
               {"ANN PILOT", kTaken}, {"star rider", kTaken}, {"real person", kTaken}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connection call(game);
    ASSERT_TRUE(call.Answer("Your name: ", c.name)) << call.Shown();
    ASSERT_TRUE(call.See(c.refusal)) << call.Shown();
    EXPECT_EQ(call.Shown().find("Make a new player"), std::string::npos) << call.Shown();
    call.HangUp();
    EXPECT_TRUE(call.Exit().has_value());
  }
  EXPECT_EQ(game.Read(kAccountsFile), "");
}

// An account is bound to the ship it made: "Ann" beside "Ann Pilot" gets a
// ship of her own, keeps it when the sysop renames it, and is refused, not
// handed another ship, once hers was deleted and her name went to someone
// else.
TEST(FrontDoor, AnAccountOwnsItsShip) {
  HostedGame game;
  const FileOptions files = FilesOf(game);
  const int pilot = ClaimShip(game, "Ann Pilot");
  ASSERT_GT(pilot, 0);
  {
    Connection c(game);
    ASSERT_TRUE(c.Answer("Your name: ", "ann")) << c.Shown();
    ASSERT_TRUE(c.Answer("No player is called Ann here. Make a new player (Y/[N])? ", "y")) << c.Shown();
    ASSERT_TRUE(c.Answer("Choose a password (6 to 64 characters): ", "annsecret")) << c.Shown();
    ASSERT_TRUE(c.Answer("Type it again: ", "annsecret")) << c.Shown();
    ASSERT_TRUE(c.See("I can't find your record, so I am assuming you are a new player.")) << c.Shown();
    ASSERT_TRUE(ReachMainPrompt(c)) << c.Shown();
    c.HangUp();
    EXPECT_TRUE(c.Exit().has_value());
  }
  GameData data = game.Data();
  const int ann = FindPlayerNamed(files, data, "Ann");
  ASSERT_GT(ann, 0);
  EXPECT_NE(ann, pilot);
  EXPECT_EQ(FindPlayerNamed(files, data, "Ann Pilot"), pilot);
  const auto account = Accounts(game.Path()).Find("Ann");
  ASSERT_TRUE(account);
  EXPECT_EQ(Accounts(game.Path()).BindingOf(*account), (Accounts::ShipBinding{ann, data.GetPlayer(ann).ShipStamp}));

  // Renamed by the sysop, and a BBS caller named Ann has a ship now: the
  // account still plays its own.
  ChangePlayerNamed(files, data, ann, "Ann Renamed", [](PlayerRecord& r) { return r.InUse(); });
  const int stranger = ClaimShip(game, "Ann");
  ASSERT_GT(stranger, 0);
  data.UpdatePlayer(ann, [](PlayerRecord& r) { r.Credits = 4321; });
  {
    Connection c(game);
    LogInAndPlay(c, "Ann", "annsecret", 1);
    EXPECT_NE(c.Shown().find("Welcome Ann Renamed!"), std::string::npos) << c.Shown();
    c.Type("I");
    EXPECT_TRUE(c.See("4321")) << c.Shown();
    c.HangUp();
    EXPECT_TRUE(c.Exit().has_value());
  }

  // Deleted; the name "Ann" is the stranger's ship: the account is refused.
  DeletePlayer(files, GameConfig{}, data, ann);
  {
    Connection c(game);
    ASSERT_TRUE(c.Answer("Your name: ", "Ann")) << c.Shown();
    ASSERT_TRUE(c.Answer("Password: ", "annsecret")) << c.Shown();
    ASSERT_TRUE(c.See("That name belongs to another player's ship.")) << c.Shown();
    EXPECT_TRUE(c.Exit().has_value());
    EXPECT_EQ(c.Shown().find("Main Command"), std::string::npos) << c.Shown();
  }
  EXPECT_EQ(game.Data().GetPlayer(stranger).OnLine, 0);
}

}  // namespace
}  // namespace starlane
