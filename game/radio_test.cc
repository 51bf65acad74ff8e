// Radio messages: composing one, and the review that shows and frees them.
#include <gtest/gtest.h>

#include <cstdio>

#include "game/play_fixture.h"
#include "gamedb/messages.h"

namespace starlane::testing {
namespace {

// Drives ComposeRadioMessage and ReviewRadioMessages through scripted answers, then checks both
// the screen and the records left in the message file. The fixture reopens that file for each
// look, so a test sees what the commands stored and can also plant a header or message by hand.
// Composing is followed from the recipient search to sending, aborting, a full file and the room
// left for text. Reviewing is followed through a broadcast's countdown, the ANSI screen and an
// absent file.
constexpr const char* kMessageCommand = "Message Command (A)bort, (E)dit, (L)ist, [T]ransmit? ";

// Record 1 of the message file is a header whose Active field holds the number of the last record;
// messages start at record 2, which is why the tests look for their message there.
class RadioTest : public PlayTest {
 protected:
  RecordFile Radio() { return RecordFile::Open(game_->files, kRadioMessageFile, kRadioMessageLength); }
  RadioMessage At(int n) { return DecodeRadioMessage(Radio().Get(n)); }
  int Last() { return At(1).Active; }
};

TEST_F(RadioTest, ComposeEditListAndTransmit) {
  MakePlayer(3, "Bob Receiver", home_);
  MakePlayer(4, "Bobby Other", home_);
  // The script refuses Bob Receiver and takes Bobby Other, gives a subject and two lines, and ends
  // the text with an empty third one. L lists the draft. E, 1 offers "changed", but N rejects it
  // and the old line is shown again before "changed one" is accepted. E, S replaces the subject,
  // and the last empty answer takes the default, transmit.
  Answers({"bob", "N", "Y", "meet; me", "first; line", "second line", "", "L", "E", "1", "changed", "N", "changed one",
           "Y", "E", "S", "new subject", "y", ""});
  Run(ComposeRadioMessage);
  const std::string screen = Screen();
  EXPECT_TRUE(InOrder(screen, {"Warming up sub-space transmitter.",
                               "Transmit this message to? (search string) or ALL? ",
                               "Bob Receiver ([Y]/N)? ",
                               "Bobby Other ([Y]/N)? ",
                               "Tuning in to Bobby Other's frequency.",
                               "Pressing [ENTER] with no input aborts message",
                               "        [" + std::string(41, '-') + "]\nSubject: ",
                               "   [" + std::string(72, '-') + "]\n 1: ",
                               " 2: ",
                               " 3: ",
                               kMessageCommand,
                               "Subject: MEET; ME\n1. first; line\n2. second line\n3. \n",
                               kMessageCommand,
                               "Edit which line, (S)ubject,1,2,3,[Q]uit? ",
                               "Old Line 1: first; line",
                               "Change it to:",
                               "  [" + std::string(72, '-') + "]\n ? ",
                               "Is this okay (Y/[N])? ",
                               "Old Line 1: first; line",
                               "Old Subject: MEET; ME",
                               "Message sent."}));
  const RadioMessage m = At(2);
  EXPECT_EQ(m.Active, 1);
  EXPECT_EQ(m.To, 4);
  EXPECT_EQ(m.From, kPlayer);
  // Subjects are stored in capitals, while message lines keep the case in which they were typed.
  EXPECT_EQ(TrimRight(m.Subject), "NEW SUBJECT");
  // The third line was left empty and does not come back from the stored text, so two lines are
  // expected.
  EXPECT_EQ(SplitRadioText(m.Text), (std::vector<std::string>{"changed one", "second line"}));
  EXPECT_EQ(m.SentDay, game_->today);
}

// Four ways out share one message file: an unknown name, an empty search, an empty subject, and A
// at the message command.
TEST_F(RadioTest, NothingIsSentWithoutRecipientSubjectOrWhenAborted) {
  MakePlayer(3, "Bob Receiver", home_);
  for (const auto& answers :
       {std::vector<std::string>{"nobody"}, std::vector<std::string>{""}, std::vector<std::string>{"bob", "Y", ""},
        std::vector<std::string>{"bob", "Y", "hi", "text", "", "a"}}) {
    for (const auto& a : answers) line_->script.push_back(a);
    EXPECT_TRUE(Run(ComposeRadioMessage));
    // An emptied script shows that the dialogue went as far as the case intended and did not leave
    // at an earlier question.
    EXPECT_TRUE(line_->script.empty());
    EXPECT_EQ(At(2).Active, 0);
  }
  EXPECT_TRUE(InOrder(Screen(), {"Not found.", "Message Transmission aborted."}));
}

// Three full lines: the third may only take what still fits in the stored
// text, so nothing typed is cut off unseen.
TEST_F(RadioTest, TheThirdLineGetsTheRoomLeft) {
  // The third line is typed with 80 characters but only 68 are kept, since the first two have used
  // 72 each: 72 + 72 + 68 = 212 characters of text.
  const std::string l1(72, 'a'), l2(72, 'b'), l3(80, 'c');
  Answers({"ALL", "full", l1, l2, l3, "T"});
  Run(ComposeRadioMessage);
  EXPECT_TRUE(Shows(Screen(), "This message will be broadcast to ALL players"));
  const RadioMessage m = At(2);
  // A new broadcast starts at 20 and each showing takes off 2, which gives ten showings.
  EXPECT_EQ(m.Active, 20);
  EXPECT_EQ(m.To, kRadioToAll);
  EXPECT_EQ(SplitRadioText(m.Text), (std::vector<std::string>{l1, l2, std::string(68, 'c')}));
}

TEST_F(RadioTest, AFullFileRefusesTheMessage) {
  Radio().Update(1, [](std::vector<std::uint8_t>& b) {
    RadioMessage h = DecodeRadioMessage(b);
    // The header's count is put at 32767, the highest a signed 16-bit number can hold, so no
    // further record can be numbered.
    h.Active = 32767;
    b = EncodeRadioMessage(h);
  });
  Radio().Update(2, [](std::vector<std::uint8_t>& b) {
    RadioMessage m = DecodeRadioMessage(b);
    // An Active of 0 marks a freed message, so record 2 is given 1 to count as occupied.
    m.Active = 1;
    b = EncodeRadioMessage(m);
  });
  Answers({"all", "s", "t", "", "T"});
  EXPECT_TRUE(Run(ComposeRadioMessage));
  EXPECT_TRUE(Shows(Screen(), "The radio message file is full.  Message not sent."));
  EXPECT_EQ(Last(), 32767);
}

// A broadcast shows ten times in all: ten players see it once each, and it
// is free for the eleventh.
TEST_F(RadioTest, ABroadcastReachesTenReviewsAndFreesItself) {
  for (int p = 3; p <= 12; ++p) MakePlayer(p, "Pilot " + std::to_string(p), home_);
  SendRadioMessage(game_->files, kRadioToAll, 3, "HELLO", JoinRadioText({"to all"}), ReadClock(), game_->today);
  // Players 2 to 11 are the ten who see it, the sender, 3, among them. The count falls 20, 18, ...
  // 2, and the tenth showing sets it to 0, so player 12 finds nothing. No answers are scripted
  // because a broadcast is shown without a command prompt.
  for (int p = 2; p <= 12; ++p) {
    game_->player = p;
    Run(ReviewRadioMessages);
    const std::string screen = Screen();
    const bool sees = p <= 11;
    EXPECT_EQ(Shows(screen, "Message From: Pilot 3   Broadcast to ALL"), sees) << p;
    EXPECT_EQ(Shows(screen, "None Received."), !sees) << p;
  }
  EXPECT_EQ(At(2).Active, 0);

  // One whose count went odd still frees itself.
  Radio().Update(2, [](std::vector<std::uint8_t>& b) {
    RadioMessage m = DecodeRadioMessage(b);
    // 3 - 2 would leave 1, the mark of a private message, so the review must store 0 instead.
    m.Active = 3;
    m.From = kPirates;
    b = EncodeRadioMessage(m);
  });
  Run(ReviewRadioMessages);
  EXPECT_TRUE(Shows(Screen(), "Message From: The Pirates   Broadcast to ALL"));
  EXPECT_EQ(At(2).Active, 0);
}

// The review scrolls the ANSI screen; the computer's next prompt finds the
// command panel drawn again in its place.
TEST_F(RadioTest, TheComputersReviewLeavesTheAnsiPanelInPlace) {
  session_.terminal.ansi = true;
  session_.terminal.graphics = true;
  SetScreenCodes(session_.terminal, true);
  MakePlayer(3, "Bob Sender", home_);
  SendRadioMessage(game_->files, 2, 3, "HELLO", JoinRadioText({"line one", "line two", "line three"}), ReadClock(),
                   game_->today);
  std::string atPrompt;
  // The output is copied just before "1" is answered, at the computer's prompt after the review;
  // whatever is sent later cannot alter the screen being judged.
  waiter_->beforeAnswer = [&](const std::string& next) {
    if (next == "1") atPrompt = line_->output;
  };
  Answers({"8", "E", "1"});
  ASSERT_TRUE(Run(ComputerCommand));
  const Terminal screen(atPrompt);
  EXPECT_NE(screen.Row(17).find("Stack answers"), std::string::npos) << screen.Text();
}

TEST_F(RadioTest, NoMessageFileMeansNoMessages) {
  // With the file gone, the review must report no messages before it tries to open it.
  std::remove(game_->files.PathOf(kRadioMessageFile).c_str());
  EXPECT_TRUE(Run(ReviewRadioMessages));
  EXPECT_TRUE(Shows(Screen(), "None Received."));
}

}  // namespace
}  // namespace starlane::testing
