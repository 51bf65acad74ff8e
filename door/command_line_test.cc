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

// Each row is parsed on its own and every listed field is compared. The rows fix the node rules: "
// 0 /f" gives record 11, the place of "0" in "-1234567890", and "10" gives 10 + 1 = 11 too. A
// first character outside that string, such as "/" or "A", falls back to record 2. "0099999999"
// keeps its zeros in the file names, while its record is capped at 32766 + 1 = 32767.
TEST(CommandLineTest, OptionsNodeAndFileNames) {
  struct Case {
    const char* tail;
    std::string node;
    int nodeRecord;
    std::string dorinfo;
    std::string timeoff;
    std::string points;
    bool localOption;
    bool useFossil;
    int opusMinutes;
    // Starts three characters after the "/P", so one separator is skipped: in "1 /P:/bbs/PcbInfo"
    // the option is at index 2 and the name starts at index 5. It is cut from the tail as typed,
    // not from the upper-cased copy, and so keeps its case.
    std::string pcbInfoFile;
    // Counted from 1, in the tail as it stands once the drop-file option is out. "4
    // /D=node4/DORINFO1.DEF /G" shrinks to "4", two blanks and "/G", which gives 4; 0 means the
    // option is absent.
    int graphicsOption;
    bool utf8;
    // The default lets the rows without a drop-file path leave this column out.
    std::string dropFilePath = "";
  } cases[] = {
      {"", "1", 2, "DORINFO1.DEF", "TIMEOFF0.DOR", "POINTS0.DOR", false, false, 0, "", 0, false},
      {"2", "2", 3, "DORINFO2.DEF", "TIMEOFF2.DOR", "POINTS2.DOR", false, false, 0, "", 0, false},
      {"  0 /f", "0", 11, "DORINFO0.DEF", "TIMEOFF0.DOR", "POINTS0.DOR", false, true, 0, "", 0, false},
      {"/L", "LCL", 2, "DORINFO1.DEF", "TIMEOFF0.DOR", "POINTS0.DOR", true, false, 0, "", 0, false},
      {"3 /T45 /G", "3", 4, "DORINFO3.DEF", "TIMEOFF3.DOR", "POINTS3.DOR", false, false, 45, "", 8, false},
      {"1 /P:/bbs/PcbInfo", "1", 2, "DORINFO1.DEF", "TIMEOFF1.DOR", "POINTS1.DOR", false, false, 0, "/bbs/PcbInfo", 0,
       false},
      {"/G", "/", 2, "DORINFO/.DEF", "TIMEOFF/.DOR", "POINTS/.DOR", false, false, 0, "", 1, false},
      {"A /U", "A", 2, "DORINFOA.DEF", "TIMEOFFA.DOR", "POINTSA.DOR", false, false, 0, "", 0, true},
      // The whole node number names the node's files.
      {"10 /F", "10", 11, "DORINFO10.DEF", "TIMEOFF10.DOR", "POINTS10.DOR", false, true, 0, "", 0, false},
      {"123/G", "123", 124, "DORINFO123.DEF", "TIMEOFF123.DOR", "POINTS123.DOR", false, false, 0, "", 4, false},
      {"0099999999", "0099999999", 32767, "DORINFO0099999999.DEF", "TIMEOFF0099999999.DOR", "POINTS0099999999.DOR",
       false, false, 0, "", 0, false},
      // The drop file's path is taken out before the options are looked for:
      // its "/N", "/G" and "/U" are no options.
      {"2 /D/bbs/Node2/GUN/door32.sys /F", "2", 3, "DORINFO2.DEF", "TIMEOFF2.DOR", "POINTS2.DOR", false, true, 0, "", 0,
       false, "/bbs/Node2/GUN/door32.sys"},
      {"/d: drop/NODE12 12", "12", 13, "DORINFO12.DEF", "TIMEOFF12.DOR", "POINTS12.DOR", false, false, 0, "", 0, false,
       "drop/NODE12"},
      {"4 /D=node4/DORINFO1.DEF /G", "4", 5, "DORINFO4.DEF", "TIMEOFF4.DOR", "POINTS4.DOR", false, false, 0, "", 4,
       false, "node4/DORINFO1.DEF"},
      {"5 /P:/pcb/X/D", "5", 6, "DORINFO5.DEF", "TIMEOFF5.DOR", "POINTS5.DOR", false, false, 0, "/pcb/X/D", 0, false,
       ""},
      // So is the information file's path, the rest of the tail: its "/L",
      // "/U", "/G", "/T" and "/F" are no options either; those before it are.
      {"6 /G /P:/usr/local/games/tmp/Fpcb", "6", 7, "DORINFO6.DEF", "TIMEOFF6.DOR", "POINTS6.DOR", false, false, 0,
       "/usr/local/games/tmp/Fpcb", 3, false, ""},
  };
  for (const Case& c : cases) {
    // A new session for each row: the parser switches options on but does not clear them, so "/F"
    // of one row would still show in the next.
    FakeSession f;
    // Cleared so that the check below sees what the parser itself does with it: only "/L" turns it
    // on.
    f.session.caller.directExit = false;
    ParseCommandTail(f.session, c.tail);
    const DoorSession& s = f.session;
    EXPECT_EQ(s.caller.node, c.node) << c.tail;
    EXPECT_EQ(s.caller.nodeRecord, c.nodeRecord) << c.tail;
    // With "/L" the parser returns before it names the node's files, so the names in that row are
    // not compared.
    if (!c.localOption) {
      EXPECT_EQ(s.caller.dorinfoFile, c.dorinfo) << c.tail;
      EXPECT_EQ(s.caller.timeoffFile, c.timeoff) << c.tail;
      EXPECT_EQ(s.caller.pointsFile, c.points) << c.tail;
    }
    EXPECT_EQ(s.caller.localOption, c.localOption) << c.tail;
    // The localOption column serves twice, as "/L" is the one option that sets both flags.
    EXPECT_EQ(s.caller.directExit, c.localOption) << c.tail;
    EXPECT_EQ(s.caller.useFossil, c.useFossil) << c.tail;
    EXPECT_EQ(s.caller.opusMinutes, c.opusMinutes) << c.tail;
    EXPECT_EQ(s.caller.pcbInfoFile, c.pcbInfoFile) << c.tail;
    EXPECT_EQ(s.caller.graphicsOption, c.graphicsOption) << c.tail;
    EXPECT_EQ(s.caller.utf8Caller, c.utf8) << c.tail;
    EXPECT_EQ(s.caller.dropFilePath, c.dropFilePath) << c.tail;
    // Zero in every row, although two of the drop-file paths hold "/N" once upper-cased
    // ("/bbs/Node2/..." and "drop/NODE12"). A path left in the tail would show up here.
    EXPECT_EQ(s.caller.noGraphicsOption, 0) << c.tail;
  }
}

