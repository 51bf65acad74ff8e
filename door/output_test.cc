// SendLine and its companions: destinations, colour, paging, abort and
// suspend, the time checks, the carrier, Pause and the screen strings.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>

#include "door/door.h"
#include "gamedb/testing.h"
#include "gamedb/text.h"
#include "testing/door_fakes.h"
#include "testing/screen_model.h"

namespace starlane {
namespace {

using testing::FakeSession;

// A remote session writes to the line in either case and to the console only with snoop on. A
// local one writes to the console whatever snoop says, and nothing to the line.
TEST(SendLineTest, GoesToTheDestinationsOfTheSession) {
  struct Case {
    bool local;
    bool snoop;
    bool toCaller;
    bool toScreen;
  } cases[] = {
      {false, true, true, true}, {false, false, true, false}, {true, true, false, true}, {true, false, false, true}};
  for (const Case& c : cases) {
    FakeSession f;
    f.session.terminal.local = c.local;
    f.session.terminal.snoop = c.snoop;
    SendLine(f.session, "Hello");
    EXPECT_EQ(f.line->sent.find("Hello\r\n") != std::string::npos, c.toCaller) << c.local << c.snoop;
    EXPECT_EQ(f.console->shown.find("Hello\r\n") != std::string::npos, c.toScreen) << c.local << c.snoop;
  }
}

// SendOutput adds one to lineCount for each call, whether or not a line end follows, so prompts
// use up the page as lines do.
TEST(SendLineTest, SendTextHasNoLineEndButCountsALine) {
  FakeSession f;
  SendText(f.session, "Prompt? ");
  EXPECT_EQ(f.line->sent, "Prompt? ");
  EXPECT_EQ(f.session.flow.lineCount, 1);
}

// Blink holds for one text only: the first call adds ";5" and clears the flag, so the second, with
// the same variable, goes out without it.
TEST(ColourizeTest, WrapsTheTextBoldOnBlackAndClearsBlink) {
  bool blink = true;
  EXPECT_EQ(Colourize("Hi", 3, blink), "\x1b[33;40;1;5mHi\x1b[0m");
  EXPECT_FALSE(blink);
  EXPECT_EQ(Colourize("Hi", 14, blink), "\x1b[31;40;1mHi\x1b[0m");  // the first digit only
}

// Graphics alone is enough to colour the game's output and does nothing for the editor. The fourth
// row shows the other rule: while a text file shows, ANSI by itself no longer colours.
TEST(ColourizeTest, TheGameColoursForAnsiOrGraphicsTheEditorOnlyForAnsi) {
  struct Case {
    DoorProgram program;
    bool ansi;
    bool textFileShows;
    bool graphics;
    bool coloured;
  } cases[] = {
      {DoorProgram::kGame, true, false, false, true},    {DoorProgram::kGame, false, false, true, true},
      {DoorProgram::kGame, true, true, true, true},      {DoorProgram::kGame, true, true, false, false},
      {DoorProgram::kGame, false, false, false, false},  {DoorProgram::kEditor, true, false, false, true},
      {DoorProgram::kEditor, false, false, true, false},
  };
  for (const Case& c : cases) {
    FakeSession f(c.program);
    f.session.terminal.ansi = c.ansi;
    f.session.terminal.textFileShows = c.textFileShows;
    f.session.terminal.graphics = c.graphics;
    f.session.terminal.colour = 2;
    SendLine(f.session, "x");
    EXPECT_EQ(f.line->sent.starts_with("\x1b[32;40;1mx\x1b[0m"), c.coloured)
        << static_cast<int>(c.program) << " " << c.ansi << " " << c.textFileShows << " " << c.graphics;
  }
}

TEST(PagingTest, TheTwentyThirdLinePromptsAndAnInputResetsTheCount) {
  FakeSession f;
  // 22 lines stay one short of the limit in SendOutput, which prompts when the count reaches 23.
  for (int i = 0; i < 22; ++i) SendLine(f.session, "line");
  EXPECT_EQ(f.line->sent.find("[ENTER] to continue"), std::string::npos);
  f.line->Type("\r");
  SendLine(f.session, "line 23");
  EXPECT_NE(f.line->sent.find("[ENTER] to continue, [E] to end "), std::string::npos);
  EXPECT_EQ(f.session.flow.lineCount, 0);
  EXPECT_EQ(f.session.flow.pageAnswer, "");

  // 20 lines before and 20 after the input are each below the limit but together well past it. No
  // prompt therefore means that the answer set the count back to 0.
  FakeSession g;
  for (int i = 0; i < 20; ++i) SendLine(g.session, "line");
  g.line->Type("x\r");
  InputLine(g.session, "? ");
  for (int i = 0; i < 20; ++i) SendLine(g.session, "line");
  EXPECT_EQ(g.line->sent.find("[ENTER] to continue"), std::string::npos);
}

TEST(PagingTest, AnswerEEndsTheListingAndThePromptIsErased) {
  FakeSession f;
  f.line->Type("e\r");
  for (int i = 0; i < 23; ++i) SendLine(f.session, "line");
  EXPECT_EQ(f.session.flow.pageAnswer, "E");
  // The prompt is overwritten with 40 blanks between two CRs.
  EXPECT_NE(f.line->sent.find("\r" + std::string(40, ' ') + "\r"), std::string::npos);
}

// SendLine does not stop a listing by itself: it sets pageAnswer to "E", and the code that writes
// the listing has to look at it. Here all six lines are still sent after the key.
TEST(AbortTest, CtrlXOrALocalCtrlKEndsTheListing) {
  for (bool local : {false, true}) {
    FakeSession f;
    if (local) {
      f.console->Type("\x0b");
    } else {
      f.line->Type("\x18");
    }
    for (int i = 0; i < 5; ++i) SendLine(f.session, "line");
    SendLine(f.session, "more");
    EXPECT_EQ(f.session.flow.pageAnswer, "E") << local;
    // When the key is seen with the first line, the count goes to 1, back to 0 and then up to 5
    // over the remaining five lines.
    EXPECT_LT(f.session.flow.lineCount, 6) << local;
  }
}

// The same code means different things on the two keyboards. From the caller, Ctrl-K empties both
// the stacked keys and the keys just read, so nothing is left that could set pageAnswer.
TEST(AbortTest, ACallersCtrlKDiscardsTheTypeAheadAndTheListingGoesOn) {
  FakeSession f;
  f.session.flow.stackedKeys = "M\r";
  f.line->Type("\x0b");
  SendLine(f.session, "line");
  EXPECT_EQ(f.session.flow.stackedKeys, "");
  EXPECT_EQ(f.session.flow.pageAnswer, "");
}

// A caller's key is stacked whatever its code. From the local keyboard, output that is not an
// answer's prompt stacks only codes above 31.
TEST(AbortTest, KeysTypedDuringOutputAreKeptForTheNextAnswer) {
  FakeSession f;
  f.line->Type("Q");
  SendLine(f.session, "line");
  EXPECT_EQ(f.session.flow.stackedKeys, "Q");
}

// Ctrl-S (19) calls PagingPrompt after the line is written, though the count is only 1. The empty
// answer leaves pageAnswer empty, so a suspended listing can go on.
TEST(AbortTest, CtrlSShowsThePagingPromptAtOnce) {
  FakeSession f;
  f.line->Type("\x13");
  f.line->Type("\r", 100);
  SendLine(f.session, "line");
  EXPECT_NE(f.line->sent.find("[ENTER] to continue, [E] to end "), std::string::npos);
  EXPECT_EQ(f.session.flow.pageAnswer, "");
}

// An "E" in commSettings clears the top bit of each byte: 0xE1 becomes 0x61, "a", and 0xB1 becomes
// 0x31, "1". This comes before the UTF-8 translation, which would find no high bytes left to
// translate.
TEST(SendRemoteTest, StripsToSevenBitsWithEvenParityAndTranslatesForUtf8Callers) {
  FakeSession f;
  f.session.caller.commSettings = "2400,E,7,1";
  SendRemote(f.session, "\xE1\xB1z");
  EXPECT_EQ(f.line->sent, "a1z");

  FakeSession g;
  g.session.caller.utf8Caller = true;
  SendRemote(g.session, "\xE1");
  EXPECT_EQ(g.line->sent, "\xC3\x9F");  // CP437 0xE1 is U+00DF
}

// A screen goes to the caller in one write when the program waits for the
// answer, and the echo of a burst of typed keys in one more.
TEST(SendRemoteTest, AScreenIsOneWriteAndABurstsEchoAnother) {
  FakeSession f;
  for (int i = 1; i <= 9; ++i) SendLine(f.session, "Line" + NumberText(i));
  EXPECT_EQ(f.line->writes, 0);
  f.line->Type("abc\r", 1000);
  EXPECT_EQ(InputLine(f.session, "Command? ").text, "abc");
  EXPECT_EQ(f.line->writes, 1);
  // The echo of the answer is still waiting here. Pause flushes the line before it sleeps, which
  // makes the second write.
  Pause(f.session, 1);
  EXPECT_EQ(f.line->writes, 2);
  EXPECT_TRUE(f.line->sent.ends_with("Line 9\r\nCommand? abc\r\n")) << f.line->sent;
}

TEST(SendRemoteTest, AStalledLineShowsFlowAndIsSentAgain) {
  FakeSession f;
  f.session.terminal.debug = true;
  // FlushLine tries again for as long as the result is a stall and the carrier holds. After the
  // two stalls, the flush that succeeds clears flowControl and redraws the status line.
  f.line->stalls = 2;
  // Four bytes are far below the 16384 that make SendRemote flush, so the stall is met only in
  // Pause.
  SendRemote(f.session, "data");
  Pause(f.session, 1);  // the output goes out when the program next waits
  EXPECT_EQ(f.line->sent, "data");
  EXPECT_NE(f.console->shown.find("FLOW "), std::string::npos);
  EXPECT_FALSE(f.session.status.flowControl);
  // The stall went through the trap as a device time-out of the send.
  EXPECT_NE(f.console->shown.find("ERL=  64007 ERR= 24"), std::string::npos);
}

TEST(TimeLimitTest, APassedDeadlineEndsTheSessionThroughTheExitPath) {
  testing::TempDir dir;
  FakeSession f;
  f.session.run.gameDirectory = dir.path();
  // CheckTimeLimit removes timeoffFile only while directExit is off, and does so before it sends
  // the message.
  f.session.caller.directExit = false;
  f.session.caller.timeoffFile = "TIMEOFF1.DOR";
  std::ofstream(dir.File("TIMEOFF1.DOR")) << "1\r\n";
  // The check needs the clock to be past the deadline, not just at it, so one second back is the
  // least that ends the session. The line itself is sent first.
  f.session.clock.sessionDeadline = f.clock.Seconds() - 1;
  auto exit = f.ExitOf([&] { SendLine(f.session, "line"); });
  ASSERT_TRUE(exit);
  EXPECT_NE(f.line->sent.find("You have Exceeded your Time Limit!\r\n"), std::string::npos);
  EXPECT_NE(f.line->sent.find("Returning to monitor..."), std::string::npos);
  EXPECT_FALSE(std::ifstream(dir.File("TIMEOFF1.DOR")).good());
}

TEST(TimeWarningTest, OnlyInTheLastThreeMinutesOncePerArmingWithFewerMinutes) {
  FakeSession f;
  const int now = f.clock.Seconds();
  f.session.clock.warningArmed = true;
  // The warning opens 180 seconds before the deadline. With 200 left it is still 20 seconds away,
  // and the warning stays armed.
  f.session.clock.sessionDeadline = now + 200;
  SendLine(f.session, "a");
  EXPECT_EQ(f.line->sent.find("remaining"), std::string::npos);

  // With 170 seconds left the warning time passed 10 seconds ago, and 170 / 60 gives 2 whole
  // minutes. The cursor stands at column 1 after "b", so only the bell comes before the text.
  f.session.clock.sessionDeadline = now + 170;
  SendLine(f.session, "b");
  EXPECT_NE(f.line->sent.find("\a** You have 2 minutes remaining!! **\r\n"), std::string::npos);
  EXPECT_FALSE(f.session.clock.warningArmed);
  EXPECT_EQ(f.session.clock.lastWarnedMinutes, 2);

  f.line->sent.clear();
  f.session.clock.warningArmed = true;
  // A warning held back because the minutes have not dropped stays armed. That is why line "d" can
  // warn without the flag being set again, once 110 seconds are left and 110 / 60 gives 1.
  SendLine(f.session, "c");  // still 2 minutes: not again
  EXPECT_EQ(f.line->sent.find("remaining"), std::string::npos);
  f.clock.Advance(60000);
  SendLine(f.session, "d");
  EXPECT_NE(f.line->sent.find("** You have 1 minutes remaining!! **"), std::string::npos);
}

// The prompt leaves the cursor past column 1, so TimeWarning ends that row before its text, and
// SendOutput then writes the prompt again. The second pass cannot warn again, because the first
// has cleared warningArmed.
TEST(TimeWarningTest, StandsOnALineOfItsOwnAndThePromptFollowsAgain) {
  FakeSession f;
  f.session.clock.warningArmed = true;
  f.session.clock.sessionDeadline = f.clock.Seconds() + 100;
  f.line->Type("x\r");
  EXPECT_EQ(InputLine(f.session, "Command? ").text, "x");
  EXPECT_NE(f.line->sent.find("Command? \a\r\n** You have 1 minutes remaining!! **\r\nCommand? x"), std::string::npos)
      << f.line->sent;
}

// A result on the ANSI screen is held by the paging prompt (on row 24) before
// an output would erase it, unless the caller has seen it or typed ahead.
TEST(UnreadResultTest, IsHeldBeforeItIsErased) {
  struct Case {
    const char* name;
    bool ansi;
    std::string result;
    std::function<void(FakeSession&)> between;
    std::string erase;
    bool held;
  };
  // The codes come from a session of their own because the plain case needs them too: it sends a
  // real erase sequence while its own screen codes are empty.
  const ScreenCodes codes = [] {
    DoorSession s;
    SetScreenCodes(s.terminal, true);
    return s.terminal.screen;
  }();
  const auto nothing = [](FakeSession&) {};
  // ClearLower erases rows 20 to 23, so it covers a result on row 22. Row21 and Row22 each erase
  // their own row, so only Row22 touches that result. A title in brackets is never marked as
  // unread, and Pause drops the marks.
  const Case cases[] = {
      {"ClearLower after a result", true, codes.Row22 + "Done.", nothing, codes.ClearLower, true},
      {"the same row written again", true, codes.Row22 + "Done.", nothing, codes.Row22 + "Next", true},
      {"another row written", true, codes.Row22 + "Done.", nothing, codes.Row21 + "Next", false},
      {"a cleared screen", true, "Sold!", nothing, "\x1b[2J", true},
      {"a title only", true, codes.Row20 + "[Port]", nothing, codes.ClearLower, false},
      {"a pause in between", true, codes.Row22 + "Done.", [](FakeSession& f) { Pause(f.session, 1); }, codes.ClearLower,
       false},
      {"an answer in between", true, codes.Row22 + "Done.",
       [](FakeSession& f) {
         f.line->Type("\r");
         InputLine(f.session, "Prompt? ");
       },
       codes.ClearLower, false},
      {"keys typed ahead", true, codes.Row22 + "Done.", [](FakeSession& f) { f.line->Type("m\r"); }, codes.ClearLower,
       false},
      {"plain screens", false, "Done.", nothing, codes.ClearLower, false},
  };
  for (const Case& c : cases) {
    FakeSession f;
    // With ansi off ClearLower is empty, and MayHoldScreen takes that as a screen that is not to
    // be held, whatever the text erases.
    SetScreenCodes(f.session.terminal, c.ansi);
    SendLine(f.session, c.result);
    c.between(f);
    f.line->sent.clear();
    // This Enter must come only once the prompt waits. If it could be read earlier it would count
    // as type-ahead, and the screen would not be held at all.
    f.line->Type("\r", 1000);  // the caller's Enter, should the screen be held
    SendLine(f.session, c.erase);
    // The result left the cursor above row 24, so HoldScreen saves the cursor and moves to row 24
    // for the prompt. SendRaw adds no colour codes, which lets the whole string be found in one
    // piece.
    const std::string hold = "\x1b[s\x1b[24;1H\x1b[K[ENTER] to continue, [E] to end ";
    const auto held = f.line->sent.find(hold);
    EXPECT_EQ(held != std::string::npos, c.held) << c.name << ": " << f.line->sent;
    if (c.held) {
      EXPECT_LT(held, f.line->sent.find(c.erase)) << c.name;
      EXPECT_NE(f.line->sent.find("\x1b[u"), std::string::npos) << c.name << ": the cursor goes back";
    }
  }
}

// A result on the last line of a full screen stays in sight under the hold,
// on the caller's 80 x 25 screen as on the 24 rows of one that scrolls there.
TEST(UnreadResultTest, TheLastLineOfAFullScreenIsNotOverwrittenByTheHold) {
  for (const bool scrollsAt24 : {false, true}) {
    FakeSession f;
    SetScreenCodes(f.session.terminal, true);
    // The region goes only to the model terminal, ahead of the bytes sent. The session knows
    // nothing of it and must send what suits both kinds of screen.
    const std::string region = scrollsAt24 ? "\x1b[1;24r" : "";
    for (int line = 1; line <= 30; ++line) {
      SendLine(f.session, "Line " + std::to_string(line));
      f.session.flow.lineCount = 0;
    }
    // The session now has its cursor on row 24, column 1, with this text on row 23. A caller's
    // screen that scrolls only at row 25 has the text on row 24 and the cursor below it, so a
    // prompt moved to row 24 would overwrite it. HoldScreen therefore writes the prompt where the
    // cursor stands.
    SendLine(f.session, "You have 190 credits.");
    const std::size_t from = f.line->sent.size();
    f.line->Type("\r", 1000);
    SendText(f.session, "\x1b[2J");
    const std::string sent = f.line->sent;
    const auto held = sent.find("[ENTER] to continue, [E] to end ", from);
    ASSERT_NE(held, std::string::npos) << sent.substr(from);
    // The prompt is 32 characters long, so the bytes end right after it. The model shows what the
    // caller sees while the prompt waits, before the erase, and needs all the output from the
    // start to have the earlier lines on screen.
    const harness::Terminal screen(region + sent.substr(0, held + 32));
    EXPECT_TRUE(screen.Shows("You have 190 credits.")) << scrollsAt24 << "\n" << screen.Text();
    EXPECT_TRUE(screen.Shows("Line 30")) << scrollsAt24 << "\n" << screen.Text();
  }
}

TEST(MidnightTest, ADeadlinePastMidnightIsBroughtBackAfterAPause) {
  FakeSession f(DoorProgram::kGame, 86398);
  // The deadline is 86998, past the 86400 seconds of a day. At 86398 the rollover waits 4 seconds,
  // to second 2 of the new day, and then takes off 86400, leaving 598. Taken off before the wait,
  // it would make the clock of 86398 look far past the deadline.
  f.session.clock.sessionDeadline = 86398 + 600;
  f.session.clock.midnightPending = true;
  SendLine(f.session, "tick");
  EXPECT_FALSE(f.session.clock.midnightPending);
  EXPECT_EQ(f.session.clock.sessionDeadline, 86398 + 600 - 86400);
  EXPECT_GE(f.clock.Seconds(), 2);
  EXPECT_LT(f.clock.Seconds(), 10);
}

// CheckCarrier sets carrierLost before it calls ReturnToBBS, so output on the way out does not
// start the exit again. Without a completed log-on it goes straight to EndProgram, and the online
// mark is not touched.
TEST(CarrierTest, ALostCarrierEndsAtOnceOrThroughTheExitPathWhenLoggedIn) {
  for (bool loggedIn : {false, true}) {
    FakeSession f;
    bool cleared = false;
    f.session.run.hooks.clearOnlineMark = [&] { cleared = true; };
    f.session.flow.loggedIn = loggedIn;
    f.line->carrier = false;
    auto exit = f.ExitOf([&] { SendLine(f.session, "x"); });
    ASSERT_TRUE(exit) << loggedIn;
    EXPECT_EQ(exit->status, 0);
    EXPECT_NE(f.console->shown.find("Carrier Dropped, Exiting Gracefully!"), std::string::npos);
    EXPECT_EQ(cleared, loggedIn);
    EXPECT_EQ(f.console->shown.find("Returning to") != std::string::npos, loggedIn);
  }
}

// For a local session the presence of the console takes the place of the carrier. SendOutput
// checks the carrier for remote sessions only, so the loss is looked for here through InputLine.
TEST(CarrierTest, ALocalSessionEndsWhenItsTerminalGoesAway) {
  FakeSession f;
  f.MakeLocal();
  f.console->present = false;
  EXPECT_TRUE(f.ExitOf([&] { InputLine(f.session, "? "); }));
}

// The exit path's own screens (the closing screen's paging prompt) wait for
// nobody once the local terminal is gone: a closed window leaves no program
// behind.
TEST(CarrierTest, TheExitWaitsForNoAnswerFromALocalTerminalThatIsGone) {
  FakeSession f;
  f.MakeLocal();
  f.session.flow.loggedIn = true;
  // With this set CheckCarrier returns at once and cannot end the program, so InputLine itself has
  // to come back without an answer.
  f.session.flow.carrierLost = true;  // as the exit path sets it before its closing screen
  f.console->present = false;
  int waits = 0;
  f.waiter->nextInput = [&waits]() -> long long {
    // Makes a wait that would never end fail the test instead of hanging it.
    if (++waits > 1000) throw std::runtime_error("still waiting for a terminal that is gone");
    return -1;
  };
  EXPECT_NO_THROW(InputLine(f.session, "[ENTER] to continue, [E] to end "));
  EXPECT_EQ(waits, 0);
}

TEST(PauseTest, WaitsTheWholeSecondsAndAcrossMidnight) {
  FakeSession f;
  const long long start = f.clock.Milliseconds();
  Pause(f.session, 3);
  EXPECT_GE(f.clock.Milliseconds() - start, 3000);
  // Pause sleeps to the end in one go, rounded up to a millisecond, so 100 milliseconds of leeway
  // is enough. The same bound after Pause(0) shows that it returns without sleeping.
  EXPECT_LT(f.clock.Milliseconds() - start, 3100);
  Pause(f.session, 0);
  EXPECT_LT(f.clock.Milliseconds() - start, 3100);

  // The end, 86401, lies past midnight and becomes second 1 of the new day. Pause first sleeps
  // until the clock has started again, then for what is left.
  FakeSession g(DoorProgram::kGame, 86399);
  Pause(g.session, 2);
  EXPECT_EQ(g.clock.Seconds(), 1);
}

TEST(WindowTest, DrawsAFramedBoxThatNeverPages) {
  FakeSession f;
  // One more counted line would make 23 and bring up the paging prompt inside the box.
  f.session.flow.lineCount = 22;
  DrawWindow(f.session, "T", 2, 70, 3, 20, 5);
  // The width is cut to 79 - column = 9.
  const std::string shade(9, '\xB1');
  // The box takes rows 2 to 4, with the title two columns in from the left edge, at 72. The middle
  // row is one shade, seven blanks and one shade, again 9 wide. Saving and restoring the cursor
  // puts it back where it stood.
  const std::string expected = std::string("\x1b[s") + "\x1b[2;70H" + shade + "\x1b[2;72HT" + "\x1b[3;70H\xB1" +
                               std::string(7, ' ') + "\xB1" + "\x1b[4;70H" + shade + "\x1b[u";
  EXPECT_EQ(f.line->sent, expected);
  EXPECT_EQ(f.session.flow.lineCount, 0);
}

// The command panel after a long listing: no paging prompt in the panel.
TEST(WindowTest, TheCommandPanelNeverPages) {
  testing::TempDir dir;
  {
    // The inner block closes the file before the panel is read, so all six lines have reached it.
    // Binary mode keeps each CR LF as written.
    std::ofstream panel(dir.File("SL2CMNDS.DAT"), std::ios::binary);
    for (int i = 1; i <= 6; ++i) panel << "panel line " << i << "\r\n";
  }
  FakeSession f;
  f.session.run.gameDirectory = dir.path();
  f.session.terminal.ansi = true;
  // Counted on from 20, the panel's third line would reach 23 and prompt.
  f.session.flow.lineCount = 20;
  ShowCommandHelp(f.session);
  EXPECT_NE(f.line->sent.find("panel line 6"), std::string::npos);
  EXPECT_EQ(f.line->sent.find("[ENTER] to continue"), std::string::npos);
}

TEST(ScreenCodesTest, AnsiFillsAndPlainEmpties) {
  FakeSession f;
  SetScreenCodes(f.session.terminal, true);
  EXPECT_EQ(f.session.terminal.screen.Row20, "\x1b[20;1H\x1b[K");
  // Four erases with three moves down between them clear rows 20 to 23 and leave the cursor on row
  // 23. ESC "[1B" never scrolls and keeps the column.
  EXPECT_EQ(f.session.terminal.screen.ClearLower, "\x1b[20;1H\x1b[K\x1b[1B\x1b[K\x1b[1B\x1b[K\x1b[1B\x1b[K");
  SetScreenCodes(f.session.terminal, false);
  // Empty codes let the same output go to a plain terminal as text alone. MayHoldScreen also goes
  // by an empty ClearLower to tell such a terminal.
  EXPECT_EQ(f.session.terminal.screen.Row18, "");
  EXPECT_EQ(f.session.terminal.screen.ClearEol, "");
}

TEST(PlaySoundTest, AnsiMusicBellOrNothing) {
  struct Case {
    bool ansi;
    int tune;
    std::string sent;
    bool bell = false;  // the caller's terminal plays no music (/B)
    // Rows that leave out the last two fields stand for a terminal that plays music. In this table
    // tunes 1 and 5 fall back to the bell, while 0, 2 and 4 stay silent wherever no music is sent.
    bool music = true;  // the player said the terminal plays music
  } cases[] = {
      {true, 4, "\x1b[MBT200O5L12P19CP19C\x0e"},
      {true, 0, ""},
      {false, 2, ""},
      {false, 4, ""},
      {false, 1, "\a"},
      {false, 5, "\a"},
      {true, 5, "\a", true},
      {true, 4, "", true},
      {true, 0, "", true},
      {false, 1, "\a", true},
      // Not said: never the music sequence, a bell as with /B.
      {true, 5, "\a", false, false},
      {true, 4, "", false, false},
      {true, 1, "\a", false, false},
      {false, 1, "\a", false, false},
  };
  for (const Case& c : cases) {
    FakeSession f;
    f.session.terminal.ansi = c.ansi;
    f.session.caller.bellForMusic = c.bell;
    f.session.terminal.playsMusic = c.music;
    PlaySound(f.session, c.tune);
    EXPECT_EQ(f.line->sent, c.sent) << c.ansi << " " << c.tune << " " << c.bell << " " << c.music;
  }
}

TEST(StatusLineTest, ShowsNodeLineUserVersionAndTime) {
  FakeSession f;
  f.session.caller.node = "2";
  f.session.caller.useFossil = true;
  f.session.caller.commSettings = "2400,E,7,1";
  f.session.status.network = true;
  f.session.status.aliases = true;
  f.session.status.playerName = "Zorro";
  ShowStatusLine(f.session);
  // Positions in this string count from 0 and screen columns from 1, so the name at 33 stands in
  // column 34. At 79 characters the line ends short of column 80, where Print would wrap the
  // cursor.
  std::string line(79, ' ');
  line.replace(0, 6, "Node 2");
  line[7] = 'F';
  line[9] = '7';
  line[11] = 'N';
  line.replace(13, 10, "Joe Bloggs");
  line.replace(33, 7, "(Zorro)");
  line.replace(53, 16, "Starlane ][ 6.31");
  EXPECT_NE(f.console->shown.find("\x1b[25;1H\x1b[0;1;33;44m" + line), std::string::npos);
  // The time is written separately at column 71, over the blank end of the line above.
  EXPECT_NE(f.console->shown.find("\x1b[25;71H\x1b[0;1;33;44m 30:00  "), std::string::npos);

  // The editor's status line is looked for in separate pieces, each with its own cursor position
  // and in another colour than the game's.
  FakeSession e(DoorProgram::kEditor);
  ShowStatusLine(e.session);
  EXPECT_NE(e.console->shown.find("\x1b[25;32H\x1b[0;1;36;44mSLEDIT"), std::string::npos);
  EXPECT_NE(e.console->shown.find("\x1b[25;61H\x1b[0;1;36;44mNode: 1 "), std::string::npos);
}

TEST(TextFileTest, ShowsTheHeaderAndLinesAndAMissingFileSilently) {
  testing::TempDir dir;
  // The two lines end differently, CR LF and a bare LF, and both must reach the caller with CR LF.
  std::ofstream(dir.File("SLOPENG.DAT")) << "first\r\nsecond\n";
  FakeSession f;
  f.session.run.gameDirectory = dir.path();
  f.session.terminal.ansi = true;
  // With graphics off the lines of the file go out without colour codes although ANSI is on, which
  // is why they can be matched as plain text.
  f.session.terminal.graphics = false;
  EXPECT_TRUE(ShowTextFile(f.session, "SLOPENG.DAT"));
  const std::string plain = f.line->sent;
  EXPECT_NE(plain.find("\r\n[Ctrl X] / [Ctrl K] aborts  [Ctrl S] suspends\r\n\r\nfirst\r\nsecond\r\n"),
            std::string::npos);
  EXPECT_TRUE(f.session.terminal.ansi);
  // Were this left on, ANSI alone would no longer colour the game's output after the file.
  EXPECT_FALSE(f.session.terminal.textFileShows);

  f.line->sent.clear();
  // The caller sees nothing of the failure; the return value and openFailed are what tell the
  // calling code.
  EXPECT_FALSE(ShowTextFile(f.session, "MISSING.DAT"));
  EXPECT_EQ(f.line->sent, "");
  EXPECT_TRUE(f.session.flow.openFailed);
}

// The test screen's own account of what a terminal would wrap or scroll.
TEST(ScreenModelTest, CountsWhatRunsPastColumn80AndWhatScrolls) {
  // Filling column 80 is not yet an overflow here, whereas Screen::Print wraps at once. Eight
  // characters from column 75 need column 82, so two run over. A line end scrolls on row 25 but
  // not on row 24, and clearing the screen forgets an earlier scroll.
  struct Case {
    std::string bytes;
    int overflows;
    bool scrolled;
  } cases[] = {
      {std::string(80, 'x') + "\r\n", 0, false},      {std::string(81, 'x'), 1, false},
      {"\x1b[1;75H" + std::string(8, 'x'), 2, false}, {"\x1b[25;1Hlast\r\n", 0, true},
      {"\x1b[25;1Hlast\r\n\x1b[2J\x1b[H", 0, false},  {"\x1b[24;1Hone\r\n", 0, false},
  };
  for (const Case& c : cases) {
    const harness::Terminal screen(c.bytes);
    EXPECT_EQ(screen.Overflows(), c.overflows) << harness::Terminal(c.bytes).Text();
    EXPECT_EQ(screen.ScrolledSinceCleared(), c.scrolled) << c.bytes.size();
  }
}

}  // namespace
}  // namespace starlane
