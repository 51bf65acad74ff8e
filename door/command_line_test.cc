// The command line, the session time, and the TIMEOFF and POINTS files.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "door/door.h"
#include "door/telnet.h"
#include "gamedb/testing.h"
#include "gamedb/text_file.h"
#include "testing/door_fakes.h"

namespace starlane {
namespace {

using testing::FakeSession;

TEST(CommandLineTest, OptionsNodeAndFileNames) {
  struct Case {
    const char* tail;
    std::string node;
    int nodeRecord;
    std::string dorinfo;
    std::string timeoff;
    std::string points;
    int localOption;
    int useFossil;
    int opusMinutes;
    std::string pcbInfoFile;
    int graphicsOption;
    int utf8;
    std::string dropFilePath = "";
  } cases[] = {
      {"", "1", 2, "DORINFO1.DEF", "TIMEOFF0.DOR", "POINTS0.DOR", 0, 0, 0, "", 0, 0},
      {"2", "2", 3, "DORINFO2.DEF", "TIMEOFF2.DOR", "POINTS2.DOR", 0, 0, 0, "", 0, 0},
      {"  0 /f", "0", 11, "DORINFO0.DEF", "TIMEOFF0.DOR", "POINTS0.DOR", 0, -1, 0, "", 0, 0},
      {"/L", "LCL", 2, "DORINFO1.DEF", "TIMEOFF0.DOR", "POINTS0.DOR", -1, 0, 0, "", 0, 0},
      {"3 /T45 /G", "3", 4, "DORINFO3.DEF", "TIMEOFF3.DOR", "POINTS3.DOR", 0, 0, 45, "", 8, 0},
      {"1 /P:/bbs/PcbInfo", "1", 2, "DORINFO1.DEF", "TIMEOFF1.DOR", "POINTS1.DOR", 0, 0, 0, "/bbs/PcbInfo", 0, 0},
      {"/G", "/", 2, "DORINFO/.DEF", "TIMEOFF/.DOR", "POINTS/.DOR", 0, 0, 0, "", 1, 0},
      {"A /U", "A", 2, "DORINFOA.DEF", "TIMEOFFA.DOR", "POINTSA.DOR", 0, 0, 0, "", 0, -1},
      // The whole node number names the node's files.
      {"10 /F", "10", 11, "DORINFO10.DEF", "TIMEOFF10.DOR", "POINTS10.DOR", 0, -1, 0, "", 0, 0},
      {"123/G", "123", 124, "DORINFO123.DEF", "TIMEOFF123.DOR", "POINTS123.DOR", 0, 0, 0, "", 4, 0},
      {"0099999999", "0099999999", 32767, "DORINFO0099999999.DEF", "TIMEOFF0099999999.DOR",
       "POINTS0099999999.DOR", 0, 0, 0, "", 0, 0},
      // The drop file's path is taken out before the options are looked for:
      // its "/N", "/G" and "/U" are no options.
      {"2 /D/bbs/Node2/GUN/door32.sys /F", "2", 3, "DORINFO2.DEF", "TIMEOFF2.DOR", "POINTS2.DOR", 0, -1, 0, "", 0, 0,
       "/bbs/Node2/GUN/door32.sys"},
      {"/d: drop/NODE12 12", "12", 13, "DORINFO12.DEF", "TIMEOFF12.DOR", "POINTS12.DOR", 0, 0, 0, "", 0, 0,
       "drop/NODE12"},
      {"4 /D=node4/DORINFO1.DEF /G", "4", 5, "DORINFO4.DEF", "TIMEOFF4.DOR", "POINTS4.DOR", 0, 0, 0, "", 4, 0,
       "node4/DORINFO1.DEF"},
      {"5 /P:/pcb/X/D", "5", 6, "DORINFO5.DEF", "TIMEOFF5.DOR", "POINTS5.DOR", 0, 0, 0, "/pcb/X/D", 0, 0, ""},
      // So is the information file's path, the rest of the tail: its "/L",
      // "/U", "/G", "/T" and "/F" are no options either; those before it are.
      {"6 /G /P:/usr/local/games/tmp/Fpcb", "6", 7, "DORINFO6.DEF", "TIMEOFF6.DOR", "POINTS6.DOR", 0, 0, 0,
       "/usr/local/games/tmp/Fpcb", 3, 0, ""},
  };
  for (const Case& c : cases) {
    FakeSession f;
    f.session.directExit = 0;
    ParseCommandTail(f.session, c.tail);
    const DoorSession& s = f.session;
    EXPECT_EQ(s.node, c.node) << c.tail;
    EXPECT_EQ(s.nodeRecord, c.nodeRecord) << c.tail;
    if (c.localOption == 0) {
      EXPECT_EQ(s.dorinfoFile, c.dorinfo) << c.tail;
      EXPECT_EQ(s.timeoffFile, c.timeoff) << c.tail;
      EXPECT_EQ(s.pointsFile, c.points) << c.tail;
    }
    EXPECT_EQ(s.localOption, c.localOption) << c.tail;
    EXPECT_EQ(s.directExit, c.localOption == -1 ? 1 : 0) << c.tail;
    EXPECT_EQ(s.useFossil, c.useFossil) << c.tail;
    EXPECT_EQ(s.opusMinutes, c.opusMinutes) << c.tail;
    EXPECT_EQ(s.pcbInfoFile, c.pcbInfoFile) << c.tail;
    EXPECT_EQ(s.graphicsOption, c.graphicsOption) << c.tail;
    EXPECT_EQ(s.utf8Caller, c.utf8) << c.tail;
    EXPECT_EQ(s.dropFilePath, c.dropFilePath) << c.tail;
    EXPECT_EQ(s.noGraphicsOption, 0) << c.tail;
  }
}

TEST(CommandLineTest, TunesGoAsABellWithBOrForAUtf8Terminal) {
  const struct {
    const char* tail;
    int bell;
  } cases[] = {{"3 /B", -1}, {"3 /U", -1}, {"3 /G", 0}, {"3 /D/bbs/node3 /F", 0}, {"3 /P:/bbs/pcb", 0}};
  for (const auto& c : cases) {
    FakeSession f;
    ParseCommandTail(f.session, c.tail);
    EXPECT_EQ(f.session.bellForMusic, c.bell) << c.tail;
  }
}

// Handed the game's command line, the editor talks to the caller on the same
// connection ("/F"); the game's Opus minutes are no concern of it.
TEST(CommandLineTest, TheEditorKnowsLPAndF) {
  FakeSession f(DoorProgram::kEditor);
  ParseCommandTail(f.session, "1 /F /T30");
  EXPECT_EQ(f.session.useFossil, -1);
  EXPECT_EQ(f.session.opusMinutes, 0);
}

TEST(CommandLineTest, TheInformationFileNamesTheNodesOwnDropFile) {
  FakeSession f;
  ParseCommandTail(f.session, "12 /F");
  GameConfig config;
  config.bbsInfoFile = "/bbs/node%N/drop%n/DOOR32.SYS";
  ApplyConfig(f.session, config);
  EXPECT_EQ(f.session.bbsInfoFile, "/bbs/node12/drop12/DOOR32.SYS");
}

TEST(CommandLineTest, ArgumentsAreJoinedIntoTheTail) {
  FakeSession f;
  ParseCommandLine(f.session, {"4", "/F"});
  EXPECT_EQ(f.session.node, "4");
  EXPECT_EQ(f.session.useFossil, -1);
}

struct TimeCase {
  const char* name;
  DoorProgram program;
  int bbsType;
  bool local;
  bool timeoff;
  double timeAllowed;
  int sessionMinutes;
  double deadlineFromNow;
  int directExit;
};

TEST(SessionTimeTest, TheDeadlineFromEachSource) {
  const TimeCase cases[] = {
      {"local: the longest session", DoorProgram::kGame, 0, true, true, 99999, 30, 1800, 1},
      {"drop file within the longest", DoorProgram::kGame, 3, false, false, 600, 30, 600, 1},
      {"drop file cut to the longest", DoorProgram::kGame, 3, false, false, 7200, 30, 1800, 1},
      {"the editor is not cut", DoorProgram::kEditor, 3, false, false, 7200, 30, 7200, 1},
      {"RBBS without TIMEOFF", DoorProgram::kGame, 0, false, false, 600, 30, 600, 1},
      {"RBBS with TIMEOFF, cut to the drop file", DoorProgram::kGame, 0, false, true, 600, 30, 600, 0},
      {"RBBS with TIMEOFF", DoorProgram::kGame, 0, false, true, 7200, 30, 5400, 0},
  };
  for (const TimeCase& c : cases) {
    testing::TempDir dir;
    FakeSession f(c.program, 0);
    f.clock.SetSeconds(43200);
    f.session.gameDirectory = dir.path();
    f.session.directExit = 0;
    f.session.bbsType = c.bbsType;
    f.session.timeAllowed = c.timeAllowed;
    f.session.sessionMinutes = c.sessionMinutes;
    if (c.local) ParseCommandTail(f.session, "/L");
    if (c.timeoff) {
      // A deadline of 13:30 for the RBBS cases.
      std::ofstream(dir.File("TIMEOFF0.DOR")) << "48600,0,1234.5,0,0,1,/bbs/monitor,Y\r\n";
    }
    SetupSessionTime(f.session);
    EXPECT_EQ(f.session.clock.sessionDeadline, 43200 + c.deadlineFromNow) << c.name;
    EXPECT_EQ(f.session.directExit, c.directExit) << c.name;
    EXPECT_FALSE(f.session.clock.midnightPending) << c.name;
  }
}

TEST(SessionTimeTest, TheTimeoffFileGivesPointsColourMonitorAndSound) {
  testing::TempDir dir;
  std::filesystem::copy_file(std::string(DOOR_TESTDATA) + "/timeoff.dor", dir.File("TIMEOFF2.DOR"));
  FakeSession f;
  f.session.gameDirectory = dir.path();
  f.session.directExit = 0;
  f.session.bbsType = 0;
  f.session.timeAllowed = 86400;
  f.session.sessionMinutes = 30;
  ParseCommandTail(f.session, "2");
  SetupSessionTime(f.session);
  EXPECT_EQ(f.session.clock.sessionDeadline, 5400);
  EXPECT_EQ(f.session.monitorPoints, 1234.5);
  EXPECT_EQ(f.session.startPoints, 1234.5);
  EXPECT_TRUE(f.session.terminal.ansi);
  EXPECT_EQ(f.session.monitorPath, "/bbs/monitor");
  EXPECT_EQ(f.session.localSound, -1);
  EXPECT_EQ(f.session.directExit, 0);
}

TEST(SessionTimeTest, ADamagedTimeoffFileIsAClearMessage) {
  testing::TempDir dir;
  std::ofstream(dir.File("TIMEOFF0.DOR")) << "soon,0\r\n";
  FakeSession f;
  f.session.gameDirectory = dir.path();
  f.session.bbsType = 0;
  auto exit = f.ExitOf([&] { SetupSessionTime(f.session); });
  ASSERT_TRUE(exit);
  EXPECT_NE(f.console->shown.find("TIMEOFF0.DOR line 1 should hold the session deadline, not \"soon\""),
            std::string::npos);
}

TEST(SessionTimeTest, PastMidnightTheRollOverIsPending) {
  FakeSession f(DoorProgram::kGame, 86000);
  f.session.bbsType = 3;
  f.session.timeAllowed = 1800;
  f.session.sessionMinutes = 60;
  SetupSessionTime(f.session);
  EXPECT_EQ(f.session.clock.sessionDeadline, 87800);
  EXPECT_TRUE(f.session.clock.midnightPending);
}

TEST(SessionTimeTest, GraphicsOptions) {
  struct Case {
    DoorProgram program;
    const char* tail;
    bool graphics;
    bool ansi;
  } cases[] = {
      {DoorProgram::kGame, "1 /G", true, false},
      {DoorProgram::kGame, "1 /N", false, false},
      {DoorProgram::kEditor, "1 /G", false, true},
      {DoorProgram::kEditor, "1 /N", false, false},
  };
  // Each option sets both modes, whatever they were before.
  for (const Case& c : cases) {
    for (const bool before : {false, true}) {
      FakeSession f(c.program);
      f.session.bbsType = 3;
      f.session.terminal.ansi = before;
      ParseCommandTail(f.session, c.tail);
      SetupSessionTime(f.session);
      EXPECT_EQ(f.session.terminal.graphics, c.graphics) << c.tail;
      EXPECT_EQ(f.session.terminal.ansi, c.ansi) << c.tail << " " << before;
    }
  }
}

TEST(PointsFileTest, HoldsTheClockAndThePointsEarned) {
  testing::TempDir dir;
  FakeSession f;
  f.session.gameDirectory = dir.path();
  f.session.pointsFile = "POINTS2.DOR";
  f.session.startPoints = 100;
  f.session.monitorPoints = 112;
  WritePointsFile(f.session);
  const auto lines = ReadTextLines(dir.File("POINTS2.DOR"));
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (std::vector<std::string>{" 43200", " 12"}));
}

TEST(CommLineTest, TheEditorTalksToADoor32CallerOnItsSocket) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  FakeSession f(DoorProgram::kEditor);
  f.session.line.reset();
  f.line = nullptr;
  // What the DOOR32.SYS reader leaves for a telnet caller on descriptor pair[0].
  f.session.terminal.local = false;
  f.session.useFossil = -1;
  f.session.lineHandle = pair[0];
  f.session.comPort = "COM1";
  f.session.commSettings = "38400,N,8,1";
  EXPECT_FALSE(f.ExitOf([&] { OpenCommLine(f.session); }));
  ASSERT_TRUE(f.session.line);
  f.session.line->Write("Hello\xff");
  EXPECT_EQ(f.session.line->Flush(1000), FlushResult::kDone);
  char got[32] = {};
  pollfd p{pair[1], POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 1000), 1) << "nothing reached the caller's socket";
  const ssize_t n = ::recv(pair[1], got, sizeof got, MSG_DONTWAIT);
  ASSERT_GT(n, 0);
  // The BBS's socket: its telnet session is the BBS's, so nothing is
  // announced and the bytes go as they are (the BBS escapes them).
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(n)), "Hello\xff");
  f.session.line.reset();
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(NamesTest, ProperCaseAndTheFullName) {
  FakeSession f;
  f.session.userFirst = "jOHN";
  f.session.userLast = "mc donald";
  ProperCaseNames(f.session);
  EXPECT_EQ(f.session.userFullName, "John Mc Donald");
  f.session.userLast = "";
  ProperCaseNames(f.session);
  EXPECT_EQ(f.session.userFullName, "John");
  f.session.userFirst = "";
  f.session.userLast = "smith";
  ProperCaseNames(f.session);
  EXPECT_EQ(f.session.userFullName, "Smith");  // no blank before it
}

TEST(NamesTest, TheLocalPromptAsksUntilBothNamesAreGiven) {
  FakeSession f;
  f.session.userFirst = f.session.userLast = "";
  f.console->Type("\r\rjoe\rbloggs\r");
  AskLocalNames(f.session);
  EXPECT_EQ(f.session.userFirst, "joe");
  EXPECT_EQ(f.session.userLast, "bloggs");
  EXPECT_TRUE(f.session.terminal.local);
  EXPECT_TRUE(f.session.terminal.snoop);
  EXPECT_NE(f.console->shown.find("Please input FIRST name? "), std::string::npos);
  EXPECT_NE(f.console->shown.find("Please input LAST name? "), std::string::npos);
}

}  // namespace
}  // namespace starlane
