// The door layer in a real program (door_testprog) run by the harness: the
// local sysop on a pseudo-terminal, callers on a socket, pipes or a
// pseudo-terminal, hang-ups of every kind, the hand-over and the error log.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "gamedb/config.h"
#include "gamedb/testing.h"
#include "gamedb/text_file.h"
#include "testing/harness.h"

namespace starlane {
namespace {

using harness::LineKind;
using harness::Program;
using harness::SpawnOptions;
using harness::StripAnsi;

constexpr const char* kPrompt = "Command (L,P,N,T,W,S,H,E,Q)? ";

class HarnessTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteConfigFile(8, "5"); }

  void WriteConfigFile(int bbsType, const std::string& idle) {
    GameConfig config;
    config.bbsType = bbsType;
    config.idleTime = idle;
    WriteConfig(dir_.Options(), config);
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_.File(name)) << text; }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_.File(name)); }

  SpawnOptions Options(LineKind line, std::vector<std::string> args = {}) {
    SpawnOptions o;
    o.program = DOOR_TESTPROG;
    o.args = std::move(args);
    o.directory = dir_.path();
    o.line = line;
    o.env = {{"LANG", "C"}, {"LC_ALL", ""}, {"SHELL", dir_.File("shell.sh")}};
    return o;
  }

  // A DOOR32.SYS for a caller on standard I/O (or on descriptor `handle`).
  void WriteDoor32(int handle = -1) {
    Write("DOOR32.SYS", "2\r\n" + std::to_string(handle) +
                            "\r\n38400\r\nTest BBS\r\n7\r\nJoe Bloggs\r\nJoey\r\n100\r\n30\r\n1\r\n1\r\n");
  }

  // The sysop's shell: it leaves SHELL.RAN behind.
  void WriteShell() {
    Write("shell.sh", "#!/bin/sh\ntouch SHELL.RAN\necho SHELL RAN\n");
    std::filesystem::permissions(dir_.File("shell.sh"), std::filesystem::perms::owner_all);
  }

  testing::TempDir dir_;
};

TEST_F(HarnessTest, TheLocalSysopOnAPseudoTerminal) {
  Program p(Options(LineKind::kTerminal, {"/L"}));
  auto& screen = p.Line();
  ASSERT_TRUE(screen.WaitFor("Please input FIRST name? "));
  screen.Send("joe\r");
  ASSERT_TRUE(screen.WaitFor("Please input LAST name? "));
  screen.Send("bloggs\r");
  ASSERT_TRUE(screen.WaitFor("Welcome Joe Bloggs!"));
  ASSERT_TRUE(screen.WaitFor(kPrompt));
  // The status line on row 25, the scroll region above it.
  EXPECT_NE(screen.Output().find("\x1b[1;24r"), std::string::npos);
  EXPECT_NE(screen.Output().find("\x1b[25;1H"), std::string::npos);
  EXPECT_NE(StripAnsi(screen.Output()).find("Local    8   Joe Bloggs"), std::string::npos);
  EXPECT_NE(screen.Output().find("Starlane ][ 6.31"), std::string::npos);

  screen.Send("P\r");
  ASSERT_TRUE(screen.WaitFor("Password please: "));
  screen.Send("secret\r");
  ASSERT_TRUE(screen.WaitFor("Password of 6 characters"));
  EXPECT_EQ(screen.Output().find("secret"), std::string::npos);
  EXPECT_NE(screen.Output().find("******"), std::string::npos);

  screen.Send("M;12;Y\r");
  for (const char* echo : {"Echo [M]", "Echo [12]", "Echo [Y]"}) ASSERT_TRUE(screen.WaitFor(echo));

  screen.Send("L\r");
  ASSERT_TRUE(screen.WaitFor("[ENTER] to continue, [E] to end "));
  screen.Send("e\r");
  ASSERT_TRUE(screen.WaitFor("Listing done"));
  EXPECT_EQ(screen.Output().find("Listing line 30"), std::string::npos);

  screen.Send("Q\r");
  ASSERT_TRUE(screen.WaitFor("Returning to DOS..."));
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_TRUE(Exists("ONLINE.CLR"));
  EXPECT_FALSE(Exists("TOPTEN.TXT"));  // not written for a local session
}

