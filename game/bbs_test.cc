// SL2 under a BBS: the drop file of each node, the caller's line the drop
// file names, and the starts that cannot go on.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "gamedb/text.h"
#include "gamedb/text_file.h"
#include "testing/play_testing.h"

namespace starlane::testing {
namespace {

using harness::LineKind;

std::string LogOf(const GameDirectory& game) { return game.ReadFile("ERRORS.DOR"); }

// DOOR.SYS says "COM1:" for a door the BBS runs on its pseudo-terminal. With
// no such serial line the door ends, saying why, where the caller sees it;
// with "/F" the same drop file is a caller on standard I/O.
TEST(Bbs, ASerialPortThatIsNotThereEndsTheDoor) {
  GameDirectory game;
  game.ChangeConfig([](GameConfig& c) { c.bbsType = 9; });
  game.AddPlayer(2, "John Smith", game.Today() - 1);
  game.WriteDoorSys("COM1:", "John Smith");
  const std::string device = game.Path() + "/ttyNONE";

  VisitOptions o = Caller();
  o.line = LineKind::kTerminal;
  o.args = {"1"};
  o.env = {{"STARLANE_COM1", device}};
  Visit v(game, o);
  ASSERT_TRUE(v.See("The serial port COM1 (" + device + ") cannot be opened: No such file or directory.")) << v.Shown();
  EXPECT_TRUE(v.See("A door run on standard input/output needs /F, or COM0:STDIO in DOOR.SYS.")) << v.Shown();
  EXPECT_EQ(v.Exit(), 1);
  EXPECT_EQ(v.Shown().find("Welcome"), std::string::npos) << v.Shown();
  EXPECT_TRUE(LogOf(game).starts_with("Untrapped SL2(SUB1) Error>  53 Line>  64001  The serial port COM1 ("))
      << LogOf(game);
  EXPECT_EQ(game.Player(2).OnLine, 0);

  o.args = {"1", "/F"};
  Visit withF(game, o);
  ASSERT_TRUE(withF.See("Welcome John Smith!")) << withF.Shown();
  ASSERT_TRUE(withF.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << withF.Shown();
  ASSERT_TRUE(withF.Answer(kMainPrompt, "Q")) << withF.Shown();
  ASSERT_TRUE(withF.Answer("Are you sure ([Y]/N)? ", "")) << withF.Shown();
  EXPECT_EQ(withF.Exit(), 0);
}

// One drop file per node: by the node number in SL2.DAT's item 6 (node 10 is
// not node 1) or named on the command line. Each node greets its own caller.
TEST(Bbs, EachNodeReadsItsOwnDropFile) {
  GalaxyOptions options;
  options.network = true;
  GameDirectory game(options);
  game.ChangeConfig([](GameConfig& c) { c.bbsInfoFile = "drop/node%N"; });
  struct Node {
    std::vector<std::string> args;
    std::string dropFile;
    std::string name;
  } nodes[] = {
      {{"1"}, "drop/node1/DOOR32.SYS", "Ann Able"},
      {{"10"}, "drop/node10/door32.sys", "Bob Baker"},
      {{"3", "/D" + game.Path() + "/elsewhere/three/DOOR32.SYS"}, "elsewhere/three/DOOR32.SYS", "Cid Cole"},
  };
  std::vector<std::unique_ptr<Visit>> visits;
  int record = 2;
  for (const Node& n : nodes) {
    game.AddPlayer(record++, n.name, game.Today() - 1);
    game.WriteDoor32(n.name, false, false, n.dropFile);
    VisitOptions o = Caller();
    o.args = n.args;
    visits.push_back(std::make_unique<Visit>(game, o));
  }
  for (std::size_t i = 0; i < visits.size(); ++i) {
    Visit& v = *visits[i];
    ASSERT_TRUE(v.See("Welcome " + nodes[i].name + "!")) << v.Shown();
    ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v.Shown();
    ASSERT_TRUE(v.See(kMainPrompt)) << v.Shown();
  }
  for (int r = 2; r <= 4; ++r) EXPECT_EQ(game.Player(r).OnLine, -1) << r;
  for (auto& v : visits) {
    v->Type("Q");
    ASSERT_TRUE(v->Answer("Are you sure ([Y]/N)? ", "")) << v->Shown();
    EXPECT_EQ(v->Exit(), 0);
  }
}

// A caller with no usable name is turned away before any record is touched:
// an empty name would mark the record free for the next new player.
TEST(Bbs, ACallerWithoutANameIsRefused) {
  GameDirectory game;
  game.WriteDoor32(std::string("\x01\x02 ", 3), false, false);
  Visit v(game, Caller());
  ASSERT_TRUE(v.See("The drop file gives the caller no name: the first and the last name are both empty."))
      << v.Shown();
  EXPECT_EQ(v.Exit(), 1);
  EXPECT_EQ(v.Shown().find("Welcome"), std::string::npos) << v.Shown();
  EXPECT_NE(LogOf(game).find("Error>  62 Line>  2710  The drop file gives the caller no name"), std::string::npos)
      << LogOf(game);
  for (int r = 2; r <= 11; ++r) EXPECT_EQ(game.Player(r).NameLength, 0) << r;
}

// Served straight from a socket, the door speaks telnet: it announces that it
// echoes and suppresses go-ahead, and a stray sub-negotiation start does not
// swallow the answer after it. On a pseudo-terminal or pipes, where the BBS
// has removed telnet, nothing of it is sent.
TEST(Bbs, TelnetOnASocketOnly) {
  GameDirectory game;
  game.AddPlayer(2, "John Smith", game.Today() - 1);
  game.WriteDoor32("John Smith", false, false);
  const std::string announcement = "\xff\xfb\x01\xff\xfb\x03";  // WILL ECHO, WILL SGA

  Visit socket(game, Caller());
  ASSERT_TRUE(socket.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << socket.Shown();
  ASSERT_TRUE(socket.See(kMainPrompt)) << socket.Shown();
  EXPECT_TRUE(socket.Raw().starts_with(announcement));
  socket.Type("\xff\xfaQ");
  ASSERT_TRUE(socket.Answer("Are you sure ([Y]/N)? ", "")) << socket.Shown();
  EXPECT_EQ(socket.Exit(), 0);

  for (LineKind line : {LineKind::kTerminal, LineKind::kPipes}) {
    VisitOptions o = Caller();
    o.line = line;
    Visit v(game, o);
    ASSERT_TRUE(v.See(kMainPrompt)) << v.Shown();
    EXPECT_EQ(v.Raw().find("\xff\xfb"), std::string::npos);
    v.Type("Q");
    ASSERT_TRUE(v.Answer("Are you sure ([Y]/N)? ", "")) << v.Shown();
    EXPECT_EQ(v.Exit(), 0);
  }
}

// What /proc says descriptor `fd` of process `pid` is ("pipe:[123]", a
// path), or empty when it is not open.
std::string DescriptorTarget(pid_t pid, int fd) {
  std::error_code ec;
  const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec);
  return ec ? std::string() : target.string();
}

std::set<std::string> OpenTargets(pid_t pid) {
  std::set<std::string> targets;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code ec;
    targets.insert(std::filesystem::read_symlink(entry.path(), ec).string());
  }
  return targets;
}

// A descriptor left open across the exec (as a BBS that runs every node's
// line from one process leaves them), at `at` or above.
int InheritedPipe(int at, int& other) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  const int fd = ::fcntl(ends[0], F_DUPFD, at);
  ::close(ends[0]);
  other = ends[1];
  ::fcntl(other, F_SETFD, FD_CLOEXEC);
  return fd;
}

// SL2 closes every descriptor it inherited but the caller's line that its
// drop file names and the ones "/H" tells it to keep (a front door's node
// lock): another caller's line left open by the BBS is not the door's to hold.
TEST(Bbs, TheGameClosesTheDescriptorsItDidNotExpect) {
  GameDirectory game;
  constexpr int kLine = 40;
  struct Case {
    int type;
    std::string dropFile;
  } cases[] = {
      {8, "2\r\n" + std::to_string(kLine) +
              "\r\n38400\r\nTest Board\r\n7\r\nJohn Smith\r\nJohn Smith\r\n100\r\n60\r\n0\r\n1\r\n"},
      {9, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    game.AddPlayer(2, "John Smith", game.Today() - 1);
    game.ChangeConfig([&](GameConfig& config) { config.bbsType = c.type; });
    if (c.type == 8) {
      game.WriteFile("DOOR32.SYS", c.dropFile);
    } else {
      game.WriteDoorSys("COM0:SOCKET" + std::to_string(kLine), "John Smith");
    }
    int writeEnd1 = -1, writeEnd2 = -1;
    const int stray = InheritedPipe(50, writeEnd1);
    const int kept = InheritedPipe(60, writeEnd2);
    const std::string strayTarget = DescriptorTarget(::getpid(), stray);
    const std::string keptTarget = DescriptorTarget(::getpid(), kept);

    VisitOptions o = Caller();
    o.lineDescriptor = kLine;
    o.args = {"1", "/H" + std::to_string(kept)};
    Visit v(game, o);
    ::close(stray);
    ::close(kept);
    ASSERT_TRUE(v.See("Tickets cost 10 Credits. ([Y]/N)? ")) << v.Shown();
    const std::set<std::string> open = OpenTargets(v.Pid());
    EXPECT_EQ(open.count(strayTarget), 0u) << strayTarget;
    EXPECT_EQ(DescriptorTarget(v.Pid(), kept), keptTarget);
    EXPECT_TRUE(DescriptorTarget(v.Pid(), kLine).starts_with("socket:")) << DescriptorTarget(v.Pid(), kLine);
    v.Type("N");
    ASSERT_TRUE(v.Answer(kMainPrompt, "Q")) << v.Shown();
    ASSERT_TRUE(v.Answer("Are you sure ([Y]/N)? ", "")) << v.Shown();
    EXPECT_EQ(v.Exit(), 0);
    ::close(writeEnd1);
    ::close(writeEnd2);
  }
}

// A socket that a BBS hands over in DOOR32.SYS carries the BBS's telnet
// session, negotiated before the door started. The door sends nothing of
// telnet there (the relay would show it as text), not even an answer to a
// request the BBS passes on, and still removes the commands that arrive.
TEST(Bbs, NoTelnetNegotiationOnTheBbsSocket) {
  GameDirectory game;
  game.AddPlayer(2, "John Smith", game.Today() - 1);
  constexpr int kHandle = 7;
  game.WriteDoor32("John Smith", false, false, "DOOR32.SYS", kHandle);
  VisitOptions o = Caller();
  o.lineDescriptor = kHandle;
  Visit v(game, o);
  // A window size and a terminal-type request, as a relay passes them on.
  v.Press(std::string("\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0\xff\xfd\x18", 12));
  ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "\xff\xfb\x01N")) << v.Shown();
  ASSERT_TRUE(v.See(kMainPrompt)) << v.Shown();
  EXPECT_EQ(game.Player(2).Credits, 200) << "the answer N came through the commands around it";
  v.Type("Q");
  ASSERT_TRUE(v.Answer("Are you sure ([Y]/N)? ", "")) << v.Shown();
  EXPECT_EQ(v.Exit(), 0);
  EXPECT_EQ(v.Raw().find('\xff'), std::string::npos) << "a telnet command went to the BBS's session";
  EXPECT_NE(v.Raw().find("Starlane Version 2  Release 6.30\xe1"), std::string::npos) << "bytes sent as they are";
}