// The last two rows guard against false hits: "/bbs" contains "/B" when upper-cased, but the "/D"
// path is taken out of the tail and the search stops where "/P" begins.
TEST(CommandLineTest, TunesGoAsABellWithBOrForAUtf8Terminal) {
  const struct {
    const char* tail;
    bool bell;
  } cases[] = {{"3 /B", true}, {"3 /U", true}, {"3 /G", false}, {"3 /D/bbs/node3 /F", false}, {"3 /P:/bbs/pcb", false}};
  for (const auto& c : cases) {
    FakeSession f;
    ParseCommandTail(f.session, c.tail);
    EXPECT_EQ(f.session.caller.bellForMusic, c.bell) << c.tail;
  }
}

// Handed the game's command line, the editor talks to the caller on the same
// connection ("/F"); the game's Opus minutes are no concern of it.
TEST(CommandLineTest, TheEditorKnowsLPAndF) {
  // The program has to be known before parsing, because the parser looks at it to decide whether
  // "/T" counts.
  FakeSession f(DoorProgram::kEditor);
  ParseCommandTail(f.session, "1 /F /T30");
  EXPECT_TRUE(f.session.caller.useFossil);
  EXPECT_EQ(f.session.caller.opusMinutes, 0);
}

// The tail is parsed first because ApplyConfig puts in the node found there. It looks for "%N" in
// an upper-cased copy, so "%n" is replaced as well, and it goes on searching behind the inserted
// "12".
TEST(CommandLineTest, TheInformationFileNamesTheNodesOwnDropFile) {
  FakeSession f;
  ParseCommandTail(f.session, "12 /F");
  GameConfig config;
  config.bbsInfoFile = "/bbs/node%N/drop%n/DOOR32.SYS";
  ApplyConfig(f.session, config);
  EXPECT_EQ(f.session.caller.bbsInfoFile, "/bbs/node12/drop12/DOOR32.SYS");
}

