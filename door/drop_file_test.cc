// The readers of the drop files, one fixture per BBS type (text fixtures in
// testdata/, binary records built here from their layouts).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "door/door.h"
#include "door/drop_files.h"
#include "gamedb/testing.h"
#include "testing/door_fakes.h"

namespace starlane {
namespace {

using testing::FakeSession;

// Places a fixture from testdata/ in the temporary directory under the name the reader will ask
// for, so one fixture can serve several names: rbbs_dorinfo.def is DORINFO2.DEF in one test and
// DORINFO1.DEF in the next.
void Copy(const testing::TempDir& dir, const std::string& fixture, const std::string& as) {
  std::filesystem::copy_file(std::string(DOOR_TESTDATA) + "/" + fixture, dir.File(as),
                             std::filesystem::copy_options::overwrite_existing);
}

// Binary mode keeps NULs and "\r\n" as given. Opening truncates, so a second call for the same
// path replaces the file.
void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Overwrites in place from the zero-based offset `at`. The record keeps its length only while the
// text ends inside it; a longer text would make it grow, and the readers check sizes.
void Put(std::string& record, std::size_t at, const std::string& text) { record.replace(at, text.size(), text); }

// Stores the low byte first, the order Int16At reads: 2400 is 0x0960 and becomes 0x60 at `at` and
// 0x09 after it.
void PutInt16(std::string& record, std::size_t at, int value) {
  record[at] = static_cast<char>(value & 0xFF);
  record[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// RBBS node file: record n, sysop flag at columns 55-56, snoop at 58-59.
std::string NodeFile(int records, int node, const std::string& sysop, const std::string& snoop) {
  // Blanks fill all the rest, so only the chosen record holds flags; a reader that took another
  // record would find two blanks where a number belongs.
  std::string bytes(static_cast<std::size_t>(records) * 128, ' ');
  // `node` counts records from 1: record 3 starts at byte 256, which puts its columns 55 and 58 at
  // bytes 310 and 313.
  const std::size_t at = static_cast<std::size_t>(node - 1) * 128;
  Put(bytes, at + 54, sysop);
  Put(bytes, at + 57, snoop);
  return bytes;
}

// One session with a game directory of its own. The constructor empties the names and turns snoop
// off, so a value that a test finds there afterwards came from the files and not from the fake
// session's defaults. The hook it installs holds `this`, so a Reader must stay where it was built.
struct Reader {
  testing::TempDir dir;
  FakeSession f;
  Reader(int bbsType, DoorProgram program = DoorProgram::kGame) : f(program) {
    f.session.run.gameDirectory = dir.path();
    f.session.caller.bbsType = bbsType;
    f.session.terminal.snoop = false;
    f.session.caller.userFirst = f.session.caller.userLast = f.session.caller.sysopFirst = f.session.caller.sysopLast =
        "";
    f.session.caller.boardName = "";
    // The hook looks at `carrier` when it is called, not when it is installed, so a test may
    // change the member any time before Read. The port asked for is ignored here;
    // ParseDropFileTest checks it.
    f.session.run.hooks.probeCarrier = [this](int) { return carrier; };
  }
  // An empty result means that ReadDropFile returned normally; otherwise the result is the
  // DoorExit that ended the program, with its status.
  std::optional<DoorExit> Read() {
    return f.ExitOf([&] { ReadDropFile(f.session); });
  }
  DoorSession& s() { return f.session; }
  bool carrier = true;
};

// The tail "2" selects both DORINFO2.DEF and record 3 of the node file, one more than the node.
// Both flags are "-1" there, which counts as set because any value but 0 does.
TEST(DorinfoTest, RbbsReadsTheDropAndTheNodeFile) {
  Reader r(0);
  Copy(r.dir, "rbbs_dorinfo.def", "DORINFO2.DEF");
  WriteBytes(r.dir.File("MESSAGES"), NodeFile(3, 3, "-1", "-1"));
  ParseCommandTail(r.s(), "2");
  EXPECT_FALSE(r.Read());
  EXPECT_EQ(r.s().caller.boardName, "STARLANE BBS");
  EXPECT_EQ(r.s().caller.sysopFirst, "SAM");
  EXPECT_EQ(r.s().caller.comPort, "COM2");
  EXPECT_EQ(r.s().caller.commSettings, "2400,N,8,1");
  EXPECT_EQ(r.s().caller.userFirst, "JOE");
  EXPECT_EQ(r.s().caller.userLast, "BLOGGS");
  EXPECT_TRUE(r.s().caller.bbsGraphics);
  EXPECT_EQ(r.s().caller.timeAllowed, 45 * 60);
  EXPECT_FALSE(r.s().caller.useFossil);
  EXPECT_TRUE(r.s().caller.isSysop);
  EXPECT_TRUE(r.s().terminal.snoop);
  EXPECT_EQ(r.s().caller.msrPort, 766);
  EXPECT_FALSE(r.s().terminal.local);
}

// The editor takes the sysop's names when the flag is set, so JOE from the drop file becomes SAM.
// The missing carrier then makes the session local, although the port is not COM0.
TEST(DorinfoTest, TheEditorTakesTheNodeFilesSysopColumnAndTheCarrier) {
  Reader r(0, DoorProgram::kEditor);
  Copy(r.dir, "rbbs_dorinfo.def", "DORINFO1.DEF");
  // With an empty tail the node record is 2. The flags are padded with a blank, so this also
  // covers numbers that fill only one of their two columns.
  WriteBytes(r.dir.File("MESSAGES"), NodeFile(2, 2, " 1", " 0"));
  r.carrier = false;
  ParseCommandTail(r.s(), "");
  EXPECT_FALSE(r.Read());
  EXPECT_TRUE(r.s().caller.isSysop);
  EXPECT_EQ(r.s().caller.userFirst, "SAM");
  EXPECT_TRUE(r.s().terminal.local);
  EXPECT_FALSE(r.s().terminal.snoop);
}

TEST(DorinfoTest, WildcatSysopNamesLineThirteenAndSevenBits) {
  Reader r(3);
  Copy(r.dir, "wildcat_dorinfo.def", "dorinfo1.def");  // found ignoring case
  ParseCommandTail(r.s(), "1 /G");
  EXPECT_FALSE(r.Read());
  EXPECT_EQ(r.s().caller.userFirst, "SAM");  // "SYSOP" with no last name is the sysop
  EXPECT_TRUE(r.s().caller.isSysop);
  EXPECT_TRUE(r.s().caller.useFossil);
  EXPECT_EQ(r.s().caller.commSettings, "9600,E,7,1");
  EXPECT_EQ(r.s().caller.msrPort, 1022);
  EXPECT_TRUE(r.s().terminal.snoop);
}

TEST(DorinfoTest, ComZeroIsALocalSession) {
  Reader r(6);
  Copy(r.dir, "local_dorinfo.def", "DORINFO1.DEF");
  ParseCommandTail(r.s(), "");
  EXPECT_FALSE(r.Read());
  EXPECT_TRUE(r.s().terminal.local);
  EXPECT_EQ(r.s().caller.userFirst, "JOE");
  EXPECT_EQ(r.s().caller.commSettings, "");
  EXPECT_FALSE(r.s().caller.useFossil);  // an empty line 13 changes nothing
  EXPECT_NE(r.f.console->shown.find("SL2 in Local WorkStation Mode"), std::string::npos);
}

// A null fixture leaves the directory empty. The last case has the file but a word where the
// minutes belong, and its message must name the file, the line and the text found.
TEST(DorinfoTest, MissingOrUnreadableFilesEndWithAMessage) {
  struct Case {
    const char* fixture;
    const char* tail;
    const char* message;
  } cases[] = {
      {nullptr, "2", "\"DORINFO2.DEF\" not found!"},
      {nullptr, "/F", "\"DORINFO/.DEF\" not found!"},
      {"bad_minutes_dorinfo.def", "",
       "DORINFO1.DEF line 12 should hold the minutes left as a whole number, not \"forty\""},
  };
  for (const Case& c : cases) {
    Reader r(3);
    if (c.fixture != nullptr) Copy(r.dir, c.fixture, "DORINFO1.DEF");
    ParseCommandTail(r.s(), c.tail);
    // Both kinds of failure, a missing file and a damaged one, must end the program with the same
    // status.
    auto exit = r.Read();
    ASSERT_TRUE(exit) << c.tail;
    EXPECT_EQ(exit->status, 1);
    EXPECT_NE(r.f.console->shown.find(c.message), std::string::npos) << r.f.console->shown;
  }
}

// Builds the 128-byte record field by field at the offsets ReadPcboard uses. User record 12 is an
// ordinary caller, so the names stay those of the record; the last name is cut from the full name
// at byte 84, past "JOE" and one blank.
TEST(PcboardTest, ReadsTheInformationFileAndTheSystemRecord) {
  Reader r(1);
  Copy(r.dir, "pcb_info.txt", "PCBINFO.TXT");
  std::string record(128, ' ');
  Put(record, 0, "-1");
  Put(record, 11, "Y");
  Put(record, 13, "9600 ");
  Put(record, 18, "Remot");
  PutInt16(record, 23, 12);
  Put(record, 25, "JOE");
  Put(record, 84, "JOE BLOGGS");
  PutInt16(record, 109, 55);
  Put(record, 125, "2");
  WriteBytes(r.dir.File("PCBOARD.SYS"), record);
  ParseCommandTail(r.s(), "1 /P:PCBINFO.TXT");
  EXPECT_FALSE(r.Read());
  EXPECT_EQ(r.s().caller.boardName, "PCB Test Board");
  EXPECT_TRUE(r.s().terminal.snoop);
  EXPECT_TRUE(r.s().caller.bbsGraphics);
  EXPECT_EQ(r.s().caller.commSettings, "9600,N,8,1");
  EXPECT_FALSE(r.s().terminal.local);
  EXPECT_EQ(r.s().caller.userFirst, "JOE");
  EXPECT_EQ(r.s().caller.userLast, "BLOGGS");
  EXPECT_EQ(r.s().caller.timeAllowed, 55 * 60);
  EXPECT_EQ(r.s().caller.comPort, "COM2");
  EXPECT_FALSE(r.s().caller.isSysop);

  // The second half turns three fields round: '7' in the graphics byte asks for seven bits and
  // even parity, "Local" makes the session local, and user record 1 is the sysop, whose name PAT
  // comes from the information file.
  Put(record, 11, "7");
  Put(record, 18, "Local");
  PutInt16(record, 23, 1);
  WriteBytes(r.dir.File("PCBOARD.SYS"), record);
  // A new Reader is needed because ReadPcboard only ever turns the graphics, sysop and local marks
  // on; marks left from the first read would hide a mistake in the second.
  Reader again(1);
  Copy(again.dir, "pcb_info.txt", "PCBINFO.TXT");
  WriteBytes(again.dir.File("PCBOARD.SYS"), record);
  ParseCommandTail(again.s(), "1 /P:PCBINFO.TXT");
  EXPECT_FALSE(again.Read());
  EXPECT_EQ(again.s().caller.commSettings, "9600,E,7,1");
  EXPECT_TRUE(again.s().terminal.local);
  EXPECT_EQ(again.s().caller.userFirst, "PAT");
  EXPECT_TRUE(again.s().caller.isSysop);

  // A record cut to 100 bytes must be refused by its size, before any field past the end is
  // touched.
  WriteBytes(again.dir.File("PCBOARD.SYS"), record.substr(0, 100));
  EXPECT_TRUE(again.Read());
  EXPECT_NE(again.f.console->shown.find("PCBOARD.SYS holds 100 bytes"), std::string::npos);
}

// The first line of the information file names the system file, so each case puts a different name
// there. All must be reported as not found, and none may be read as a record.
TEST(PcboardTest, ASystemFileThatIsADirectoryOrHoldsANulIsNotFound) {
  struct Case {
    const char* name;
    std::string systemFile;
    const char* message;
  } cases[] = {
      {"the game directory", ".", "\".\" not found!"},
      {"a directory", "NODE1", "\"NODE1\" not found!"},
      {"a NUL inside the name", std::string("PCBOARD.SYS\0X", 13), "not found!"},
      {"a NUL alone", std::string("\0", 1), "not found!"},
  };
  for (const Case& c : cases) {
    Reader r(1);
    std::filesystem::create_directory(r.dir.File("NODE1"));
    // A file of the right size stands under the plain name, so a lookup that cut "PCBOARD.SYS\0X"
    // at the NUL would find it and the case would fail for want of the message.
    WriteBytes(r.dir.File("PCBOARD.SYS"), std::string(128, ' '));
    WriteBytes(r.dir.File("PCBINFO.TXT"), c.systemFile + "\r\nBoard\r\nPAT\r\nPCB\r\n");
    ParseCommandTail(r.s(), "1 /P:PCBINFO.TXT");
    auto exit = r.Read();
    ASSERT_TRUE(exit) << c.name;
    EXPECT_EQ(exit->status, 1) << c.name;
    EXPECT_NE(r.f.console->shown.find(c.message), std::string::npos) << c.name << ": " << r.f.console->shown;
  }
}

// The record gives the clock time at which the caller must leave: 12:30:00 is 45000 seconds,
// "/T10" adds 600, and the fake clock's noon takes off 43200, which leaves 2400. The caller's name
// equals the sysop's and there is no carrier, so the session is local.
TEST(OpusTest, TheTimeComesFromTheRecordAndTheTOption) {
  Reader r(2);
  Copy(r.dir, "opus_info.txt", "MESSAGES");
  std::string record(180, '\0');
  Put(record, 0, "OTTO OPUS");
  Put(record, 152, "12:30:00");
  PutInt16(record, 164, 2400);
  WriteBytes(r.dir.File("LASTUSER.BBS"), record);
  r.carrier = false;
  ParseCommandTail(r.s(), "1 /T10 /G");
  EXPECT_FALSE(r.Read());
  EXPECT_EQ(r.s().caller.userFirst, "OTTO");
  EXPECT_EQ(r.s().caller.userLast, "OPUS");
  EXPECT_EQ(r.s().caller.boardName, "Opus Test Board");
  EXPECT_TRUE(r.s().caller.useFossil);
  // 12:30 plus ten minutes, from the clock's 12:00.
  EXPECT_EQ(r.s().caller.timeAllowed, 40 * 60);
  EXPECT_TRUE(r.s().caller.bbsGraphics);
  EXPECT_EQ(r.s().caller.commSettings, "2400,N,8,1");
  EXPECT_TRUE(r.s().caller.isSysop);
  EXPECT_TRUE(r.s().terminal.local);
}

// The same files give different names in the two programs: the editor splits "JOE BLOGGS" in two,
// while the game keeps it whole in userFirst and leaves userLast empty.
TEST(QuickBbsTest, ReadsTheInformationAndTheTextDropFile) {
  for (DoorProgram program : {DoorProgram::kGame, DoorProgram::kEditor}) {
    Reader r(4, program);
    Copy(r.dir, "qbbs_info.txt", "MESSAGES");
    Copy(r.dir, "qbbs_exitinfo.txt", "EXITINFO.TXT");
    ParseCommandTail(r.s(), "");
    EXPECT_FALSE(r.Read());
    const bool editor = program == DoorProgram::kEditor;
    EXPECT_EQ(r.s().caller.userFirst, editor ? "JOE" : "JOE BLOGGS");
    EXPECT_EQ(r.s().caller.userLast, editor ? "BLOGGS" : "");
    EXPECT_EQ(r.s().caller.commSettings, "9600,N,8,1");
    // The reader takes one minute off the 25 in the drop file: 1500 - 60 = 1440 seconds.
    EXPECT_EQ(r.s().caller.timeAllowed, 25 * 60 - 60);
    EXPECT_TRUE(r.s().caller.bbsGraphics);
    EXPECT_FALSE(r.s().terminal.local);
    EXPECT_EQ(r.s().caller.comPort, "COM2");
  }
}

// The caller is the sysop, but the carrier is there, so the session stays remote. The time is the
// smaller of the two minute counts on the line.
TEST(GtPowerTest, SplitsTheOneLineIntoWords) {
  Reader r(5);
  Copy(r.dir, "gt_info.txt", "MESSAGES");
  Copy(r.dir, "gt_user.bbs", "GTUSER.BBS");
  r.carrier = true;
  ParseCommandTail(r.s(), "");
  EXPECT_FALSE(r.Read());
  EXPECT_EQ(r.s().caller.userFirst, "JOE");
  EXPECT_EQ(r.s().caller.userLast, "BLOGGS");
  EXPECT_TRUE(r.s().caller.isSysop);
  EXPECT_FALSE(r.s().terminal.local);
  EXPECT_TRUE(r.s().caller.bbsGraphics);
  EXPECT_EQ(r.s().caller.timeAllowed, 30 * 60);
  EXPECT_EQ(r.s().caller.commSettings, "2400,N,8,1");
}

// Runs the game, so the whole name lands in userFirst. The sysop flag works the other way round
// from the other layouts: 0 means the sysop, and this caller's is not 0.
TEST(PhoenixTest, ReadsNineLines) {
  Reader r(7);
  Copy(r.dir, "phoenix_info.txt", "MESSAGES");
  Copy(r.dir, "phoenix.sys", "PHOENIX.SYS");
  ParseCommandTail(r.s(), "");
  EXPECT_FALSE(r.Read());
  EXPECT_EQ(r.s().caller.userFirst, "JOE BLOGGS");
  EXPECT_EQ(r.s().caller.comPort, "COM2");
  EXPECT_FALSE(r.s().terminal.local);
  EXPECT_FALSE(r.s().caller.isSysop);
  EXPECT_EQ(r.s().caller.timeAllowed, 33 * 60);
  EXPECT_TRUE(r.s().caller.bbsGraphics);
  EXPECT_EQ(r.s().caller.commSettings, "1200,E,7,1");
}

// A session is local only when both the comm type and the handle are 0. A handle of -1 means
// standard input and output, even with type 0, and a positive handle is a descriptor to use as it
// is.
TEST(Door32Test, TheCommTypeAndHandleChooseTheLine) {
  struct Case {
    const char* fixture;
    int localMode;
    int lineHandle;
    double timeAllowed;
    bool bbsGraphics;
    bool isSysop;
  } cases[] = {
      {"door32_stdio.sys", 0, -1, 75 * 60, true, true},
      {"door32_zero_minus.sys", 0, -1, 30 * 60, true, false},
      {"door32_socket.sys", 0, 5, 30 * 60, false, false},
      {"door32_local.sys", 1, -1, 1440 * 60, false, false},  // minutes beyond a day are a day
  };
  for (const Case& c : cases) {
    Reader r(8);
    Copy(r.dir, c.fixture, "door32.sys");
    ParseCommandTail(r.s(), "");
    EXPECT_FALSE(r.Read()) << c.fixture;
    EXPECT_EQ(r.s().terminal.local, c.localMode) << c.fixture;
    // Every remote DOOR32.SYS session sets useFossil, and a local one leaves it as it was.
    EXPECT_EQ(r.s().caller.useFossil, c.localMode != 1) << c.fixture;
    EXPECT_EQ(r.s().caller.lineHandle, c.lineHandle) << c.fixture;
    EXPECT_EQ(r.s().caller.timeAllowed, c.timeAllowed) << c.fixture;
    EXPECT_EQ(r.s().caller.bbsGraphics, c.bbsGraphics) << c.fixture;
    EXPECT_EQ(r.s().caller.isSysop, c.isSysop) << c.fixture;
    EXPECT_EQ(r.s().caller.boardName, "Modern BBS");
    EXPECT_EQ(r.s().caller.userFirst, "Joe");
    EXPECT_EQ(r.s().caller.userLast, "Bloggs");
  }
}

// The information file item first names a directory, relative to the game directory, and then the
// drop file itself by a full path in lower case. Both must lead to the file in the subdirectory,
// for there is none in the game directory.
TEST(Door32Test, TheInformationFileMayNameTheDropFileOrItsDirectory) {
  Reader r(8);
  std::filesystem::create_directory(r.dir.File("node3"));
  std::filesystem::copy_file(std::string(DOOR_TESTDATA) + "/door32_stdio.sys", r.dir.File("node3/DOOR32.SYS"));
  r.s().caller.bbsInfoFile = "node3";
  EXPECT_FALSE(r.Read());
  EXPECT_EQ(r.s().caller.timeAllowed, 75 * 60);

  Reader path(8);
  std::filesystem::create_directory(path.dir.File("node4"));
  std::filesystem::copy_file(std::string(DOOR_TESTDATA) + "/door32_socket.sys", path.dir.File("node4/door32.sys"));
  path.s().caller.bbsInfoFile = path.dir.File("node4/door32.sys");
  EXPECT_FALSE(path.Read());
  EXPECT_EQ(path.s().caller.lineHandle, 5);
}

TEST(DoorSysTest, ThePortLineChoosesTheLine) {
  struct Case {
    const char* fixture;
    int localMode;
    bool useFossil;
    std::string comPort;
    double timeAllowed;
    bool bbsGraphics;
    bool isSysop;
    std::string sysopFirst;
  } cases[] = {
      {"doorsys_stdio.sys", 0, true, "COM1", 90 * 60, true, true, "Sam"},
      {"doorsys_com2_31.sys", 0, false, "COM2", 20 * 60, false, false, ""},
  };
  for (const Case& c : cases) {
    Reader r(9);
    Copy(r.dir, c.fixture, "DOOR.SYS");
    ParseCommandTail(r.s(), "");
    EXPECT_FALSE(r.Read()) << c.fixture;
    EXPECT_EQ(r.s().terminal.local, c.localMode) << c.fixture;
    EXPECT_EQ(r.s().caller.useFossil, c.useFossil) << c.fixture;
    EXPECT_EQ(r.s().caller.comPort, c.comPort) << c.fixture;
    EXPECT_EQ(r.s().caller.timeAllowed, c.timeAllowed) << c.fixture;
    EXPECT_EQ(r.s().caller.bbsGraphics, c.bbsGraphics) << c.fixture;
    EXPECT_EQ(r.s().caller.isSysop, c.isSysop) << c.fixture;
    EXPECT_EQ(r.s().caller.sysopFirst, c.sysopFirst) << c.fixture;
    EXPECT_EQ(r.s().caller.userFirst, "Joe") << c.fixture;
  }
}

TEST(DoorSysTest, PortsAndSockets) {
  struct Case {
    const char* port;
    bool ok;
    int localMode;
    int lineHandle;
  } cases[] = {
      {"COM0:", true, 1, -1},
      {"COM0:SOCKET7", true, 0, 7},
      {"COM0:SOCKETx", false, 0, -1},
      {"LPT1:", false, 0, -1},
  };
  std::ifstream in(std::string(DOOR_TESTDATA) + "/doorsys_stdio.sys");
  std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  rest = rest.substr(rest.find('\n') + 1);
  for (const Case& c : cases) {
    Reader r(9);
    std::ofstream(r.dir.File("DOOR.SYS")) << c.port << "\r\n" << rest;
    const bool ended = r.Read().has_value();
    EXPECT_EQ(!ended, c.ok) << c.port;
    if (!c.ok) {
      EXPECT_NE(r.f.console->shown.find("DOOR.SYS line 1"), std::string::npos) << c.port;
      continue;
    }
    EXPECT_EQ(r.s().terminal.local, c.localMode) << c.port;
    EXPECT_EQ(r.s().caller.lineHandle, c.lineHandle) << c.port;
  }
}

// ParseDropFile reads into a value: the facts given come back completed, each
// file is named before it is read, the carrier asked is the one of the port
// the file gives, and a file that is not there is reported by its name.
TEST(ParseDropFileTest, NamesEachFileAsksThePortsCarrierAndReportsAMissingFile) {
  struct Case {
    const char* name;
    bool userFile;  // GTUSER.BBS is there
    bool carrier;
    std::vector<std::string> opened;
    bool local;
  } cases[] = {
      {"the sysop with a carrier", true, true, {"MESSAGES", "GTUSER.BBS"}, false},
      {"the sysop without one", true, false, {"MESSAGES", "GTUSER.BBS"}, true},
      {"no caller's file", false, true, {"MESSAGES"}, false},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    Copy(dir, "gt_info.txt", "MESSAGES");
    if (c.userFile) Copy(dir, "gt_user.bbs", "GTUSER.BBS");
    CallerFacts given;
    given.bbsType = 5;
    given.node = "7";
    std::vector<std::string> opened;
    std::vector<int> ports;
    DropFileSource source;
    source.gameDirectory = dir.path();
    source.carrier = [&](int port) {
      ports.push_back(port);
      return c.carrier;
    };
    source.opening = [&](const std::string& name) { opened.push_back(name); };
    // GT Power's information file is found first and leads to GTUSER.BBS. `opening` is called only
    // for a file that has been found, so the list of opened files stops at MESSAGES here.
    if (!c.userFile) {
      try {
        ParseDropFile(given, source);
        ADD_FAILURE() << c.name << ": no failure";
      } catch (const DropFileMissing& e) {
        EXPECT_EQ(e.Message(), "\"GTUSER.BBS\" not found!") << c.name;
      }
      EXPECT_EQ(opened, c.opened) << c.name;
      continue;
    }
    const DropFileFacts facts = ParseDropFile(given, source);
    EXPECT_EQ(opened, c.opened) << c.name;
    // The carrier is asked exactly once, and for port 2, from the COM2 in the information file:
    // the port must be read before the question is put.
    EXPECT_EQ(ports, std::vector<int>{2}) << c.name;
    EXPECT_EQ(facts.local, c.local) << c.name;
    EXPECT_TRUE(facts.snoop) << c.name;
    EXPECT_FALSE(facts.workstation) << c.name;
    EXPECT_TRUE(facts.caller.isSysop) << c.name;
    EXPECT_EQ(facts.caller.userFirst, "JOE") << c.name;
    EXPECT_EQ(facts.caller.boardName, "GT Test Board") << c.name;
    // ReadGtPower never touches the node, so the value given has to come back unchanged.
    EXPECT_EQ(facts.caller.node, "7") << c.name;
    EXPECT_EQ(facts.caller.msrPort, 766) << c.name;
  }
}

// 0 stands for "no usable port", so COM0 gives the same result as a name that is not a port.
// Numbers above 99 are refused, not cut down, and "COM1e300" counts as 1 because the digits end at
// the "e".
TEST(DropFileTest, ThePortNumberOfTheComPort) {
  struct Case {
    const char* comPort;
    int number;
  } cases[] = {
      {"COM1", 1},     {"com2", 2}, {"COM4:", 4}, {" COM99", 99}, {"COM0", 0},
      {"COM100", 0},   {"COM", 0},  {"LPT1", 0},  {"COM-1", 0},   {"COM99999999999999999999", 0},
      {"COM1e300", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ComPortNumber(c.comPort), c.number) << c.comPort;
}

TEST(DropFileTest, AnUnknownBbsTypeIsAClearMessage) {
  Reader r(12);
  auto exit = r.Read();
  ASSERT_TRUE(exit);
  EXPECT_NE(r.f.console->shown.find("BBS type 12"), std::string::npos);
}

// The drop file named with "/D" may override the type in SL2.DAT. The row with item 7 set to 9 and
// a DORINFO name ends up as type 3, but the one with item 7 set to 6 stays 6, since that type
// already reads DORINFO files.
TEST(DropFileTest, TheCommandLineNamesTheDropFileAndItsLayout) {
  struct Case {
    const char* name;
    int itemSeven;  // SL2.DAT's BBS type
    const char* fixture;
    const char* placedAs;  // in the game directory
    std::string tail;      // "$" stands for the game directory
    int bbsType;           // the layout read
    std::string userFirst;
  } cases[] = {
      {"DOOR32.SYS by its name", 3, "door32_stdio.sys", "node2/DOOR32.SYS", "2 /Dnode2/DOOR32.SYS", 8, "Joe"},
      {"a directory for item 7's layout", 8, "door32_stdio.sys", "node5/door32.sys", "5 /D node5", 8, "Joe"},
      {"DORINFOn.DEF by its name", 9, "wildcat_dorinfo.def", "n10/DORINFO10.DEF", "10 /D:$/n10/DORINFO10.DEF", 3,
       "SAM"},
      {"the node's DORINFO in a directory", 6, "wildcat_dorinfo.def", "n10/DORINFO10.DEF", "10 /Dn10", 6, "SAM"},
      {"another name keeps item 7", 9, "doorsys_stdio.sys", "node3/drop.txt", "3 /D=node3/drop.txt", 9, "Joe"},
  };
  for (const Case& c : cases) {
    Reader r(c.itemSeven);
    const std::filesystem::path placed = r.dir.File(c.placedAs);
    std::filesystem::create_directories(placed.parent_path());
    std::filesystem::copy_file(std::string(DOOR_TESTDATA) + "/" + c.fixture, placed);
    std::string tail = c.tail;
    // The temporary directory is known only now, so "$" is filled in here; it makes that row the
    // one with an absolute path.
    if (const auto at = tail.find('$'); at != std::string::npos) tail.replace(at, 1, r.dir.path());
    ParseCommandTail(r.s(), tail);
    EXPECT_FALSE(r.Read()) << c.name << ": " << r.f.console->shown;
    EXPECT_EQ(r.s().caller.bbsType, c.bbsType) << c.name;
    EXPECT_EQ(r.s().caller.userFirst, c.userFirst) << c.name;
  }
}

// A caller must have a name: it is what finds the caller's ship, and an empty
// one would mark the player's record free. Control characters never reach it.
TEST(DropFileTest, NamesLoseControlCharactersAndANamelessCallerIsRefused) {
  // The names are given with explicit lengths because a NUL inside a literal would otherwise end
  // the string. Only the control bytes go: of the sequence ESC "[2J", the printable "[2J" stays in
  // the name.
  struct Case {
    std::string realName;
    std::string first;  // empty: refused
    std::string last;
  } cases[] = {
      {std::string("Jo\0e Blo\x1b[2Jggs\x7f", 17), "Joe", "Blo[2Jggs"},
      {"\tAnn\r", "Ann", ""},
      {"", "", ""},
      {"   ", "", ""},
      {std::string("\0\x01\x1b", 3), "", ""},
  };
  for (const Case& c : cases) {
    Reader r(8);
    // The remaining lines are valid, with comm type 2, handle -1 and user record 7, so a refusal
    // can only be due to the name. The bell character after "Board" shows that the board name is
    // cleaned as well.
    WriteBytes(r.dir.File("DOOR32.SYS"),
               "2\r\n-1\r\n38400\r\nBoard\x07\r\n7\r\n" + c.realName + "\r\nAlias\r\n10\r\n30\r\n1\r\n1\r\n");
    ParseCommandTail(r.s(), "1");
    const auto exit = r.Read();
    if (!c.first.empty()) {
      EXPECT_FALSE(exit) << c.first << ": " << r.f.console->shown;
      EXPECT_EQ(r.s().caller.userFirst, c.first);
      EXPECT_EQ(r.s().caller.userLast, c.last);
      EXPECT_EQ(r.s().caller.boardName, "Board");
      continue;
    }
    ASSERT_TRUE(exit) << "a nameless caller was let in";
    EXPECT_EQ(exit->status, 1);
    const char* message = "The drop file gives the caller no name";
    EXPECT_NE(r.f.console->shown.find(message), std::string::npos) << r.f.console->shown;
    // The refusal must reach the console, the captured failure streams and the first line of
    // ERRORS.DOR.
    EXPECT_NE(r.f.failures.find(message), std::string::npos) << r.f.failures;
    std::ifstream log(r.dir.File("ERRORS.DOR"));
    std::string line;
    std::getline(log, line);
    EXPECT_TRUE(line.starts_with("Untrapped SL2(SUB1) Error>  62 Line>  2710  The drop file gives the caller no name"))
        << line;
  }
}

}  // namespace
}  // namespace starlane