TEST_F(HarnessTest, ATerminatingSignalRestoresTheTerminal) {
  Program p(Options(LineKind::kTerminal, {"/L"}));
  ASSERT_TRUE(p.Line().WaitFor("Please input FIRST name? "));
  termios raw{};
  ASSERT_EQ(tcgetattr(p.Line().Descriptor(), &raw), 0);
  EXPECT_EQ(raw.c_lflag & ICANON, 0u);
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(), 128 + SIGTERM);
  termios restored{};
  ASSERT_EQ(tcgetattr(p.Line().Descriptor(), &restored), 0);
  EXPECT_NE(restored.c_lflag & ICANON, 0u);
  EXPECT_NE(restored.c_lflag & ECHO, 0u);
  EXPECT_NE(p.Line().Output().find("\x1b[r"), std::string::npos);
}

TEST_F(HarnessTest, ACallerOnASocketWithTheSysopWatching) {
  WriteDoor32();
  WriteShell();
  auto o = Options(LineKind::kSocket, {"3"});
  o.console = true;
  o.env.emplace_back("STARLANE_SYSOP_SHELL", "1");
  Program p(o);
  auto& caller = p.Line();
  auto& console = p.Console();
  ASSERT_TRUE(caller.WaitFor("Welcome Joe Bloggs!"));
  ASSERT_TRUE(caller.WaitFor(kPrompt));
  ASSERT_TRUE(console.WaitFor("Node 3"));
  ASSERT_TRUE(console.WaitFor("Welcome Joe Bloggs!"));  // snooping

  // The caller's F2 is no sysop key, nor any text: the answer is empty.
  caller.Send("\x1bOQ\r");
  ASSERT_TRUE(caller.WaitFor("Echo []"));

  // The sysop's F2 on a console that is a pseudo-terminal, as a caller's
  // would be, gives no shell even with the shell key switched on.
  console.Send("\x1bOQ");
  ASSERT_TRUE(console.WaitFor("No shell: this console may be the caller's (it is no virtual console)."));
  // The other keys still work: F9 stops the snooping.
  console.Send("\x1b[20~");
  caller.Send("after\r");
  ASSERT_TRUE(caller.WaitFor("Echo [after]"));
  EXPECT_EQ(console.Unmatched().find("Echo [after]"), std::string::npos);
  EXPECT_FALSE(Exists("SHELL.RAN"));

  caller.Send("Q\r");
  ASSERT_TRUE(caller.WaitFor("Returning to Test BBS..."));
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_TRUE(Exists("TOPTEN.TXT"));
  EXPECT_TRUE(Exists("ONLINE.CLR"));
}

// CR, CR LF, CR NUL and LF alone are each one Enter, for a caller on a
// socket and for the sysop at the keyboard, also when the LF or NUL comes
// in a later packet than its CR.
TEST_F(HarnessTest, EveryLineEndIsOneEnter) {
  WriteDoor32();
  for (const LineKind kind : {LineKind::kSocket, LineKind::kTerminal}) {
    for (const std::string& end : {std::string("\r"), std::string("\r\n"), std::string("\r\0", 2), std::string("\n")}) {
      const bool local = kind == LineKind::kTerminal;
      Program p(Options(kind, local ? std::vector<std::string>{"/L"} : std::vector<std::string>{"3"}));
      auto& line = p.Line();
      if (local) {
        ASSERT_TRUE(line.WaitFor("Please input FIRST name? "));
        line.Send("joe" + end);
        ASSERT_TRUE(line.WaitFor("Please input LAST name? ")) << StripAnsi(line.Output());
        line.Send("bloggs" + end);
      }
      ASSERT_TRUE(line.WaitFor(kPrompt)) << StripAnsi(line.Output());
      line.Send("abc" + end + "def" + end);
      ASSERT_TRUE(line.WaitFor("Echo [abc]")) << StripAnsi(line.Output());
      ASSERT_TRUE(line.WaitFor("Echo [def]")) << StripAnsi(line.Output());
      ASSERT_TRUE(line.WaitFor(kPrompt));
      // The line end split: its CR in one packet, the rest in the next.
      line.Send("ghi\r");
      ASSERT_TRUE(line.WaitFor("Echo [ghi]"));
      ASSERT_TRUE(line.WaitFor(kPrompt));
      line.Send(end.substr(1) + "Q" + end);
      ASSERT_TRUE(line.WaitFor("Returning to")) << StripAnsi(line.Output());
      EXPECT_EQ(p.WaitExit(), 0);
      EXPECT_EQ(line.Output().find("Echo []"), std::string::npos) << "an Enter counted twice\n"
                                                                  << StripAnsi(line.Output());
    }
  }
}

