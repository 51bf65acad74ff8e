// The sysop's keys, chat, snooping, the forced log-off and the exit paths.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <functional>

#include <filesystem>
#include <fstream>

#include "door/door.h"
#include "gamedb/testing.h"
#include "gamedb/text_file.h"
#include "testing/door_fakes.h"

namespace starlane {
namespace {

using testing::FakeSession;

// HandleSysopKey drops every scan code outside 66 to 68 unless the program is the game, so the
// editor rows expect nothing from 59, 60 and 65. Scan code 61 passes that check in the game but
// has no case of its own and falls to the default.
TEST(SysopKeyTest, EachProgramKnowsItsKeys) {
  struct Case {
    DoorProgram program;
    int scan;
    bool exits;
    int shells;
    bool localSound;
  } cases[] = {
      {DoorProgram::kGame, 59, true, 0, false},    {DoorProgram::kGame, 60, false, 1, false},
      {DoorProgram::kGame, 65, false, 0, true},    {DoorProgram::kGame, 61, false, 0, false},
      {DoorProgram::kEditor, 59, false, 0, false}, {DoorProgram::kEditor, 60, false, 0, false},
      {DoorProgram::kEditor, 65, false, 0, false},
  };
  for (const Case& c : cases) {
    FakeSession f(c.program);
    // Switched on in every row, so that the editor's missing shell is due to the program check and
    // not to the setting that ShellAllowed asks for.
    f.session.status.shellKey = true;
    int shells = 0;
    // With the hook set, RunShell calls it instead of forking, so the test counts shells without
    // starting a process.
    f.session.run.hooks.runShell = [&] { ++shells; };
    // F1 leaves by an exception: ReturnToBBS throws DoorExit, and ExitOf hands it back as an
    // optional. An empty result means that the key returned normally.
    const bool exited = f.ExitOf([&] { HandleSysopKey(f.session, c.scan); }).has_value();
    EXPECT_EQ(exited, c.exits) << static_cast<int>(c.program) << " " << c.scan;
    EXPECT_EQ(shells, c.shells) << c.scan;
    EXPECT_EQ(f.session.caller.localSound, c.localSound) << c.scan;
  }
}

// F2 opens a shell only when the sysop switched it on, and only for the sysop
// at the keyboard or on a console no caller can be on.
TEST(SysopKeyTest, TheShellNeedsTheSettingAndAConsoleNoCallerIsOn) {
  // The setting is checked before anything else, so the first row is refused although both /L and
  // the machine's console would allow a shell. With the setting on, either of the two is enough,
  // as the third and fourth rows show.
  struct Case {
    const char* name;
    bool switchedOn;
    bool localOption;
    bool machineConsole;
    int shells;
    const char* notice;
  } cases[] = {
      {"off, /L", false, true, true, 0, "The shell key is off: set STARLANE_SYSOP_SHELL=1 to switch it on."},
      {"off, the machine's console", false, false, true, 0, "The shell key is off"},
      {"on, /L on any terminal", true, true, false, 1, nullptr},
      {"on, the machine's console", true, false, true, 1, nullptr},
      {"on, a console that may be the caller's", true, false, false, 0, "No shell: this console may be the caller's"},
  };
  for (const Case& c : cases) {
    FakeSession f;
    // A local session may have no line, which is why the check of the caller's line below is
    // guarded against null.
    if (c.localOption) f.MakeLocal();
    f.session.status.shellKey = c.switchedOn;
    f.console->machineConsole = c.machineConsole;
    int shells = 0;
    f.session.run.hooks.runShell = [&] { ++shells; };
    HandleSysopKey(f.session, 60);
    EXPECT_EQ(shells, c.shells) << c.name;
    if (c.notice != nullptr) {
      EXPECT_NE(f.console->shown.find(c.notice), std::string::npos) << c.name;
    }
    // The refusals go through ShowLocal. The caller must not learn from the line that the sysop
    // tried to open a shell.
    if (f.line != nullptr) {
      EXPECT_EQ(f.line->sent.find("shell"), std::string::npos) << c.name;
    }
  }
}

TEST(SnoopTest, F9SwitchesTheLocalScreenOffAndOn) {
  FakeSession f;
  // The fake session starts with snooping on, so the first F9 switches it off and the second one
  // on again.
  HandleSysopKey(f.session, 67);
  EXPECT_FALSE(f.session.terminal.snoop);
  SendLine(f.session, "hidden");
  EXPECT_EQ(f.console->shown.find("hidden"), std::string::npos);
  HandleSysopKey(f.session, 67);
  EXPECT_TRUE(f.session.terminal.snoop);
  // ToggleSnoop shows this text while the snoop flag is still false, so ShowLocal has to reach the
  // console whatever the flag says.
  EXPECT_NE(f.console->shown.find("\x1b[24;1HSNOOP ON\r\n"), std::string::npos);
  // In local mode the screen is the session's own display. ToggleSnoop returns at once there, and
  // the flag stays true instead of flipping to false.
  f.MakeLocal();
  ToggleSnoop(f.session);
  EXPECT_TRUE(f.session.terminal.snoop);
}

TEST(SnoopTest, TheStatusLineStaysOffTheScreenTheSysopSwitchedOff) {
  FakeSession f;
  f.line->stalls = 1;  // a stall draws "FLOW " on the status line when watched
  ToggleSnoop(f.session);
  // Taken after the switch-off, because ToggleSnoop itself clears the screen and that output must
  // not count as a difference.
  const std::string before = f.console->shown;
  // Two ways to the status line are tried while snooping is off: the direct call here, and the
  // stall that the next SendLine runs into.
  ShowStatusLine(f.session);
  SendLine(f.session, "x");
  EXPECT_EQ(f.console->shown, before);
  ToggleSnoop(f.session);
  // Row 25 is the status line. ToggleSnoop sets the flag before it calls ShowStatusLine; in the
  // other order the line would stay undrawn.
  EXPECT_NE(f.console->shown.find("\x1b[25;1H"), std::string::npos);
}

TEST(ChatTest, TheChatDoesNotCountAgainstTheCallersTime) {
  FakeSession f;
  // SysopChat notes the seconds left on entry and sets the deadline to the time at the end plus
  // that number. The difference taken here must therefore come out the same afterwards, though the
  // clock has moved on by ten minutes.
  const double left = f.session.clock.sessionDeadline - f.clock.Seconds();
  f.line->Type("hello sysop\r");
  // Talk every four minutes (the keyboard time-out still holds), for ten.
  f.console->Type("four minutes in\r", 4 * 60 * 1000);
  f.line->Type("eight minutes in\r", 8 * 60 * 1000);
  f.console->Type("ten minutes of talk\r", 10 * 60 * 1000);
  // ESC from the sysop makes InputLine return with escape set, which is what ends the chat loop.
  // Without it the loop would go on asking for lines.
  f.console->Type("\x1b", 10 * 60 * 1000 + 100);
  HandleSysopKey(f.session, 68);
  EXPECT_NE(f.line->sent.find("Hi Joe!  This is Sam Sysop,\r\n"), std::string::npos);
  EXPECT_NE(f.console->shown.find("SysOp - Hit ESC to exit chat mode"), std::string::npos);
  EXPECT_NE(f.line->sent.find("hello sysop"), std::string::npos);
  EXPECT_NE(f.line->sent.find("ten minutes of talk"), std::string::npos);  // the sysop's keys reach the caller
  EXPECT_NE(f.line->sent.find("Chat mode terminated\r\n\r\n"), std::string::npos);
  // After 600 seconds of chat the deadline must have moved by 600 seconds too. Left alone, it
  // would leave the caller ten minutes short.
  EXPECT_EQ(f.session.clock.sessionDeadline - f.clock.Seconds(), left);
  // The end of the chat also restarts the time allowed for an answer, at 240 seconds, so that the
  // caller is not timed out over the interrupted prompt.
  EXPECT_EQ(f.session.clock.keyboardDeadline, f.clock.Seconds() + 240);
  // The sysop's ESC ended the chat, not the caller's next answer, which
  // stacks commands again.
  f.line->Type("next;more\r");
  // Chat lines are read with noStacking and keep their semicolons. This ordinary prompt splits at
  // the semicolon again: "next" is the answer, and "more" is left for a later one.
  const Answer next = InputLine(f.session, "? ");
  EXPECT_EQ(next.text, "next");
  EXPECT_FALSE(next.escape);
}

// The two names are joined by a blank and trimmed. "Sam" with no last name gives "Sam " and then
// "Sam"; two empty names give a lone blank, which trims to nothing and is replaced by "the sysop".
TEST(ChatTest, TheGreetingNamesTheSysopOrSaysTheSysop) {
  struct Case {
    const char* first;
    const char* last;
    const char* greeting;
  };
  for (const Case& c :
       {Case{"Sam", "Sysop", "Hi Joe!  This is Sam Sysop,\r\n"}, Case{"Sam", "", "Hi Joe!  This is Sam,\r\n"},
        Case{"", "", "Hi Joe!  This is the sysop,\r\n"}}) {
    FakeSession f;
    f.session.caller.sysopFirst = c.first;
    f.session.caller.sysopLast = c.last;
    // The greeting is sent before the first chat line is read, so an ESC is all the input the case
    // needs.
    f.console->Type("\x1b", 100);
    SysopChat(f.session);
    EXPECT_NE(f.line->sent.find(c.greeting), std::string::npos) << c.first << "/" << c.last << ": " << f.line->sent;
  }
}

TEST(ChatTest, RefusedInLocalMode) {
  FakeSession f;
  f.MakeLocal();
  // The refusal comes before the greeting and before any change to the clock, so this call needs
  // no typed ESC to return.
  SysopChat(f.session);
  EXPECT_NE(f.console->shown.find("Cannot Chat in Local mode"), std::string::npos);
}

TEST(ForceLogoffTest, AnEmptyAnswerChangesNothingAMinuteCountWarnsTheCaller) {
  FakeSession f;
  const double before = f.session.clock.sessionDeadline;
  // A bare Enter gives an empty answer, and ForceLogoffWarning returns before it sends the message
  // or touches the deadline.
  f.console->Type("\r");
  HandleSysopKey(f.session, 66);
  EXPECT_NE(f.console->shown.find("SysOp, how many minutes till user is forced off [30] "), std::string::npos);
  EXPECT_EQ(f.session.clock.sessionDeadline, before);

  f.session.caller.boardName = "Test Board";
  // A low value stands for a caller who was already warned close to the end. The new time must
  // raise it to 5 again, or the warnings for the minutes above it would not come back.
  f.session.clock.lastWarnedMinutes = 1;
  f.console->Type("2\r");
  HandleSysopKey(f.session, 66);
  const std::string stars(15, '*');
  // The fake caller has no ANSI row codes here, so the four lines arrive as plain text one after
  // the other. The blank in "in 2" comes from NumberText, not from the literal before it.
  EXPECT_NE(f.line->sent.find("     " + stars + "> IMPORTANT MESSAGE <" + stars + "\r\n" +
                              "Sam Sysop needs to use Test Board!  It will be closing down\r\n" +
                              "in 2 minutes!  Please complete what you are doing within that time\r\n" + "     " +
                              stars + ">   END OF MESSAGE  <" + stars + "\r\n"),
            std::string::npos);
  // Two minutes replace the 30 that were left: the new deadline is now + 2 * 60, whatever the old
  // one was.
  EXPECT_EQ(f.session.clock.sessionDeadline, f.clock.Seconds() + 120);
  EXPECT_EQ(f.session.clock.lastWarnedMinutes, 5);

  // Two minutes later the caller is forced off, after the warning.
  f.session.clock.warningArmed = true;
  // The key comes at 130 seconds, ten past the new deadline of 120, so the time runs out while the
  // caller is being prompted.
  f.line->Type("\r", 130000);
  auto exit = f.ExitOf([&] {
    InputLine(f.session, "Command? ");
    InputLine(f.session, "Command? ");
  });
  ASSERT_TRUE(exit);
  EXPECT_NE(f.line->sent.find("You have Exceeded your Time Limit!"), std::string::npos);
}

// A waiter on the test clock that also asks poll whether the descriptors it
// was given are ready already: such a wait would return at once, for ever.
class ReadyCountingWaiter : public Waiter {
 public:
  explicit ReadyCountingWaiter(testing::FakeClock& clock) : clock_(clock) {}
  // Negative descriptors are left out, as they stand for nothing to poll. The poll has a zero
  // time-out and never blocks; the fake clock moves on by the full wait even when a descriptor is
  // ready, so a faulty wait is counted and the test still ends.
  void WaitForInput(const std::vector<int>& descriptors, int ms) override {
    std::vector<pollfd> fds;
    for (int fd : descriptors) {
      if (fd >= 0) fds.push_back({fd, POLLIN, 0});
    }
    if (!fds.empty() && ::poll(fds.data(), fds.size(), 0) > 0) ++readyWaits;
    clock_.Advance(ms);
  }
  void Sleep(int ms) override { clock_.Advance(ms); }
  // Counts waits, not descriptors: a wait with two ready descriptors adds one.
  int readyWaits = 0;