// The arguments are joined with one blank between them, here to "4 /F", and then take the same way
// as a tail given whole.
TEST(CommandLineTest, ArgumentsAreJoinedIntoTheTail) {
  FakeSession f;
  ParseCommandLine(f.session, {"4", "/F"});
  EXPECT_EQ(f.session.caller.node, "4");
  EXPECT_TRUE(f.session.caller.useFossil);
}

// One way of arriving at the session deadline. timeAllowed and deadlineFromNow are in seconds,
// sessionMinutes in minutes; timeoff says whether a TIMEOFF0.DOR lies in the game directory.
struct TimeCase {
  const char* name;
  DoorProgram program;
  int bbsType;
  bool local;
  bool timeoff;
  double timeAllowed;
  int sessionMinutes;
  double deadlineFromNow;
  bool directExit;
};

// Without a TIMEOFF file the game gets the smaller of timeAllowed and the longest session: 7200
// against 30 * 60 gives 1800. With one, the file's deadline stands, 48600 - 43200 = 5400, even
// though it exceeds the longest session; only timeAllowed can shorten it, as the 600 row shows.
// The local row has a file too, but a local session does not read it.
TEST(SessionTimeTest, TheDeadlineFromEachSource) {
  const TimeCase cases[] = {
      {"local: the longest session", DoorProgram::kGame, 0, true, true, 99999, 30, 1800, true},
      {"drop file within the longest", DoorProgram::kGame, 3, false, false, 600, 30, 600, true},
      {"drop file cut to the longest", DoorProgram::kGame, 3, false, false, 7200, 30, 1800, true},
      {"the editor is not cut", DoorProgram::kEditor, 3, false, false, 7200, 30, 7200, true},
      {"RBBS without TIMEOFF", DoorProgram::kGame, 0, false, false, 600, 30, 600, true},
      {"RBBS with TIMEOFF, cut to the drop file", DoorProgram::kGame, 0, false, true, 600, 30, 600, false},
      {"RBBS with TIMEOFF", DoorProgram::kGame, 0, false, true, 7200, 30, 5400, false},
  };
  for (const TimeCase& c : cases) {
    // A directory for each case, so that the TIMEOFF0.DOR of one row is not found by a row that
    // expects none.
    testing::TempDir dir;
    FakeSession f(c.program, 0);
    f.clock.SetSeconds(43200);
    f.session.run.gameDirectory = dir.path();
    f.session.caller.directExit = false;
    f.session.caller.bbsType = c.bbsType;
    f.session.caller.timeAllowed = c.timeAllowed;
    f.session.caller.sessionMinutes = c.sessionMinutes;
    if (c.local) ParseCommandTail(f.session, "/L");
    if (c.timeoff) {
      // A deadline of 13:30 for the RBBS cases.
      std::ofstream(dir.File("TIMEOFF0.DOR")) << "48600,0,1234.5,0,0,1,/bbs/monitor,Y\r\n";
    }
    SetupSessionTime(f.session);
    EXPECT_EQ(f.session.clock.sessionDeadline, 43200 + c.deadlineFromNow) << c.name;
    EXPECT_EQ(f.session.caller.directExit, c.directExit) << c.name;
    // The latest deadline in the table is 43200 + 7200 = 50400, well before midnight at 86400.
    EXPECT_FALSE(f.session.clock.midnightPending) << c.name;
  }
}

TEST(SessionTimeTest, TheTimeoffFileGivesPointsColourMonitorAndSound) {
  testing::TempDir dir;
  std::filesystem::copy_file(std::string(DOOR_TESTDATA) + "/timeoff.dor", dir.File("TIMEOFF2.DOR"));
  FakeSession f;
  f.session.run.gameDirectory = dir.path();
  f.session.caller.directExit = false;
  f.session.caller.bbsType = 0;
  f.session.caller.timeAllowed = 86400;
  f.session.caller.sessionMinutes = 30;
  // Node 2 makes the session look for TIMEOFF2.DOR, the name the test data was copied to.
  ParseCommandTail(f.session, "2");
  SetupSessionTime(f.session);
  // The file's own value, untouched: the drop file's limit lies at 43200 + 86400 = 129600, and the
  // 30 minutes do not apply while directExit is false.
  EXPECT_EQ(f.session.clock.sessionDeadline, 5400);
  EXPECT_EQ(f.session.caller.monitorPoints, 1234.5);
  // Both start equal, so the points earned, which WritePointsFile takes as their difference, begin
  // at 0.
  EXPECT_EQ(f.session.caller.startPoints, 1234.5);
  EXPECT_TRUE(f.session.terminal.ansi);
  EXPECT_EQ(f.session.caller.monitorPath, "/bbs/monitor");
  EXPECT_TRUE(f.session.caller.localSound);
  EXPECT_FALSE(f.session.caller.directExit);
}