// The caller's cursor, Home/End and function keys in the forms of VT, xterm,
// rxvt, SyncTERM and the Linux console, whole or split across packets, never
// reach the answer; the sysop's cursor keys neither.
TEST_F(HarnessTest, KeyEscapesNeverReachAnAnswer) {
  WriteDoor32();
  const std::string caller =
      "a\x1b[A\x1bOBb\x1b[1~\x1b[4~\x1b[H\x1bOF\x1b[K\x1b[15~\x1b[1;5C\x1b[[B\x1b[2$\x1bOt\x1b[?1;2Rc\r";
  const std::string sysop = "a\x1b[A\x1bOBb\x1b[1~\x1b[4~\x1b[H\x1bOF\x1b[1;5Cc\r";
  for (const LineKind kind : {LineKind::kSocket, LineKind::kTerminal}) {
    const bool local = kind == LineKind::kTerminal;
    Program p(Options(kind, local ? std::vector<std::string>{"/L"} : std::vector<std::string>{"3"}));
    auto& line = p.Line();
    if (local) {
      ASSERT_TRUE(line.WaitFor("Please input FIRST name? "));
      line.Send("joe\r");
      ASSERT_TRUE(line.WaitFor("Please input LAST name? "));
      line.Send("bloggs\r");
    }
    ASSERT_TRUE(line.WaitFor(kPrompt));
    line.Send(local ? sysop : caller);
    ASSERT_TRUE(line.WaitFor("Echo [abc]")) << StripAnsi(line.Output());
    ASSERT_TRUE(line.WaitFor(kPrompt));
    if (!local) {
      // A sequence in three packets: the ESC, its "[", its final byte.
      line.Send("x\x1b");
      ASSERT_TRUE(line.WaitFor("x"));
      line.Send("[");
      p.Pump(50);
      line.Send("Dy\x1b[2");
      p.Pump(50);
      line.Send("4~z\r");
      ASSERT_TRUE(line.WaitFor("Echo [xyz]")) << StripAnsi(line.Output());
      ASSERT_TRUE(line.WaitFor(kPrompt));
    }
    line.Send("Q\r");
    ASSERT_TRUE(line.WaitFor("Returning to"));
    EXPECT_EQ(p.WaitExit(), 0);
  }
}

