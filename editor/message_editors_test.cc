// The player-message and radio-message editors on the real SLEDIT.
#include <gtest/gtest.h>

#include "editor/editor_testing.h"
#include "gamedb/messages.h"
#include "gamedb/text.h"

namespace starlane::testing {
namespace {

// Runs the two message editors through a simulated login and compares both the dialogue and the
// records left in the game files. Each test seeds a fresh game directory, opens an editor from the
// main menu, and answers its prompts in the exact order they appear, so a changed prompt or
// question breaks the chain at that step. The files are decoded only after the visit has ended,
// which shows what was really stored. The second test also alters the radio file behind the
// waiting editor, as another node would.
TEST(PlayerMessageEditor, ListsEditsAndAddsFighterLossReports) {
  GameDirectory game;
  game.AddPlayer(2, "Ann Trader", game.Today());
  game.AddPlayer(3, "Bob Hauler", game.Today());
  RecordFighterLoss(game.Files(), 2, 3, 10);
  Visit v(game, Sledit());
  ASSERT_TRUE(LogIn(v));
  v.Type("D");
  ASSERT_TRUE(v.See("[A] List messages with numbers"));
  const std::string prompt = "Message editor command (?=help)? ";
  ASSERT_TRUE(v.Answer(prompt, "B"));
  ASSERT_TRUE(v.Answer("Starting number? ", "1"));
  // Record 1 holds no message, so with a single report the valid range is 2 to 2, and the question
  // comes again after a refusal.
  ASSERT_TRUE(v.See("The range is 2 to 2"));
  ASSERT_TRUE(v.Answer("Starting number? ", "2"));
  ASSERT_TRUE(v.See("   2   To Ann Trader: Bob Hauler destroyed 10 fighters."));
  ASSERT_TRUE(v.Answer(prompt, "D"));
  ASSERT_TRUE(v.See("New null message has been added at the end of the file."));
  ASSERT_TRUE(v.Answer(prompt, "A"));
  ASSERT_TRUE(v.Answer("Starting number? ", "3"));
  ASSERT_TRUE(v.See("   3       0      0     0      0"));
  ASSERT_TRUE(v.Answer(prompt, "C"));
  ASSERT_TRUE(v.Answer("Which number? ", "4"));
  ASSERT_TRUE(v.See("The range is 2 .. 3."));
  ASSERT_TRUE(v.Answer("Which number? ", "3"));
  // An empty answer declines the deletion and goes on to the field questions.
  ASSERT_TRUE(v.Answer("Enter [D] to delete: ", ""));
  ASSERT_TRUE(v.Answer("Who is the message to? ", "nobody"));
  ASSERT_TRUE(v.See("Player not found."));
  ASSERT_TRUE(v.Answer("Who is the message to? ", "ann"));
  ASSERT_TRUE(v.Answer("Ann Trader ([Y]/N)? ", ""));
  ASSERT_TRUE(v.Answer("How many fighters destroyed? ", "7"));
  // -1 is a valid answer here: it is stored as the attacker and must read back as kCabal below.
  ASSERT_TRUE(v.Answer("Who destroyed them? ", "-1"));
  ASSERT_TRUE(v.Answer(prompt, "x"));
  ASSERT_TRUE(v.See("Invalid command.  Enter ? for help"));
  ASSERT_TRUE(v.Answer(prompt, ""));
  ASSERT_TRUE(AtMenu(v));
  ExitToDos(v);
  RecordFile f = RecordFile::Open(game.Files(), kPlayerMessageFile, kPlayerMessageLength);
  const PlayerMessage m = DecodePlayerMessage(f.Get(3));
  EXPECT_EQ(m.To, 2);
  EXPECT_EQ(m.Type, kFightersDestroyed);
  EXPECT_EQ(m.ByWhom, kCabal);
  EXPECT_EQ(m.Count, 7);
  // The To field of record 1 carries the number of the last record: 3 after one report in record 2
  // and the null message added behind it.
  EXPECT_EQ(DecodePlayerMessage(f.Get(1)).To, 3);
}

TEST(RadioMessageEditor, AMessageMovedByACompactionIsEditedWhereItWent) {
  GameDirectory game;
  game.AddPlayer(2, "Ann Trader", game.Today());
  game.AddPlayer(3, "Bob Hauler", game.Today());
  const FileOptions files = game.Files();
  const int first = SendRadioMessage(files, 2, 3, "FIRST", "one", FakeNoon(0), game.Today());
  const int second = SendRadioMessage(files, kRadioToAll, 3, "SECOND", "line one\r\nline two\r\nline three",
                                      FakeNoon(0), game.Today());
  // The compaction below can move the second message into the first one's record only because the
  // two are neighbours.
  ASSERT_EQ(second, first + 1);
  Visit v(game, Sledit());
  ASSERT_TRUE(LogIn(v));
  v.Type("M");
  const std::string choose = "Which message do you wish to edit - [L]ist, [ENTER]=end? ";
  ASSERT_TRUE(v.Answer(choose, std::to_string(second)));
  ASSERT_TRUE(v.See("Message #: " + NumberText(second) + "    Message Active: Yes"));
  ASSERT_TRUE(v.See("Message To   ALL:"));
  ASSERT_TRUE(v.See("Subject:      SECOND"));
  ASSERT_TRUE(v.Answer("Correct message to edit (Y/[N])? ", "y"));
  ASSERT_TRUE(v.Answer("Make Message ACTIVE (0=no, 1=yes, 20=to all)? ", "5"));
  ASSERT_TRUE(v.See("The message must be 0 (no), 1 (yes) or 20 (to all)."));
  // An empty answer keeps the old value, so Active must still be 20 at the end.
  ASSERT_TRUE(v.Answer("Make Message ACTIVE (0=no, 1=yes, 20=to all)? ", ""));
  ASSERT_TRUE(v.Answer("[ENTER] means no change ? ", ""));
  ASSERT_TRUE(v.Answer("[ENTER] means no change ? ", ""));
  const std::string edit = "Edit which line, (S)ubject,1,2,3,[Q]uit/Save? ";
  // The prompt is awaited but not answered, which holds the editor in the middle of its edit while
  // the file changes underneath.
  ASSERT_TRUE(v.See(edit));
  // Another node: the first message is read and freed, and the daily run compacts the file.
  {
    // The inner block closes this handle before the compaction opens the file for itself.
    RecordFile f = RecordFile::Open(files, kRadioMessageFile, kRadioMessageLength);
    f.Update(first, [](std::vector<std::uint8_t>& bytes) {
      RadioMessage m = DecodeRadioMessage(bytes);
      m.Active = 0;
      bytes = EncodeRadioMessage(m);
    });
  }
  CompactRadioMessages(files);
  v.Type("2");
  // Seeing the old second line proves that the editor found the message again after its record
  // number changed.
  ASSERT_TRUE(v.See("line two"));
  ASSERT_TRUE(v.Answer(" ? ", "a new second line"));
  ASSERT_TRUE(v.Answer("Is this okay (Y/[N])? ", "Y"));
  ASSERT_TRUE(v.Answer(edit, "Q"));
  ASSERT_TRUE(v.Answer(choose, ""));
  ASSERT_TRUE(AtMenu(v));
  ExitToDos(v);
  RecordFile f = RecordFile::Open(files, kRadioMessageFile, kRadioMessageLength);
  // Read from `first`, not `second`: the edit must have followed the message down by one record.
  const RadioMessage moved = DecodeRadioMessage(f.Get(first));
  EXPECT_EQ(TrimRight(moved.Subject), "SECOND");
  EXPECT_EQ(SplitRadioText(moved.Text), (std::vector<std::string>{"line one", "a new second line", "line three"}));
  EXPECT_EQ(moved.Active, 20);
  EXPECT_EQ(DecodeRadioMessage(f.Get(1)).Active, first);  // the record the sysop chose is spare room now
}

}  // namespace
}  // namespace starlane::testing