// The TIMEOFF file's colour setting: 1 is colour; another value but 0 leaves
// colour off while the tunes keep their ANSI form (no bell); "/N" ends both.
TEST(SessionTimeTest, TheColourSettingDecidesColourAndTheTunesForm) {
  const std::string music = "\x1b[MBT200O5L12P19CP19C\x0e";
  struct Case {
    const char* setting;
    const char* tail;
    bool colour;
    // The two tunes together tell the forms apart: in the ANSI form tune 4 sends the music and
    // tune 0 nothing; otherwise tune 4 sends nothing and tune 0 a bell.
    std::string tune4;  // what the caller gets for tune 4
    std::string tune0;  // and for tune 0
  } cases[] = {
      {"1", "2", true, music, ""},  {"0", "2", false, "", "\a"},     {"-1", "2", false, music, ""},
      {"2", "2", false, music, ""}, {"-1", "2 /N", false, "", "\a"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    std::ofstream(dir.File("TIMEOFF2.DOR")) << "48600,0,0,0,0," << c.setting << ",/bbs/monitor,N\r\n";
    FakeSession f;
    f.session.run.gameDirectory = dir.path();
    f.session.caller.bbsType = 0;
    f.session.caller.timeAllowed = 86400;
    f.session.terminal.playsMusic = true;
    ParseCommandTail(f.session, c.tail);
    // The file's colour setting is taken first and the options after it, which is why "/N" wins
    // over the "-1" in the last row.
    SetupSessionTime(f.session);
    EXPECT_EQ(f.session.terminal.ColourOn(), c.colour) << c.setting << " " << c.tail;
    PlaySound(f.session, 4);
    EXPECT_EQ(f.line->sent, c.tune4) << c.setting << " " << c.tail;
    // Emptied so that the next check sees the output of tune 0 alone.
    f.line->sent.clear();
    PlaySound(f.session, 0);
    EXPECT_EQ(f.line->sent, c.tune0) << c.setting << " " << c.tail;
  }
}

// A missing TIMEOFF file merely makes the session a direct-exit one, but one whose first item is
// no number ends the start, with the file, line and item named on the console.
TEST(SessionTimeTest, ADamagedTimeoffFileIsAClearMessage) {
  testing::TempDir dir;
  std::ofstream(dir.File("TIMEOFF0.DOR")) << "soon,0\r\n";
  FakeSession f;
  f.session.run.gameDirectory = dir.path();
  f.session.caller.bbsType = 0;
  auto exit = f.ExitOf([&] { SetupSessionTime(f.session); });
  ASSERT_TRUE(exit);
  EXPECT_NE(f.console->shown.find("TIMEOFF0.DOR line 1 should hold the session deadline, not \"soon\""),
            std::string::npos);
}

// 86000 + 1800 = 87800 is past 86400, and the 60-minute limit at 89600 does not cut it. Setup
// keeps the deadline above 86400 and only marks the roll-over as pending.
TEST(SessionTimeTest, PastMidnightTheRollOverIsPending) {
  FakeSession f(DoorProgram::kGame, 86000);
  f.session.caller.bbsType = 3;
  f.session.caller.timeAllowed = 1800;
  f.session.caller.sessionMinutes = 60;
  SetupSessionTime(f.session);
  EXPECT_EQ(f.session.clock.sessionDeadline, 87800);
  EXPECT_TRUE(f.session.clock.midnightPending);
}

TEST(SessionTimeTest, GraphicsOptions) {
  // "/G" differs by program: the game gets graphics with ansi off, the editor gets ansi on.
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
      // Any type but 0 keeps SetupSessionTime from looking for a TIMEOFF file, whose colour
      // setting would mix with the options.
      f.session.caller.bbsType = 3;
      // Only ansi is preset. The editor's "/G" does not touch graphics, so the false expected
      // there is its starting value.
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
  f.session.run.gameDirectory = dir.path();
  f.session.caller.pointsFile = "POINTS2.DOR";
  f.session.caller.startPoints = 100;
  f.session.caller.monitorPoints = 112;
  WritePointsFile(f.session);
  const auto lines = ReadTextLines(dir.File("POINTS2.DOR"));
  ASSERT_TRUE(lines);
  // First the clock, then 112 - 100, the points gained since the start; the leading blank comes
  // from NumberText.
  EXPECT_EQ(*lines, (std::vector<std::string>{" 43200", " 12"}));
}

TEST(CommLineTest, TheEditorTalksToADoor32CallerOnItsSocket) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  FakeSession f(DoorProgram::kEditor);
  // OpenCommLine returns at once when a line is already there, so the fake one has to go first.
  f.session.run.line.reset();
  f.line = nullptr;
  // What the DOOR32.SYS reader leaves for a telnet caller on descriptor pair[0].
  f.session.terminal.local = false;
  // This selects the stream line on lineHandle; without it "COM1" would be opened as a serial
  // port.
  f.session.caller.useFossil = true;
  f.session.caller.lineHandle = pair[0];
  f.session.caller.comPort = "COM1";
  // A known speed without an "E", so the line is also given its parameters: FossilParameters makes
  // 0x20 | (2 << 3) | 3 = 0x33 of it.
  f.session.caller.commSettings = "38400,N,8,1";
  EXPECT_FALSE(f.ExitOf([&] { OpenCommLine(f.session); }));
  ASSERT_TRUE(f.session.run.line);
  // 0xFF is the telnet command byte, which a telnet sender doubles, so a single one at the other
  // end proves that the line adds no escaping.
  f.session.run.line->Write("Hello\xff");
  EXPECT_EQ(f.session.run.line->Flush(1000), FlushResult::kDone);
  char got[32] = {};
  // The wait is limited to a second and the read below does not block, so a line that sends
  // nothing fails the test instead of hanging it.
  pollfd p{pair[1], POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 1000), 1) << "nothing reached the caller's socket";
  const ssize_t n = ::recv(pair[1], got, sizeof got, MSG_DONTWAIT);
  ASSERT_GT(n, 0);
  // The BBS's socket: its telnet session is the BBS's, so nothing is
  // announced and the bytes go as they are (the BBS escapes them).
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(n)), "Hello\xff");
  // The line is destroyed while its descriptor is still open, so that it cannot act on a closed
  // number.
  f.session.run.line.reset();
  ::close(pair[0]);
  ::close(pair[1]);
}