// The local sysop's F2 runs the shell only with the setting switched on.
TEST_F(HarnessTest, TheLocalShellKeyIsOffUnlessSwitchedOn) {
  WriteShell();
  for (const bool switchedOn : {false, true}) {
    auto o = Options(LineKind::kTerminal, {"/L"});
    if (switchedOn) o.env.emplace_back("STARLANE_SYSOP_SHELL", "1");
    Program p(o);
    auto& screen = p.Line();
    ASSERT_TRUE(screen.WaitFor("Please input FIRST name? "));
    screen.Send("joe\r");
    ASSERT_TRUE(screen.WaitFor("Please input LAST name? "));
    screen.Send("bloggs\r");
    ASSERT_TRUE(screen.WaitFor(kPrompt));
    screen.Send("\x1bOQ");
    ASSERT_TRUE(
        screen.WaitFor(switchedOn ? "SHELL RAN" : "The shell key is off: set STARLANE_SYSOP_SHELL=1 to switch it on."))
        << StripAnsi(screen.Output());
    EXPECT_EQ(Exists("SHELL.RAN"), switchedOn);
    // Back from the shell the status line is drawn again, in raw mode.
    if (switchedOn) {
      ASSERT_TRUE(screen.WaitFor("Starlane ][ 6.31"));
    }
    screen.Send("Q\r");
    EXPECT_EQ(p.WaitExit(), 0);
    std::filesystem::remove(dir_.File("SHELL.RAN"));
  }
}

// Whatever the caller's line, the caller's bytes for F2 (xterm, VT220, the
// Linux console) never start a shell, though the sysop switched it on.
TEST_F(HarnessTest, NoCallerGetsAShell) {
  WriteDoor32();
  WriteShell();
  struct Case {
    const char* name;
    LineKind line;
    bool console;
  } cases[] = {
      {"socket", LineKind::kSocket, false},
      {"socket, a console beside it", LineKind::kSocket, true},
      {"pipes", LineKind::kPipes, false},
      {"pipes, a console beside it", LineKind::kPipes, true},
      {"the door's own pseudo-terminal", LineKind::kTerminal, false},
  };
  for (const Case& c : cases) {
    auto o = Options(c.line, {"3"});
    o.console = c.console;
    o.env.emplace_back("STARLANE_SYSOP_SHELL", "1");
    Program p(o);
    ASSERT_TRUE(p.Line().WaitFor(kPrompt)) << c.name;
    p.Line().Send("\x1bOQ\x1b[12~\x1b[[B\r");
    ASSERT_TRUE(p.Line().WaitFor("Echo [")) << c.name;
    p.Line().Send("Q\r");
    EXPECT_EQ(p.WaitExit(), 0) << c.name;
    EXPECT_FALSE(Exists("SHELL.RAN")) << c.name;
    EXPECT_EQ(p.Line().Output().find("SHELL RAN"), std::string::npos) << c.name;
  }
}

TEST_F(HarnessTest, ACallerOnTheDoorsOwnTerminalGetsEveryLineOnce) {
  // A BBS that runs the door in a pseudo-terminal: the line is also the
  // controlling terminal, so there is no separate console to echo to.
  WriteDoor32();
  Program p(Options(LineKind::kTerminal, {"3"}));
  auto& caller = p.Line();
  ASSERT_TRUE(caller.WaitFor(kPrompt));
  caller.Send("xyz\r");
  ASSERT_TRUE(caller.WaitFor("Echo [xyz]")) << StripAnsi(caller.Output());
  ASSERT_TRUE(caller.WaitFor(kPrompt));
  const std::string screen = StripAnsi(caller.Output());
  auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Welcome Joe Bloggs!"), 1u) << screen;
  EXPECT_EQ(count("Echo [xyz]"), 1u) << screen;
  EXPECT_EQ(screen.find("Node 3"), std::string::npos) << "a status line was drawn on the caller's screen";
  caller.Send("Q\r");
  EXPECT_EQ(p.WaitExit(), 0);
}