// The README's recipe for a BBS that relays each caller's socket to its
// native doors: "SL2 %# /D%N" in the game directory, DOOR32.SYS (comm type 2
// and the socket's handle) in each node's directory, several nodes at once
// on a network-mode game. Each node greets its own caller on its own socket
// with no telnet of its own, and a caller who hangs up ends only that node.
TEST(Bbs, TheRecipeForABbsThatRelaysTheSocket) {
  GalaxyOptions options;
  options.network = true;
  GameDirectory game(options);
  const std::string names[] = {"Ann Able", "Bob Baker"};
  std::vector<std::unique_ptr<Visit>> visits;
  for (int node = 1; node <= 2; ++node) {
    const std::string& name = names[node - 1];
    game.AddPlayer(node + 1, name, game.Today() - 1);
    const int handle = 4 + node;
    game.WriteDoor32(name, false, false, "node" + std::to_string(node) + "/DOOR32.SYS", handle);
    VisitOptions o = Caller();
    o.args = {std::to_string(node), "/D" + game.Path() + "/node" + std::to_string(node)};
    o.lineDescriptor = handle;
    visits.push_back(std::make_unique<Visit>(game, o));
  }
  for (int node = 1; node <= 2; ++node) {
    Visit& v = *visits[node - 1];
    ASSERT_TRUE(v.See("Welcome " + names[node - 1] + "!")) << v.Shown();
    ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v.Shown();
    ASSERT_TRUE(v.See(kMainPrompt)) << v.Shown();
    EXPECT_EQ(game.Player(node + 1).OnLine, -1) << names[node - 1];
  }
  visits[0]->HangUp();
  EXPECT_TRUE(visits[0]->Exit().has_value());
  EXPECT_EQ(game.Player(2).OnLine, 0) << "the hang-up saved the player off line";
  EXPECT_EQ(game.Player(3).OnLine, -1) << "the other node plays on";
  visits[1]->Type("Q");
  ASSERT_TRUE(visits[1]->Answer("Are you sure ([Y]/N)? ", "")) << visits[1]->Shown();
  EXPECT_EQ(visits[1]->Exit(), 0);
  for (auto& v : visits) EXPECT_EQ(v->Raw().find('\xff'), std::string::npos) << v->Shown();
}

}  // namespace
}  // namespace starlane::testing