 private:
  // Borrowed from the FakeSession, which has to outlive the waits made through this object.
  testing::FakeClock& clock_;
};

TEST(ForceLogoffTest, TheSysopsAnswerDoesNotSpinOnTheCallersKeys) {
  int pair[2];
  // The door reads and writes pair[0]; pair[1] plays the caller's end. Real descriptors are needed
  // because the waiter polls them.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  FakeSession f;
  f.session.run.line = MakeStreamLine(pair[0]);
  // The session now has a stream line, so the pointer to the fake one must not be used any more.
  f.line = nullptr;
  ASSERT_TRUE(f.session.run.line->Activate());
  auto waiter = std::make_unique<ReadyCountingWaiter>(f.clock);
  // The session takes over the waiter two lines down; this plain pointer is kept to read the count
  // afterwards.
  ReadyCountingWaiter* counting = waiter.get();
  f.session.run.waiter = std::move(waiter);
  ASSERT_EQ(::write(pair[1], "x", 1), 1);  // the caller typed while the sysop thinks
  // The answer comes two seconds later, so the prompt has to wait while the caller's byte is
  // already there to be read.
  f.console->Type("2\r", 2000);
  HandleSysopKey(f.session, 66);
  EXPECT_EQ(f.session.clock.sessionDeadline, f.clock.Seconds() + 120);
  // A wait that included the caller's descriptor with its byte still unread would return at once
  // under a real waiter, and the prompt would loop at full speed until the sysop answered.
  EXPECT_EQ(counting->readyWaits, 0);
  // The line goes first, while its descriptor is still open; the test closes both ends itself.
  f.session.run.line.reset();
  ::close(pair[0]);
  ::close(pair[1]);
}

// Outside the game the default is NumberText plus a blank, so 30 becomes " 30 " between the
// brackets, where the game shows "[30]".
TEST(ForceLogoffTest, TheEditorShowsTheMinutesWithBlanks) {
  FakeSession f(DoorProgram::kEditor);
  f.console->Type("\r");
  HandleSysopKey(f.session, 66);
  EXPECT_NE(f.console->shown.find("forced off [ 30 ] "), std::string::npos);
}

// One way out: the session's settings, then the farewell and the program that must follow from
// them.
struct ExitCase {
  const char* name;
  DoorProgram program;
  bool localOption;
  bool gmonMode;
  bool directExit;
  int bbsType;
  const char* farewell;
  const char* next;  // program started in place, "" = none
};

// DOOR.SYS names no board: the direct exit's farewell says
// where it goes all the same.
TEST(ReturnToBbsTest, TheDirectFarewellWithoutABoardNameSaysTheBbs) {
  // The game and the editor choose the farewell in separate branches, and both must fall back to
  // the same words.
  for (const DoorProgram program : {DoorProgram::kGame, DoorProgram::kEditor}) {
    testing::TempDir dir;
    FakeSession f(program);
    f.session.run.gameDirectory = dir.path();
    f.session.caller.directExit = true;
    f.session.caller.boardName = "";
    f.ExitOf([&] { ReturnToBBS(f.session); });
    EXPECT_NE(f.line->sent.find("Returning to the BBS...\r\n"), std::string::npos) << f.line->sent;
  }
}

// The order of the tests in ReturnToBBS matters. /L comes first; then the game looks at gmonMode
// before directExit, and the editor the other way round. BBS type 6 turns directExit on before the
// farewell is chosen, so its row ends like a direct exit although the flag starts false.
TEST(ReturnToBbsTest, FarewellAndWhatComesNext) {
  const ExitCase cases[] = {
      {"local", DoorProgram::kGame, true, false, true, 0, "Returning to DOS...", ""},
      {"gmon", DoorProgram::kGame, false, true, false, 0, "Returning to Gmon...", "./GMON"},
      {"direct", DoorProgram::kGame, false, false, true, 3, "Returning to Test Board...", ""},
      {"monitor", DoorProgram::kGame, false, false, false, 0, "Returning to monitor...", "MONITOR1"},
      {"forem", DoorProgram::kGame, false, false, false, 6, "Returning to Test Board...", ""},
      {"editor direct before gmon", DoorProgram::kEditor, false, true, true, 0, "Returning to Test Board...", ""},
      {"editor gmon", DoorProgram::kEditor, false, true, false, 0, "Returning to Gmon...", "./GMON"},
      {"editor monitor", DoorProgram::kEditor, false, false, false, 0, "Returning to monitor...", "MONITOR1"},
  };
  for (const ExitCase& c : cases) {
    testing::TempDir dir;
    FakeSession f(c.program);
    f.session.run.gameDirectory = dir.path();
    f.session.caller.localOption = c.localOption;
    f.session.caller.gmonMode = c.gmonMode;
    f.session.caller.directExit = c.directExit;
    f.session.caller.bbsType = c.bbsType;
    // ReturnToBBS drops one trailing slash from paths longer than three characters, so the
    // handover's directory must be "/bbs/gmon".
    f.session.caller.monitorPath = "/bbs/gmon/";
    // The online mark is cleared only for a caller who has logged in; without this the game rows
    // would count none.
    f.session.flow.loggedIn = true;
    f.session.caller.pointsFile = "POINTS1.DOR";
    int closed = 0, cleared = 0, topTen = 0, allClosed = 0;
    f.session.run.hooks.closeGameData = [&] { ++closed; };
    f.session.run.hooks.clearOnlineMark = [&] { ++cleared; };
    f.session.run.hooks.writeTopTen = [&] { ++topTen; };
    f.session.run.hooks.closeAllFiles = [&] { ++allClosed; };
    auto exit = f.ExitOf([&] { ReturnToBBS(f.session); });
    ASSERT_TRUE(exit) << c.name;
    EXPECT_NE(f.line->sent.find(c.farewell), std::string::npos) << c.name;
    // A direct exit carries no handover, which the table writes as an empty string.
    EXPECT_EQ(exit->handover ? exit->handover->program : "", c.next) << c.name;
    if (exit->handover && std::string(c.next) == "./GMON") {
      EXPECT_EQ(exit->handover->directory, "/bbs/gmon") << c.name;
    }
    const bool game = c.program == DoorProgram::kGame;
    EXPECT_EQ(closed, 1) << c.name;
    // At least once, since closing all files again on the way out does no harm to what is tested
    // here; the game data above must be closed exactly once.
    EXPECT_GE(allClosed, 1) << c.name;
    EXPECT_EQ(cleared, game ? 1 : 0) << c.name;
    EXPECT_EQ(topTen, game && !c.localOption ? 1 : 0) << c.name;
    EXPECT_TRUE(f.session.flow.carrierLost) << c.name;
    EXPECT_EQ(f.line->deactivations, 1) << c.name;
    // Type 6 has to be named separately, because c.directExit is the value before ReturnToBBS
    // changes it.
    const bool points = !c.directExit && c.bbsType != 6 && !c.localOption;
    EXPECT_EQ(ReadTextLines(dir.File("POINTS1.DOR")).has_value(), points) << c.name;
  }
}

TEST(ReturnToBbsTest, TheGameShowsTheClosingScreenForItsColourSetting) {
  testing::TempDir dir;
  std::ofstream(dir.File("SLCLOSEC.DAT")) << "colour goodbye\r\n";
  std::ofstream(dir.File("SLCLOSEG.DAT")) << "plain goodbye\r\n";
  for (const bool ansi : {false, true}) {
    FakeSession f;
    f.session.run.gameDirectory = dir.path();
    f.session.terminal.ansi = ansi;
    EXPECT_TRUE(f.ExitOf([&] { ReturnToBBS(f.session); }));
    EXPECT_NE(f.line->sent.find(ansi ? "colour goodbye" : "plain goodbye"), std::string::npos);
  }
  // The editor shares the directory with both files, yet shows neither: the closing screen belongs
  // to the game's branch.
  FakeSession e(DoorProgram::kEditor);
  e.session.run.gameDirectory = dir.path();
  EXPECT_TRUE(e.ExitOf([&] { ReturnToBBS(e.session); }));
  EXPECT_EQ(e.line->sent.find("goodbye"), std::string::npos);
}

// The last screen waits for the caller's key, kLeavingWaitSeconds at most,
// and only for a caller who can still read it.
TEST(ReturnToBbsTest, TheLastScreenWaitsForAKeyOfACallerWhoCanReadIt) {
  const struct {
    const char* name;
    long long keyAtMs;  // -1: no key
    long long waitedMs;
    std::function<void(FakeSession&)> setUp;
  } cases[] = {
      {"a key", 3000, 3000, [](FakeSession&) {}},
      {"a key just before the time-out", kLeavingWaitSeconds * 1000 - 100, kLeavingWaitSeconds * 1000 - 100,
       [](FakeSession&) {}},
      {"no key", -1, kLeavingWaitSeconds * 1000, [](FakeSession&) {}},
      {"typed ahead", 0, 0, [](FakeSession&) {}},
      {"hung up", 3000, 0, [](FakeSession& f) { f.line->carrier = false; }},
      {"keyboard time-out", 3000, 0, [](FakeSession& f) { f.session.clock.callerIdle = true; }},
      {"the editor's caller", 3000, 3000, [](FakeSession&) {}},
  };
  for (const auto& c : cases) {
    FakeSession f(std::string(c.name) == "the editor's caller" ? DoorProgram::kEditor : DoorProgram::kGame);
    c.setUp(f);
    // A key due at 0 ms is already there when the wait would begin, so WaitBeforeLeaving returns
    // without waiting and the "typed ahead" row expects 0.
    if (c.keyAtMs >= 0) f.line->Type("x", c.keyAtMs);
    const long long start = f.clock.Milliseconds();
    ASSERT_TRUE(f.ExitOf([&] { ReturnToBBS(f.session); })) << c.name;
    // The clock moves only as the session waits, so the time passed is exactly the length of the
    // last wait.
    EXPECT_EQ(f.clock.Milliseconds() - start, c.waitedMs) << c.name;
    // The flag marks the wait while it runs and must be down again on every way out of it, also
    // where the wait never began.
    EXPECT_FALSE(f.session.flow.lastScreenWait) << c.name;
  }
  FakeSession local;
  local.MakeLocal();
  const long long start = local.clock.Milliseconds();
  ASSERT_TRUE(local.ExitOf([&] { ReturnToBBS(local.session); }));
  EXPECT_EQ(local.clock.Milliseconds(), start) << "the sysop at the keyboard";
}

// SendLine notices the lost carrier and leaves through the closing screen, whose 60 lines are more
// than one screenful. ReturnToBBS sets carrierLost before showing it, so that no prompt waits for
// a caller who is gone.
TEST(ReturnToBbsTest, AHungUpCallerCannotHoldTheExitAtAPagingPrompt) {
  testing::TempDir dir;
  {
    std::ofstream out(dir.File("SLCLOSEG.DAT"));
    for (int i = 0; i < 60; ++i) out << "closing line " << i << "\r\n";
  }
  FakeSession f;
  f.session.run.gameDirectory = dir.path();
  f.session.flow.loggedIn = true;
  f.line->carrier = false;
  auto exit = f.ExitOf([&] { SendLine(f.session, "x"); });
  ASSERT_TRUE(exit);
  // The limit is one minute past noon, in seconds after midnight: 43200 + 60.
  EXPECT_LT(f.clock.Seconds(), 12 * 3600 + 60);
}

TEST(HandOverTest, StartsTheOtherProgramWithTheSameArguments) {
  testing::TempDir dir;
  std::ofstream(dir.File("SLMAINT")) << "#!/bin/sh\n";
  // HandOver checks with access() that the program may be executed, so the file needs its execute
  // bit. It is not run here: HandOver merely throws the DoorExit that names it.
  std::filesystem::permissions(dir.File("SLMAINT"), std::filesystem::perms::owner_all);
  FakeSession f;
  f.session.run.programDirectory = dir.path();
  f.session.run.gameDirectory = dir.path();
  f.session.run.commandArgs = {"2", "/F"};
  int closed = 0;
  f.session.run.hooks.closeAllFiles = [&] { ++closed; };
  auto exit = f.ExitOf([&] { HandOver(f.session, "SLMAINT"); });
  ASSERT_TRUE(exit && exit->handover);
  EXPECT_EQ(exit->handover->program, dir.File("SLMAINT"));
  EXPECT_EQ(exit->handover->args, (std::vector<std::string>{"2", "/F"}));
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(ReadTextLines(dir.File("ERRORS.DOR")).has_value());
}

// A program that is missing, or there but not runnable, is an untrapped
// error of the program handing over, in every program's log line.
TEST(HandOverTest, AProgramThatCannotBeStartedIsLogged) {
  const struct {
    DoorProgram program;
    const char* next;
    bool present;
    const char* logged;
  } cases[] = {
      {DoorProgram::kGame, "SLMAINT", false, "Untrapped SL2(SUB1) Error>  53 Line>  64008"},
      {DoorProgram::kGame, "SLEDIT", true, "Untrapped SL2(SUB1) Error>  53 Line>  64008"},
      {DoorProgram::kEditor, "SL2", false, "Untrapped SLE(SUB1) Error>  53 Line>  64008"},
      {DoorProgram::kMaintenance, "SL2", false, "Untrapped SL2(SUB1) Error>  53 Line>  64008"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    // A missing file and one without the execute bit both fail the access() check, and both are
    // logged with the same numbers; they differ in the system's message at the end.
    if (c.present) std::ofstream(dir.File(c.next)) << "not a program\n";  // no execute permission
    FakeSession f(c.program);
    f.session.run.programDirectory = dir.path();
    f.session.run.gameDirectory = dir.path();
    auto exit = f.ExitOf([&] { HandOver(f.session, c.next); });
    ASSERT_TRUE(exit) << c.next;
    // UntrappedError ends the program itself with status 1, so the handover after it in HandOver
    // is never thrown.
    EXPECT_FALSE(exit->handover) << c.next;
    EXPECT_EQ(exit->status, 1) << c.next;
    const auto log = ReadTextLines(dir.File("ERRORS.DOR"));
    ASSERT_TRUE(log && log->size() == 1) << c.next;
    // The line goes on with the program that could not be started and why.
    EXPECT_EQ(log->front().rfind(std::string(c.logged) + "  " + dir.File(c.next) + ": ", 0), 0u) << log->front();
    EXPECT_NE(f.console->shown.find("Cannot start " + dir.File(c.next)), std::string::npos) << f.console->shown;
    EXPECT_NE(f.console->shown.find("An untrapped error has been recorded to ERRORS.DOR."), std::string::npos);
    // The notices are for the sysop's console; nothing about the failed start may reach the
    // caller.
    EXPECT_EQ(f.line->sent, "") << c.next;
  }
}

}  // namespace
}  // namespace starlane