TEST_F(HarnessTest, TheCallersLineIsLeftAsFoundOnEveryWayOut) {
  // A shell stands in for the BBS: it notes its terminal's settings and the
  // file status flags of standard input/output (one open file) before and
  // after the door, and survives the signal that ends the door.
  const std::string script =
      "trap : TERM\n"
      "state() { stty -g >&3; grep '^flags' /proc/self/fdinfo/0 /proc/self/fdinfo/4 4>&1 >&3; }\n"
      "state 3>before.txt\n"
      "\"$0\" 3\n"
      "state 3>after.txt\n"
      "echo done\n";
  struct Case {
    const char* name;
    const char* keys;  // nothing: a terminating signal instead
  } cases[] = {{"quit", "Q\r"}, {"untrapped error", "E\r"}, {"SIGTERM", nullptr}};
  WriteDoor32();
  for (const Case& c : cases) {
    std::filesystem::remove(dir_.File("after.txt"));
    auto o = Options(LineKind::kTerminal, {"-c", script, DOOR_TESTPROG});
    o.program = "/bin/sh";
    Program p(o);
    ASSERT_TRUE(p.Line().WaitFor(kPrompt)) << c.name;
    if (c.keys != nullptr) {
      p.Line().Send(c.keys);
    } else {
      ::kill(-p.Pid(), SIGTERM);  // the shell is the group's leader; the door is in it
    }
    ASSERT_TRUE(p.Line().WaitFor("done")) << c.name << StripAnsi(p.Line().Output());
    const auto before = ReadTextLines(dir_.File("before.txt"));
    const auto after = ReadTextLines(dir_.File("after.txt"));
    ASSERT_TRUE(before && after) << c.name;
    EXPECT_EQ(before->size(), 3u) << c.name;
    EXPECT_EQ(*after, *before) << c.name;
  }
}

TEST_F(HarnessTest, AnInheritedSocketIsTheCallersLine) {
  WriteDoor32(5);
  auto o = Options(LineKind::kSocket);
  o.lineDescriptor = 5;
  Program p(o);
  ASSERT_TRUE(p.Line().WaitFor(kPrompt));
  p.Line().Send("xyz\r");
  ASSERT_TRUE(p.Line().WaitFor("Echo [xyz]"));
  p.Line().Send("Q\r");
  EXPECT_EQ(p.WaitExit(), 0);
}

TEST_F(HarnessTest, EveryKindOfHangUpEndsThroughTheExitPath) {
  struct Case {
    const char* name;
    LineKind line;
    bool doorSys;
  } cases[] = {
      {"closed socket", LineKind::kSocket, false},
      {"end of file on a pipe", LineKind::kPipes, true},
      {"pseudo-terminal hang-up (SIGHUP, EIO)", LineKind::kTerminal, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir_.File("ONLINE.CLR"));
    if (c.doorSys) {
      WriteConfigFile(9, "5");
      std::string lines = "COM0:STDIO\r\n38400\r\n8\r\n2\r\n";
      for (int i = 5; i <= 52; ++i) {
        lines += i == 10 ? "Joe Bloggs" : i == 19 ? "30" : i == 26 ? "7" : "x";
        lines += "\r\n";
      }
      Write("DOOR.SYS", lines);
    } else {
      WriteConfigFile(8, "5");
      WriteDoor32();
    }
    Program p(Options(c.line));
    ASSERT_TRUE(p.Line().WaitFor(kPrompt)) << c.name;
    p.Line().Close();
    EXPECT_EQ(p.WaitExit(), 0) << c.name;
    EXPECT_TRUE(Exists("ONLINE.CLR")) << c.name;  // the player's on-line mark was cleared
  }
}

TEST_F(HarnessTest, TheKeyboardTimeOutLogsTheCallerOff) {
  WriteConfigFile(8, "0.02");  // a little over a second
  WriteDoor32();
  Program p(Options(LineKind::kSocket));
  ASSERT_TRUE(p.Line().WaitFor("KeyBoard timeout.. Logging you off!"));
  EXPECT_EQ(p.WaitExit(), 0);
}

TEST_F(HarnessTest, TheHandOverStartsTheProgramAgainWithTheSameLine) {
  WriteDoor32();
  Program p(Options(LineKind::kSocket, {"2"}));
  ASSERT_TRUE(p.Line().WaitFor(kPrompt));
  p.Line().Send("H\r");
  ASSERT_TRUE(p.Line().WaitFor("Handing over..."));
  ASSERT_TRUE(p.Line().WaitFor("Welcome Joe Bloggs!"));
  ASSERT_TRUE(p.Line().WaitFor(kPrompt));
  p.Line().Send("Q\r");
  EXPECT_EQ(p.WaitExit(), 0);
}