// The full name is built afresh from the two parts on each call, which lets one session serve all
// three cases; the blank goes in only when both parts are there.
TEST(NamesTest, ProperCaseAndTheFullName) {
  FakeSession f;
  f.session.caller.userFirst = "jOHN";
  f.session.caller.userLast = "mc donald";
  ProperCaseNames(f.session.caller);
  EXPECT_EQ(f.session.caller.userFullName, "John Mc Donald");
  f.session.caller.userLast = "";
  ProperCaseNames(f.session.caller);
  EXPECT_EQ(f.session.caller.userFullName, "John");
  f.session.caller.userFirst = "";
  f.session.caller.userLast = "smith";
  ProperCaseNames(f.session.caller);
  EXPECT_EQ(f.session.caller.userFullName, "Smith");  // no blank before it
}

TEST(NamesTest, TheLocalPromptAsksUntilBothNamesAreGiven) {
  FakeSession f;
  f.session.caller.userFirst = f.session.caller.userLast = "";
  // Typed ahead for two rounds: the two bare returns leave both names empty, so the loop asks for
  // both again and gets "joe" and "bloggs".
  f.console->Type("\r\rjoe\rbloggs\r");
  AskLocalNames(f.session);
  // Still in lower case: the prompt only trims blanks, and ProperCaseNames does the rest later in
  // the start-up.
  EXPECT_EQ(f.session.caller.userFirst, "joe");
  EXPECT_EQ(f.session.caller.userLast, "bloggs");
  // With this set, StartDoorSession does not go on to open a caller's line.
  EXPECT_TRUE(f.session.terminal.local);
  EXPECT_TRUE(f.session.terminal.snoop);
  EXPECT_NE(f.console->shown.find("Please input FIRST name? "), std::string::npos);
  EXPECT_NE(f.console->shown.find("Please input LAST name? "), std::string::npos);
}

}  // namespace
}  // namespace starlane
