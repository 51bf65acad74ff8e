// The error trap: its rules per program and the lines of ERRORS.DOR.
#include <gtest/gtest.h>

#include <fstream>

#include "door/door.h"
#include "gamedb/testing.h"
#include "gamedb/text_file.h"
#include "testing/door_fakes.h"

namespace starlane {
namespace {

using testing::FakeSession;

// ErrorLogLine() puts two spaces before the code and before the location, whatever their number of
// digits. The game and maintenance share the SL2 prefix, and only the editor logs as SLE.
TEST(ErrorLogTest, TheLineOfEachProgram) {
  struct Case {
    DoorProgram program;
    int code;
    int location;
    const char* line;
  } cases[] = {
      {DoorProgram::kGame, 53, 1001, "Untrapped SL2(SUB1) Error>  53 Line>  1001"},
      {DoorProgram::kMaintenance, 62, 1002, "Untrapped SL2(SUB1) Error>  62 Line>  1002"},
      {DoorProgram::kEditor, 75, 64020, "Untrapped SLE(SUB1) Error>  75 Line>  64020"},
  };
  for (const Case& c : cases) {
    FakeSession f(c.program);
    EXPECT_EQ(ErrorLogLine(f.session, c.code, c.location), c.line);
  }
}

// What the trap does with one failure: continue (false), or end the program.
struct RuleCase {
  const char* name;
  DoorProgram program;
  int code;
  int location;
  // True when Trapped() must return false and let the caller go on; false when the failure must
  // end the program and leave a line in ERRORS.DOR.
  bool continues;
  // The value flow.openFailed must have afterwards. A case that continues need not set it: a
  // failed delete goes on with the flag still clear.
  bool openFailed;
};

TEST(TrapTest, TheRulesOfEachProgram) {
  // The outcome depends on program, location and code together. Code 53 on a text file continues
  // in the game but ends maintenance, and for the TIMEOFF file codes 53 and 64 continue while 70
  // ends the game.
  const RuleCase cases[] = {
      {"delete", DoorProgram::kGame, 53, kTrapDeleteFile, true, 0},
      {"text file", DoorProgram::kGame, 53, kTrapOpenTextFile, true, 1},
      {"text file, editor", DoorProgram::kEditor, 70, kTrapOpenTextFile, true, 1},
      {"text file, maintenance", DoorProgram::kMaintenance, 53, kTrapOpenTextFile, false, 0},
      {"timeoff missing", DoorProgram::kGame, 53, kTrapOpenTimeoff, true, 1},
      {"timeoff bad name", DoorProgram::kGame, 64, kTrapOpenTimeoff, true, 1},
      {"timeoff denied", DoorProgram::kGame, 70, kTrapOpenTimeoff, false, 0},
      {"config", DoorProgram::kMaintenance, 53, kTrapOpenConfig, true, 1},
      {"game data", DoorProgram::kGame, 62, kTrapGameData, false, 0},
      {"small files", DoorProgram::kEditor, 53, kTrapSmallFiles, false, 0},
      {"serial open", DoorProgram::kGame, 53, kTrapOpenLine, false, 0},
  };
  for (const RuleCase& c : cases) {
    // A new directory and session for each case, so that neither a log nor an openFailed flag left
    // by an earlier case can satisfy the checks.
    testing::TempDir dir;
    FakeSession f(c.program);
    f.session.run.gameDirectory = dir.path();
    bool continued = false;
    // Trapped() returns false when it continues after a failure, hence the negation. When the trap
    // ends the program the assignment is never reached, so `continued` stays false and `exit`
    // holds the status instead.
    auto exit = f.ExitOf(
        [&] { continued = !Trapped(f.session, c.location, [&] { throw GameError(c.code, "op", "failed"); }); });
    EXPECT_EQ(continued, c.continues) << c.name;
    EXPECT_EQ(exit.has_value(), !c.continues) << c.name;
    EXPECT_EQ(f.session.flow.openFailed, c.openFailed) << c.name;
    const auto log = ReadTextLines(dir.File("ERRORS.DOR"));
    EXPECT_EQ(log.has_value(), !c.continues) << c.name;
    if (log) {
      // The log holds exactly one line: the ErrorLogLine() text, two spaces, then the message
      // given to the GameError.
      EXPECT_EQ(*log, std::vector<std::string>{ErrorLogLine(f.session, c.code, c.location) + "  failed"}) << c.name;
      EXPECT_EQ(exit->status, 1);
      EXPECT_NE(f.console->shown.find("An untrapped error has been recorded to ERRORS.DOR. If the error"),
                std::string::npos);
      EXPECT_EQ(f.line->sent, "") << c.name;  // nothing reaches the caller
    }
  }
}

TEST(TrapTest, AMissingConfigWaitsThreeSecondsExceptInMaintenance) {
  for (DoorProgram program : {DoorProgram::kGame, DoorProgram::kMaintenance}) {
    FakeSession f(program);
    const long long start = f.clock.Milliseconds();
    EXPECT_FALSE(Trapped(f.session, kTrapOpenConfig, [] { throw GameError(53, "Open SL2.DAT", "missing"); }));
    EXPECT_NE(f.console->shown.find("SL2.DAT file missing. Using SL2 default info."), std::string::npos);
    // Comparing the two conditions checks both directions: the game must use up at least 3000 ms
    // of the session's clock, and maintenance must stay below that.
    EXPECT_EQ(f.clock.Milliseconds() - start >= 3000, program == DoorProgram::kGame);
  }
}

TEST(TrapTest, DeviceErrorsAreRetriedButNotForEver) {
  FakeSession f;
  int attempts = 0;
  EXPECT_TRUE(Trapped(f.session, kTrapGameData, [&] {
    // Attempts 1 and 2 throw and attempt 3 succeeds, so Trapped() returns true as if nothing had
    // failed, with the counter at 3.
    if (++attempts < 3) throw GameError(kErrDeviceIO, "GetRecord SLDATA.DAT", "EIO");
  }));
  EXPECT_EQ(attempts, 3);

  testing::TempDir dir;
  FakeSession g;
  g.session.run.gameDirectory = dir.path();
  // This operation fails on every attempt, so the retries run out (kDeviceRetries) and the error
  // ends the program. The retries leave no lines of their own: the log has just the final one,
  // with code 57.
  EXPECT_TRUE(g.ExitOf([&] { Trapped(g.session, kTrapGameData, [] { throw GameError(kErrDeviceIO, "x", "EIO"); }); }));
  EXPECT_EQ(*ReadTextLines(dir.File("ERRORS.DOR")),
            std::vector<std::string>{"Untrapped SL2(SUB1) Error>  57 Line>  1001  EIO"});
}

TEST(TrapTest, TheDebugLineNamesLocationAndCode) {
  struct Case {
    DoorProgram program;
    const char* line;
  } cases[] = {
      {DoorProgram::kGame, "SL2SUB(1) DEBUG Error Trap Entry ERL=  2710 ERR= 53"},
      {DoorProgram::kEditor, "SLESUB(1) DEBUG Error Trap Entry ERL=  2710 ERR= 53"},
      {DoorProgram::kMaintenance, "SLMSUB(1) DEBUG Error Trap Entry ERL=  1000 ERR= 53"},
  };
  for (const Case& c : cases) {
    FakeSession f(c.program);
    f.session.terminal.debug = true;
    // Trapped() is called here without ExitOf(), so each program needs a failure it continues
    // after. A missing text file would end maintenance, which therefore fails at deleting a file.
    const int location = c.program == DoorProgram::kMaintenance ? kTrapDeleteFile : kTrapOpenTextFile;
    Trapped(f.session, location, [] { throw GameError(53, "op", "missing"); });
    EXPECT_NE(f.console->shown.find(c.line), std::string::npos) << f.console->shown;
  }
}

TEST(TrapTest, ANumberBeyondRangeIsZeroWithTheDebugLine) {
  FakeSession f;
  f.session.terminal.debug = true;
  // Fifty nines are about 1e50, far beyond the single-precision limit of about 3.4e38, yet they
  // fit InputLine()'s default length of 128. The overflow is therefore met when the answer is
  // converted, and code 6 at location 999 lets the program go on.
  f.line->Type(std::string(50, '9') + "\r");
  EXPECT_EQ(InputLine(f.session, "? ").number, 0);
  EXPECT_NE(f.console->shown.find("ERL=  999 ERR= 6"), std::string::npos);
  // The range applies to the size of the number, so -1e40 overflows as well.
  EXPECT_TRUE(AnswerOverflows("-1" + std::string(40, '0')));
  EXPECT_FALSE(AnswerOverflows("32767"));
}

TEST(TrapTest, TheLocationOfAnErrorThatReachedTheTop) {
  // The file named in the GameError's operation text decides the location, not the code; a text
  // that names no known file gives kTrapItself.
  EXPECT_EQ(TrapLocationOf(GameError(62, "GetRecord SLDATA.DAT", "x")), kTrapGameData);
  EXPECT_EQ(TrapLocationOf(GameError(53, "PutRecord SLTEAM.DAT", "x")), kTrapSmallFiles);
  EXPECT_EQ(TrapLocationOf(GameError(75, "Somewhere", "x")), kTrapItself);
}

TEST(TrapTest, AnUnwritableLogStillEndsTheProgramAndSaysWhy) {
  FakeSession f;
  // A directory that does not exist makes the append to ERRORS.DOR fail, which leaves the console
  // as the place to report the error.
  f.session.run.gameDirectory = "/nonexistent/starlane";
  auto exit = f.ExitOf([&] { UntrappedError(f.session, 61, kTrapGameData, "SLDATA.DAT: No space left on device"); });
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->status, 1);
  EXPECT_NE(f.console->shown.find("Untrapped SL2(SUB1) Error>  61 Line>  1001  SLDATA.DAT: No space left on device"),
            std::string::npos)
      << f.console->shown;
  // The reason the log failed is shown in addition to the error line, so neither failure hides the
  // other, and the exit status is still 1.
  EXPECT_NE(f.console->shown.find("(ERRORS.DOR cannot be written: "), std::string::npos) << f.console->shown;
}

}  // namespace
}  // namespace starlane