TEST_F(HarnessTest, AnUntrappedErrorIsLoggedAndEndsTheProgram) {
  WriteDoor32();
  Program p(Options(LineKind::kSocket));
  ASSERT_TRUE(p.Line().WaitFor(kPrompt));
  p.Line().Send("E\r");
  EXPECT_EQ(p.WaitExit(), 1);
  const auto log = ReadTextLines(dir_.File("ERRORS.DOR"));
  ASSERT_TRUE(log);
  EXPECT_EQ(*log, std::vector<std::string>{"Untrapped SL2(SUB1) Error>  62 Line>  1001  damaged"});
  EXPECT_EQ(p.Line().Output().find("Untrapped"), std::string::npos);
  EXPECT_NE(p.Errors().Output().find("Untrapped SL2(SUB1) Error>  62 Line>  1001"), std::string::npos);
}

// A BBS that runs the door on a pseudo-terminal or on pipes shows the caller
// what the door writes: a failed start is told there, once, and logged.
TEST_F(HarnessTest, AMissingDropFileIsShownToTheCallerAndLogged) {
  const std::string message = "\"DORINFO4.DEF\" not found!";
  for (LineKind line : {LineKind::kTerminal, LineKind::kPipes}) {
    std::filesystem::remove(dir_.File("ERRORS.DOR"));
    WriteConfigFile(3, "5");
    Program p(Options(line, {"4"}));
    EXPECT_EQ(p.WaitExit(), 1);
    const std::string shown = p.Line().Output();
    const auto at = shown.find(message);
    EXPECT_NE(at, std::string::npos) << shown;
    EXPECT_EQ(shown.find(message, at + 1), std::string::npos) << "shown twice: " << shown;
    if (line == LineKind::kPipes) {
      EXPECT_NE(p.Errors().Output().find(message), std::string::npos);
    }
    const auto log = ReadTextLines(dir_.File("ERRORS.DOR"));
    ASSERT_TRUE(log);
    EXPECT_EQ(*log, std::vector<std::string>{"Untrapped SL2(SUB1) Error>  53 Line>  2710  " + message});
  }
}

// A game directory the door cannot write ends the start with the reason,
// where the caller sees it. Run as another user: the test's directory is
// its own.
TEST_F(HarnessTest, AGameDirectoryTheDoorCannotWriteIsReported) {
  WriteDoor32();
  auto o = Options(LineKind::kPipes, {"1"});
  if (::geteuid() == 0) {
    if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is needed to run as another user";
    o.program = "/usr/bin/setpriv";
    o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", DOOR_TESTPROG, "1"};
  } else {
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  Program p(o);
  EXPECT_EQ(p.WaitExit(), 1);
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
  const std::string message = "The game directory " + dir_.path() + " cannot be written by this program's user";
  EXPECT_NE(p.Line().Output().find(message), std::string::npos) << p.Line().Output();
  EXPECT_NE(p.Errors().Output().find(message), std::string::npos) << p.Errors().Output();
  EXPECT_NE(p.Line().Output().find("(ERRORS.DOR cannot be written: "), std::string::npos) << p.Line().Output();
  EXPECT_EQ(p.Line().Output().find("Welcome"), std::string::npos);
}

// Without SL2.DAT (a door started outside its game directory) the defaults
// look for DORINFO1.DEF: the caller is told of both.
TEST_F(HarnessTest, AMissingConfigurationIsNamedWithTheFailureItLeadsTo) {
  std::filesystem::remove(dir_.File("SL2.DAT"));
  Program p(Options(LineKind::kPipes));
  EXPECT_EQ(p.WaitExit(), 1);
  EXPECT_NE(p.Line().Output().find("SL2.DAT file missing. Using SL2 default info.\n\"DORINFO1.DEF\" not found!"),
            std::string::npos)
      << p.Line().Output();
}

}  // namespace
}  // namespace starlane
