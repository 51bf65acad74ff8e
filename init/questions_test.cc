/*
 * Each test scripts a whole conversation: the answers go in as lines of a string stream, the
 * question functions read them through a Console, and the checks look at both the returned value
 * and the text collected in the output stream. A refused answer makes its question repeat, so
 * counting prompts and complaints shows how often an answer was turned down. Answers are used up
 * in order, so a list must hold one line for each time a question is asked, repeats included.
 */
#include "init/questions.h"

#include <gtest/gtest.h>

#include <sstream>

namespace starlane {
namespace {

// A console fed with `answers`, one per line, writing plain lines.
struct Dialogue {
  // Both streams must stand before console, because members are built in the order of declaration
  // and the console is given the streams when it is constructed.
  std::istringstream in;
  std::ostringstream out;
  Console console;
  explicit Dialogue(const std::string& answers) : in(answers), console(in, out, false, false, false) {}
  int Count(const std::string& text) const {
    int n = 0;
    const std::string s = out.str();
    for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
  }
};

TEST(AskToContinue, OnlyAWholeYInEitherCase) {
  // The "\r" case is a line that ended in CR LF: the carriage return doesn't count as part of the
  // answer, but the leading blank in " y" does and makes it a no.
  struct Case {
    const char* answer;
    bool yes;
  } cases[] = {{"y", true}, {"Y", true}, {"Y\r", true}, {"yes", false}, {"n", false}, {"", false}, {" y", false}};
  for (const Case& c : cases) {
    Dialogue d(std::string(c.answer) + "\n");
    EXPECT_EQ(AskToContinue(d.console), c.yes) << '"' << c.answer << '"';
  }
}

TEST(AskEditorPassword, RefusesEmptyAndLongerThan41AndMasksTheEcho) {
  // The three lines that follow are an empty one, one of 42 characters and one of exactly 41, the
  // longest that is accepted.
  const std::string longest(41, 'p');
  Dialogue d("\n" + longest + "x\n" + longest + "\n");
  EXPECT_EQ(AskEditorPassword(d.console), longest);
  EXPECT_EQ(d.Count("You must have an editor password!"), 1);
  EXPECT_EQ(d.Count("You are limited to 41 characters."), 1);
  EXPECT_EQ(d.Count("Password? "), 3);
  EXPECT_EQ(d.out.str().find(longest), std::string::npos);  // never echoed in the clear
  EXPECT_EQ(d.Count("Password? " + std::string(41, '*') + "\n"), 1);
}

TEST(AskPlayerCount, RefusesNothingNoNumberAndTooManyForTheRecordRange) {
  // Zero, a negative number and a word draw the same complaint, hence the 3 below. The limit is
  // 32767 - 1421 = 31346, so 31347 is refused and 31346 is taken.
  Dialogue d("0\n-3\nmany\n" + std::to_string(kMaxPlayers + 1) + "\n" + std::to_string(kMaxPlayers) + "\n");
  EXPECT_EQ(AskPlayerCount(d.console), kMaxPlayers);
  EXPECT_EQ(d.Count("You at least have to have one player!"), 3);
  EXPECT_EQ(d.Count("You are limited to 31346 players."), 1);
  // The largest count keeps the last planet record within 16 bits.
  EXPECT_EQ(kMaxPlayers + 1 + 1000 + 320 + 100, 32767);
}

TEST(AskPlayerCount, ReadsTheLeadingNumber) {
  Dialogue d("12 players\n");
  EXPECT_EQ(AskPlayerCount(d.console), 12);
}

// In the order asked: ranking file, idle time, aliases, minutes, BBS type, information file, GMon,
// external maintenance, network. GMon is asked here because the BBS type is 0; the lists with type
// 8 or 9 are one answer shorter.
const char* kSettings[] = {"RANKS.TXT", "10", "y", "45", "0", "MESSAGES", "Y", "n", "y"};

std::string Answers(std::vector<std::string> answers) {
  std::string all;
  for (const auto& a : answers) all += a + "\n";
  return all;
}

TEST(AskConfiguration, LowerCaseNMeansNoExternalMaintenanceAndLowerCaseYANetwork) {
  Dialogue d(Answers({std::begin(kSettings), std::end(kSettings)}));
  GameConfig c = AskConfiguration(d.console);
  EXPECT_EQ(c.topTenFile, "RANKS.TXT");
  EXPECT_EQ(c.idleTime, "10");
  EXPECT_EQ(c.aliases, 1);
  EXPECT_EQ(c.maxMinutes, 45);
  EXPECT_EQ(c.bbsType, 0);
  EXPECT_EQ(c.bbsInfoFile, "MESSAGES");
  EXPECT_EQ(c.gmon, 1);
  EXPECT_EQ(c.externalMaintenance, 0);
  // Yes is stored as -1 for the network and for external maintenance, but as 1 for aliases and
  // gmon.
  EXPECT_EQ(c.network, -1);
  EXPECT_EQ(c.debug, 0);
  EXPECT_EQ(d.Count("8-DOOR32.SYS, 9-DOOR.SYS\n"), 1);
}

TEST(AskConfiguration, YesAndNoInEitherCase) {
  struct Case {
    const char* maintenance;
    const char* network;
    int external;
    int net;
  } cases[] = {{"N", "Y", 0, -1}, {"n", "y", 0, -1}, {"", "", -1, 0}, {"No", "Yes", -1, 0}, {"x", "x", -1, 0}};
  // The two questions have opposite defaults: an empty answer, a whole word or an "x" leaves
  // maintenance on (-1) and the network off (0).
  for (const Case& c : cases) {
    Dialogue d(Answers({"A", "5", "n", "30", "0", "M", "n", c.maintenance, c.network}));
    GameConfig config = AskConfiguration(d.console);
    EXPECT_EQ(config.externalMaintenance, c.external) << '"' << c.maintenance << '"';
    EXPECT_EQ(config.network, c.net) << '"' << c.network << '"';
    EXPECT_EQ(config.aliases, 0);
  }
}

TEST(AskConfiguration, NumbersAskedAgainOtherBbsTypesSkipGmon) {
  // As minutes "thirty" and "0" are refused before 30; as BBS type "x" and "10" are refused before
  // 9.
  Dialogue d(Answers({"A", "5", "N", "thirty", "0", "30", "x", "10", "9", "DOOR.SYS", "N", "N"}));
  GameConfig c = AskConfiguration(d.console);
  EXPECT_EQ(c.maxMinutes, 30);
  EXPECT_EQ(c.bbsType, 9);
  EXPECT_EQ(c.gmon, 0);
  EXPECT_EQ(c.externalMaintenance, 0);
  EXPECT_EQ(d.Count("Please enter a number of minutes from 1 to 1440."), 2);
  EXPECT_EQ(d.Count("Please enter a BBS type from 0 to 9."), 2);
  EXPECT_EQ(d.Count("as shown in README.DOC!"), 1);
  EXPECT_EQ(d.Count("GMon"), 0);
}

TEST(AskConfiguration, RefusesCommasAndQuotesInFileNames) {
  Dialogue d(Answers({"A,B", "\"Q\"", "RANKS", "5", "N", "30", "0", "M", "N", "N", "N"}));
  EXPECT_EQ(AskConfiguration(d.console).topTenFile, "RANKS");
  EXPECT_EQ(d.Count("Commas and quotes can't be used here."), 2);
}

TEST(AskConfiguration, AnEmptyTopTenAnswerKeepsTheDefaultFile) {
  for (const char* answer : {"", "   "}) {
    Dialogue d(Answers({answer, "5", "N", "30", "8", "DOOR32.SYS", "N", "N"}));
    EXPECT_EQ(AskConfiguration(d.console).topTenFile, "SL2RANK.DAT") << "[" << answer << "]";
  }
}

TEST(Questions, EndOfAnswersThrows) {
  // The empty line is refused, so the exception comes from the second asking, which finds no input
  // left.
  Dialogue d("\n");
  EXPECT_THROW(AskEditorPassword(d.console), AnswersEnded);
  Dialogue e("");
  EXPECT_THROW(AskToContinue(e.console), AnswersEnded);
}

}  // namespace
}  // namespace starlane
