// InputLine: stacking, repeat, editing, limits, wrap, time-out, masking, the
// editor's differences, and the keys that belong to the local console only.
#include <gtest/gtest.h>

#include "door/door.h"
#include "gamedb/testing.h"
#include "testing/door_fakes.h"

namespace starlane {
namespace {

using testing::FakeSession;

// The answers InputLine returns for `typed`, one per CR, each read with `options`.
std::vector<std::string> Answers(FakeSession& f, const std::string& typed, int count,
                                 const InputOptions& options = {}) {
  // All of the text is queued before the first call, so a later call is served by what an earlier
  // one left: the rest of a stacked line, or keys not yet read.
  f.line->Type(typed);
  std::vector<std::string> answers;
  for (int i = 0; i < count; ++i) answers.push_back(InputLine(f.session, "? ", options).text);
  return answers;
}

TEST(StackingTest, SemicolonsAndSpacesSplitTheAnswer) {
  struct Case {
    const char* typed;
    bool keepSpaces;
    bool noStacking;
    std::vector<std::string> answers;
  } cases[] = {
      {"M;12;Y\r", false, false, {"M", "12", "Y"}}, {"M 12 Y\r", false, false, {"M", "12", "Y"}},
      {"M 12;Y\r", true, false, {"M 12", "Y"}},     {"Joe Bloggs\r", true, false, {"Joe Bloggs"}},
      {"a;b c\r", false, true, {"a;b c"}},
  };
  for (const Case& c : cases) {
    FakeSession f;
    const InputOptions options{.keepSpaces = c.keepSpaces, .noStacking = c.noStacking};
    // The count comes from the expected list, so "M;12;Y" is read by three calls although it holds
    // a single Enter. With noStacking one call must take the whole of "a;b c".
    EXPECT_EQ(Answers(f, c.typed, static_cast<int>(c.answers.size()), options), c.answers) << c.typed;
    // The last part must leave nothing behind, or the next prompt of a real session would be
    // answered by a leftover.
    EXPECT_EQ(f.session.flow.stackedKeys, "") << c.typed;
  }
}

TEST(UpperCaseTest, OnlyTheAnswerAskedSoIsUpperCased) {
  FakeSession f;
  // One line feeds two calls with different options. The second part has to stay on the stack as
  // typed: if the whole line were upper-cased at once, the second answer would be "CD".
  f.line->Type("ab;cd\r");
  EXPECT_EQ(InputLine(f.session, "? ", {.upperCase = true}).text, "AB");
  EXPECT_EQ(InputLine(f.session, "? ").text, "cd");
}

TEST(TypeAheadTest, TheSysopsEnterBeforeThePromptIsWrittenEndsTheAnswer) {
  // Keys the sysop types while a listing runs drop Enter, but an Enter that
  // is already waiting when a prompt is written belongs to that answer (the
  // answer to a paging prompt is often typed that fast).
  FakeSession f;
  f.MakeLocal();
  f.console->Type("\r");
  SendLine(f.session, "a line");
  EXPECT_EQ(f.session.flow.stackedKeys, "");
  f.console->Type("\r");
  EXPECT_EQ(InputLine(f.session, "[ENTER] to continue, [E] to end ").text, "");
  // This line also proves that the Enter before it was used up by the paging prompt. Had it stayed
  // queued, this answer would be empty instead of "ac".
  f.console->Type("ab\bc\r");
  EXPECT_EQ(InputLine(f.session, "? ").text, "ac");
}

TEST(RepeatTest, ASlashStoresTheLineAndCtrlRReplaysItWithItsStack) {
  FakeSession f;
  EXPECT_EQ(Answers(f, "W/\r", 1), std::vector<std::string>{"W"});
  EXPECT_EQ(f.session.flow.repeatLine, "W");
  // Ctrl-R (0x12) needs no Enter after it, and the "x" already typed is replaced by the stored
  // line rather than put in front of it.
  EXPECT_EQ(Answers(f, "x\x12", 1), std::vector<std::string>{"W"});

  FakeSession g;
  EXPECT_EQ(Answers(g, "M;5/\r", 2), (std::vector<std::string>{"M", "5"}));
  // The slash stored the line before it was split, so one Ctrl-R yields both answers again.
  EXPECT_EQ(Answers(g, "\x12", 2), (std::vector<std::string>{"M", "5"}));
}

TEST(EditingTest, BackspaceErasesOnBothSidesAndDelCountsAsBackspace) {
  FakeSession f;
  // The literal is in two pieces because a hex escape takes every hex digit that follows: "\x7fd"
  // would be read as one character. Backspace removes the b and DEL the c, which leaves "ad".
  f.line->Type(
      "ab\bc\x7f"
      "d\r");
  EXPECT_EQ(InputLine(f.session, "? ").text, "ad");
  EXPECT_NE(f.line->sent.find("b\b \b"), std::string::npos);
  // The local screen steps left with 0x1D where the line gets a backspace, so the two sides are
  // checked for different bytes.
  EXPECT_NE(f.console->shown.find("b\x1d \x1d"), std::string::npos);
}

TEST(EditingTest, ControlKeysAreIgnoredAndHighBitsStrippedInTheGame) {
  FakeSession f;
  // 0xE1 without its high bit is 0x61, an "a", which gives the last letter of "a~{a".
  EXPECT_EQ(Answers(f, "a\x01~{\xE1\r", 1), std::vector<std::string>{"a~{a"});
  FakeSession e(DoorProgram::kEditor);
  // The editor drops 0xE1 instead of stripping it, and refuses "~" and "{" as well. Stripping
  // would have given "aaz".
  EXPECT_EQ(Answers(e, "a\x01~{\xE1z\r", 1), std::vector<std::string>{"az"});
}

TEST(LimitTest, TheLongestAnswerIgnoresFurtherKeysAndHoldsForOneAnswer) {
  FakeSession f;
  EXPECT_EQ(Answers(f, "abcdefg\r", 1, {.longest = 5}), std::vector<std::string>{"abcde"});
  // The same session is used again with default options: 128 characters of the 130 are kept, so
  // the limit of 5 has gone with its answer.
  EXPECT_EQ(Answers(f, std::string(130, 'x') + "\r", 1)[0].size(), 128u);
}

TEST(LimitTest, APagingPromptWhileThePromptIsWrittenKeepsTheLimit) {
  // Ctrl-S typed ahead runs the paging prompt inside the answer's prompt;
  // that inner answer must not reset the limit of the outer one.
  FakeSession f;
  // The first Enter answers the inner paging prompt, and "abcdefg" is left for the outer one,
  // which must still cut it to five.
  f.line->Type("\x13\rabcdefg\r");
  EXPECT_EQ(InputLine(f.session, "Name? ", {.longest = 5}).text, "abcde");
  EXPECT_NE(f.line->sent.find("[ENTER] to continue, [E] to end "), std::string::npos);
}

TEST(WrapTest, TheUnfinishedWordStartsTheNextLine) {
  FakeSession f;
  // "hello worl" already fills the ten places, so the line breaks before the unfinished word. The
  // returned text keeps its trailing space.
  f.line->Type("hello worldwide\r");
  EXPECT_EQ(InputLine(f.session, "", {.longest = 10, .wrap = true, .keepSpaces = true}).text, "hello ");
  // The carried word, then what the caller typed meanwhile; the next answer
  // no longer wraps.
  EXPECT_EQ(f.session.flow.stackedKeys.substr(0, 5), "world");
  EXPECT_EQ(InputLine(f.session, "", {.keepSpaces = true}).text, "worldwide");
}

TEST(WrapTest, ASpaceNearTheEndEndsTheLine) {
  FakeSession f;
  // The space is the ninth character, close enough to the limit of ten to end the line, and it is
  // not returned. The earlier space in "hello " was the sixth and did not end its line.
  f.line->Type("abcdefgh ij\r");
  EXPECT_EQ(InputLine(f.session, "", {.longest = 10, .wrap = true, .keepSpaces = true}).text, "abcdefgh");
}

TEST(TimeoutTest, ARemoteAnswerThatTakesTooLongEndsTheSession) {
  FakeSession f;
  // The setting is text and counts minutes, so the deadline is 120 seconds after the noon start.
  // If the key at 119 seconds restarted it, the exit would come near 239 seconds, outside the
  // bounds below.
  f.session.clock.keyboardTimeout = "2";
  f.line->Type("ab");  // keys typed do not move the deadline
  f.line->Type("c", 119000);
  auto exit = f.ExitOf([&] { InputLine(f.session, "? "); });
  ASSERT_TRUE(exit);
  EXPECT_NE(f.line->sent.find("KeyBoard timeout.. Logging you off!\r\n"), std::string::npos);
  EXPECT_GE(f.clock.Seconds(), 12 * 3600 + 120);
  EXPECT_LE(f.clock.Seconds(), 12 * 3600 + 122);
}

TEST(TimeoutTest, AnAnswerWhoseDeadlineFallsAfterMidnightTimesOut) {
  FakeSession f(DoorProgram::kGame, 86400 - 30);
  f.session.clock.keyboardTimeout = "2";
  // Without a session deadline, the keyboard time-out is left as the reason for the exit.
  f.session.clock.sessionDeadline = kNoDeadline;
  f.line->Type("late\r", 10 * 60 * 1000);  // long after the time-out
  auto exit = f.ExitOf([&] { InputLine(f.session, "? "); });
  ASSERT_TRUE(exit);
  EXPECT_NE(f.line->sent.find("KeyBoard timeout.. Logging you off!\r\n"), std::string::npos);
  // The clock starts 30 seconds before midnight and begins again at 0, so 120 seconds of waiting
  // end at 90. A deadline kept as 86490 would never be reached by such a clock.
  EXPECT_GE(f.clock.Seconds(), 90);
  EXPECT_LE(f.clock.Seconds(), 92);
}

TEST(TimeoutTest, ALocalSessionNeverTimesOut) {
  FakeSession f;
  f.MakeLocal();
  f.session.clock.keyboardTimeout = "1";
  // The time limit lies two hours ahead, well past the ten minutes of waiting, so it cannot end
  // the session in place of the time-out under test.
  f.session.clock.sessionDeadline = 12 * 3600 + 7200;
  f.console->Type("ok\r", 10 * 60 * 1000);
  EXPECT_EQ(InputLine(f.session, "? ").text, "ok");
}

TEST(TimeoutTest, TheEditorChecksTheDeadlineOnlyAtOutput) {
  // The game ends the waiting caller at the deadline; the editor only at the
  // output after the answer (the echo of its line end).
  for (DoorProgram program : {DoorProgram::kGame, DoorProgram::kEditor}) {
    FakeSession f(program);
    f.session.clock.sessionDeadline = 12 * 3600 + 10;
    f.line->Type("y\r", 60000);
    EXPECT_TRUE(f.ExitOf([&] { InputLine(f.session, "? "); }));
    // One comparison covers both programs: the game must have left before the key came at 60
    // seconds, the editor not until after it.
    EXPECT_EQ(f.clock.Seconds() >= 12 * 3600 + 60, program == DoorProgram::kEditor);
    EXPECT_NE(f.line->sent.find("You have Exceeded your Time Limit!"), std::string::npos);
  }
}

// Waiting for an answer wakes only for what is due: the status line's clock
// once a second while the sysop watches it, otherwise nothing before the
// keyboard time-out; a key ends the wait when it comes.
TEST(IdleTest, TheWaitWakesOnlyForTheClockTheDeadlinesAndKeys) {
  struct Case {
    const char* name;
    bool watched;  // the sysop's status line shows its clock
    bool typed;    // a key comes after 2.5 seconds
    long long minWaits, maxWaits;
  } cases[] = {
      {"unwatched, until the time-out", false, false, 1, 3},
      {"watched, until the time-out", true, false, 299, 302},
      {"unwatched, a key", false, true, 1, 3},
  };
  for (const Case& c : cases) {
    FakeSession f;
    // Five minutes with one wake a second make about 300 waits when the clock is watched;
    // unwatched, the same time passes in at most three.
    f.session.terminal.snoop = c.watched;
    f.session.clock.keyboardTimeout = "5";
    if (c.typed) f.line->Type("x\r", 2500);
    const long long start = f.clock.Milliseconds();
    const bool ended = f.ExitOf([&] { InputLine(f.session, "? "); }).has_value();
    EXPECT_EQ(ended, !c.typed) << c.name;
    EXPECT_GE(f.waiter->waits, c.minWaits) << c.name;
    EXPECT_LE(f.waiter->waits, c.maxWaits) << c.name;
    const long long waited = f.clock.Milliseconds() - start;
    if (c.typed) {
      // The time must match exactly: a wait that looked for keys once a second would notice this
      // one only at 3000.
      EXPECT_EQ(waited, 2500) << c.name;
    } else {
      EXPECT_GE(waited, 300000) << c.name;
      EXPECT_LE(waited, 302000) << c.name;
    }
  }
}

TEST(IdleTest, APauseIsOneSleep) {
  FakeSession f;
  Pause(f.session, 3);
  EXPECT_EQ(f.waiter->slept, 3000);
  EXPECT_EQ(f.waiter->sleeps, 1);
}

TEST(MaskTest, PasswordsAreEchoedAsStarsOnBothSides) {
  FakeSession f;
  f.line->Type("secret\r");
  EXPECT_EQ(InputLine(f.session, "Password please: ", {.echo = Echo::kMasked}).text, "secret");
  // The clear text must be missing from both outputs, while the answer itself is returned
  // unmasked.
  EXPECT_EQ(f.line->sent.find("secret"), std::string::npos);
  EXPECT_EQ(f.console->shown.find("secret"), std::string::npos);
  EXPECT_NE(f.line->sent.find("******"), std::string::npos);
  EXPECT_NE(f.console->shown.find("******"), std::string::npos);
}

TEST(NumericTest, TheLeadingNumberOrZero) {
  struct Case {
    const char* typed;
    double value;
  } cases[] = {{"12abc\r", 12},
               {"  -7\r", -7},
               {"abc\r", 0},
               {"3.5\r", 3.5},
               {"1000000000000000000000000000000000000000000\r", 0}};
  for (const Case& c : cases) {
    FakeSession f;
    f.line->Type(c.typed);
    // Spaces are kept so that the blanks before "-7" do not split the answer. The long row of
    // digits would fit a double, yet a number that large counts as 0.
    EXPECT_EQ(InputLine(f.session, "? ", {.keepSpaces = true}).number, c.value) << c.typed;
  }
}

TEST(EscapeTest, OnlyTheLocalEscEndsTheAnswer) {
  FakeSession f;
  f.console->Type("ab\x1b");
  // No Enter was typed: the local ESC itself ends the answer and keeps "ab".
  const Answer local = InputLine(f.session, "? ");
  EXPECT_EQ(local.text, "ab");
  EXPECT_TRUE(local.escape);

  FakeSession g;
  // The literal is split because "\x1bc" would be a single hex escape. The "c" shows that no
  // sequence follows, so the caller's ESC is dropped and typing goes on.
  g.line->Type(
      "ab\x1b"
      "c\r");
  const Answer remote = InputLine(g.session, "? ");
  EXPECT_EQ(remote.text, "abc");
  EXPECT_FALSE(remote.escape);
}

TEST(DroppedTest, OnlyALineGoneDuringTheExitEndsTheAnswerUnfinished) {
  struct Case {
    const char* name;
    bool exiting;  // the exit has begun (carrierLost set)
    bool carrier;
    bool dropped;
    const char* text;
  } cases[] = {
      {"an exit, the line gone", true, false, true, ""},
      {"an exit, the caller still there", true, true, false, "ok"},
      {"no exit, the caller there", false, true, false, "ok"},
  };
  for (const Case& c : cases) {
    FakeSession f;
    f.session.flow.carrierLost = c.exiting;
    f.line->carrier = c.carrier;
    // The same keys are queued in each case, so the empty text of the first one is not for want of
    // input.
    f.line->Type("ok\r");
    const Answer answer = InputLine(f.session, "? ");
    EXPECT_EQ(answer.dropped, c.dropped) << c.name;
    EXPECT_EQ(answer.text, c.text) << c.name;
    EXPECT_FALSE(answer.escape) << c.name;
  }
}

TEST(SysopKeyTest, ACallersFunctionKeySequenceIsNeverASysopKey) {
  FakeSession f;
  int shells = 0;
  f.session.run.hooks.runShell = [&] { ++shells; };
  // xterm F2, VT220 F9, Linux console F1, then Enter.
  f.line->Type("\x1bOQ\x1b[20~\x1b[[A\r");
  // KeyDecoder does turn these into function keys, "ESC O Q" into scan code 60 for example, but
  // CallerKeys skips any key from kFunctionKey upward. Only the Enter reaches the answer.
  InputLine(f.session, "? ");
  EXPECT_EQ(shells, 0);
  EXPECT_TRUE(f.session.terminal.snoop);
  EXPECT_FALSE(f.session.flow.exiting);
}

TEST(SysopKeyTest, LocalFunctionKeysActDuringInput) {
  FakeSession f;
  f.session.status.shellKey = true;
  int shells = 0;
  f.session.run.hooks.runShell = [&] { ++shells; };
  f.console->PressFunctionKey(60);  // F2
  f.console->PressFunctionKey(65);  // F7
  f.console->PressFunctionKey(67);  // F9
  // The caller's key comes a second later, so the function keys have to act while InputLine is
  // still waiting, and they must not become part of the answer.
  f.line->Type("x\r", 1000);
  EXPECT_EQ(InputLine(f.session, "? ").text, "x");
  EXPECT_EQ(shells, 1);
  EXPECT_EQ(f.console->suspensions, 1);
  EXPECT_TRUE(f.session.caller.localSound);
  EXPECT_FALSE(f.session.terminal.snoop);
}

TEST(FindPlayerTest, OffersEachMatchAndReturnsTheOneAccepted) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), 4);
  const char* names[] = {"Alice", "Malik", "", "Kali"};
  for (int i = 0; i < 4; ++i) {
    // Record numbers begin at 2 here, so Malik, at index 1, is player 3.
    PlayerRecord p = data.GetPlayer(i + 2);
    p.Name = names[i];
    p.NameLength = static_cast<std::int16_t>(std::string(names[i]).size());
    data.PutPlayer(i + 2, p);
  }
  FakeSession f;
  // "n" refuses Alice and the bare Enter accepts Malik, as Y is the default. The search ignores
  // case and finds "ali" inside a name too.
  f.line->Type("n\r\r");
  EXPECT_EQ(FindPlayerByName(f.session, dir.Options(), data, "ali"), 3);
  EXPECT_NE(f.line->sent.find("Alice ([Y]/N)? "), std::string::npos);
  EXPECT_NE(f.line->sent.find("Malik ([Y]/N)? "), std::string::npos);

  FakeSession g;
  // Three refusals are enough for four records, because the blank name is not offered. The result
  // is then 0, which is none of the numbers used above.
  g.line->Type("n\rn\rn\r");
  EXPECT_EQ(FindPlayerByName(g.session, dir.Options(), data, "ali"), 0);
  EXPECT_NE(g.line->sent.find("Not found.\r\n"), std::string::npos);
  // The typed keys are used up by now, so an empty search has to return 0 without asking.
  EXPECT_EQ(FindPlayerByName(g.session, dir.Options(), data, ""), 0);
}

}  // namespace
}  // namespace starlane
