// The log-on of the real SL2 on a galaxy made by the real SLRI: new players,
// returning players on the same and the next day, the refusals, the alias
// dialogue, local passwords and the log-on events.
#include <gtest/gtest.h>
#include <algorithm>

#include <functional>
#include <optional>

#include "gamedb/accounts.h"
#include "gamedb/messages.h"
#include "gamedb/names.h"
#include "gamedb/session_lock.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"
#include "testing/play_testing.h"

namespace starlane::testing {
namespace {

// A newcomer to an empty galaxy lands in this record as well, so the tests can read it after a
// first visit without searching for it.
constexpr int kPlayer = 2;  // the first player record

// Quits at the main prompt; true when SL2 said goodbye and ended well.
bool Quit(Visit& v) {
  // The steps are joined by &&, so the first one that fails stops the rest and the caller's
  // v.Shown() ends where things went wrong. The empty answer takes the bracketed default, Y.
  return v.Answer(kMainPrompt, "Q") && v.Answer("Are you sure ([Y]/N)? ", "") && v.See("Returning to DOS...") &&
         v.Exit() == 0;
}

// The same for a caller from the BBS.
bool QuitToTheBoard(Visit& v) {
  // A caller with a door file is sent back to the board it names, and the farewell carries that
  // name in place of DOS.
  return v.Answer(kMainPrompt, "Q") && v.Answer("Are you sure ([Y]/N)? ", "") && v.See("Returning to Test Board...") &&
         v.Exit() == 0;
}

// A visit that has ended on its own: the last text and a clean exit.
bool EndsWith(Visit& v, const std::string& text) {
  // Nothing is answered here, so a game that went on to ask a question instead of leaving would
  // fail the wait for the farewell.
  return v.See(text) && v.See("Returning to DOS...") && v.Exit() == 0;
}

// Follows a newcomer from the opening screen to the closing one, then checks what the visit left
// in the player record and in the news. The two questions on the way are both declined, so the
// ship ends as it was first fitted out.
TEST(LogOn, NewPlayerFirstVisit) {
  GameDirectory game;
  Visit v(game);
  ASSERT_TRUE(v.Answer("Do you want instructions (Y/[N])? ", "n")) << v.Shown();
  // Declining matters for the credits checked below: a ticket would take 10 of the 200 a new ship
  // starts with.
  ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v.Shown();
  ASSERT_TRUE(Quit(v)) << v.Shown();

  // MissingInOrder gives back an empty string when the texts were found in this order; a failure
  // therefore names what was missing instead of a bare false.
  EXPECT_EQ(MissingInOrder(v.Shown(),
                           {"Starlane Version 2  Release 6.30\xE1", "Initializing...",
                            "Written by the Starlane developers.", "[Ctrl X] / [Ctrl K] aborts  [Ctrl S] suspends",
                            "Welcome John Smith!", "Searching my records for your name.",
                            "I can't find your record, so I am assuming you are a new player.",
                            "Entering a new player...", "Notice: If you don't play this game for 21 days, you will",
                            "be deleted to make room for someone else.", "Your ship is being initialized.",
                            "Do you want instructions (Y/[N])? ", "Checking for Radio Messages sent to you.",
                            "None Received.", "Do you wish to play the Intergalactic pick-4 Lottery?", "Sector: 1",
                            "Warps lead to:", kMainPrompt, "[Quit]"}),
            "")
      << v.Shown();
  // The plain opening screen (no ANSI yet) and the plain closing screen.
  EXPECT_NE(v.Shown().find(game.LastLineOf("SLOPENG.DAT")), std::string::npos);
  EXPECT_NE(v.Shown().find(game.LastLineOf("SLCLOSEG.DAT")), std::string::npos);

  // Read after the exit, because the on-line mark is set during the log-on and is back at 0 once
  // the door has closed.
  const PlayerRecord p = game.Player(kPlayer);
  EXPECT_EQ(TrimRight(p.Name), "John Smith");
  // The length counts the blank between the names: 4 + 1 + 5 = 10.
  EXPECT_EQ(p.NameLength, 10);
  EXPECT_EQ(p.LastDayOn, game.Today());
  EXPECT_EQ(p.TurnsLeft, 30);
  EXPECT_EQ(p.Sector, 1);
  EXPECT_EQ(p.Fighters, 20);
  EXPECT_EQ(p.Holds, 20);
  EXPECT_EQ(p.Credits, 200);
  EXPECT_EQ(p.BankCredits, 0);
  EXPECT_EQ(p.OnLine, 0) << "the exit clears the on-line mark";
  const std::string news = game.ReadFile("SLMESG.DAT");
  EXPECT_NE(news.find("\n*** 12:00:"), std::string::npos) << news;
  // A new player's line has a blank before the record number, "( 2)", whereas the line of a known
  // player is built with std::to_string and reads "(2)". Code that searches the news must allow
  // for both.
  EXPECT_NE(news.find(" 03-10-2030 John Smith( 2): New Player logged on\r\n"), std::string::npos) << news;
}

TEST(LogOn, SameDayAndNextDay) {
  GameDirectory game;
  game.AddPlayer(kPlayer, "John Smith", game.Today());
  // 3 lies between the two interesting outcomes: 0 would be refused, and 30 would not show whether
  // the turns were kept or refilled.
  game.ChangePlayer(kPlayer, [](PlayerRecord& p) { p.TurnsLeft = 3; });
  {
    Visit again(game);
    ASSERT_TRUE(again.See("You have been on today.")) << again.Shown();
    ASSERT_TRUE(again.See("You have 3 turns today.")) << again.Shown();
    ASSERT_TRUE(Quit(again)) << again.Shown();
    // The offer depends on the first visit of the day, and WelcomeBackPlayer has already set
    // onToday for this one.
    EXPECT_EQ(again.Shown().find("Lottery"), std::string::npos) << "no lottery twice a day";
  }
  // The first visit left LastDayOn at today. One day later it lies in the past, so StartTheDay
  // raises the 3 turns to 30 and moves the date on.
  Visit tomorrow(game, OnDay(1));
  ASSERT_TRUE(tomorrow.See("The following happened to your ship since your last time on:")) << tomorrow.Shown();
  ASSERT_TRUE(tomorrow.See("Nothing"));
  ASSERT_TRUE(tomorrow.See("You have 30 turns today.")) << tomorrow.Shown();
  ASSERT_TRUE(tomorrow.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << tomorrow.Shown();
  ASSERT_TRUE(Quit(tomorrow)) << tomorrow.Shown();
  // The missing line shows that the visit was taken as the first of its day, which is also why the
  // lottery was offered again.
  EXPECT_EQ(tomorrow.Shown().find("You have been on today."), std::string::npos);
  EXPECT_EQ(game.Player(kPlayer).LastDayOn, game.Today(1));
  EXPECT_EQ(game.Player(kPlayer).TurnsLeft, 30);
  EXPECT_NE(game.ReadFile("SLMESG.DAT").find(" 03-11-2030 John Smith(2): Logged on\r\n"), std::string::npos)
      << game.ReadFile("SLMESG.DAT");
}

// Refused players leave at once and their record stays as it was.
TEST(LogOn, Refusals) {
  // The four cases cover the branches of RefuseIfBarred. The last one meets two conditions at once
  // and pins their order: without turns and killed, the player is told about the turns.
  struct Case {
    const char* name;
    int lastDay;  // relative to today
    int turns;
    int killedBy;
    const char* message;
  } cases[] = {
      {"locked out", 2, 30, 0, "I'm sorry, but you won't be allowed on for another 2 day(s)"},
      {"no turns", 0, 0, 0, "You don't have any turns left today. You will be allowed to play tomorrow."},
      {"killed today", 0, 5, 3, "You were killed today. You will be allowed to play tomorrow."},
      {"killed without turns", 0, 0, 3, "You don't have any turns left today. You will be allowed to play tomorrow."},
  };
  for (const Case& c : cases) {
    // A fresh directory for each case keeps the record and news of one refusal out of the next.
    GameDirectory game;
    // The offset is added to the day on which the visit runs: +2 is a lock-out with 2 days to go,
    // and 0 is a player who has been on today.
    game.AddPlayer(kPlayer, "John Smith", game.Today() + c.lastDay);
    game.ChangePlayer(kPlayer, [&](PlayerRecord& p) {
      p.TurnsLeft = static_cast<std::int16_t>(c.turns);
      p.KilledBy = static_cast<std::int16_t>(c.killedBy);
    });
    // Comparing the encoded record covers fields that no case names, such as the on-line mark, the
    // turns and the last day. A refusal placed after one of the log-on's updates would show up
    // here.
    const DataRecord before = game.Player(kPlayer).Encode();
    Visit v(game);
    // EXPECT rather than ASSERT, so a failing case does not hide the results of those after it.
    EXPECT_TRUE(EndsWith(v, c.message)) << c.name << "\n" << v.Shown();
    EXPECT_EQ(game.Player(kPlayer).Encode().bytes, before.bytes) << c.name;
    // The sector display comes after the log-on, so its absence proves that the player did not
    // reach the game itself.
    EXPECT_EQ(v.Shown().find("Sector:"), std::string::npos) << c.name;
  }
}

// A player killed on an earlier day hears who did it and gets a new ship,
// keeping three quarters of the bank and the team.
TEST(LogOn, KilledPlayerGetsNewShipNextDay) {
  // The codes go through the switch of ReportKiller, and the two player numbers through the tests
  // after it: the player's own record, and record 3, whose name must be looked up.
  // kToBeInitialized fits none of them and gives a new ship without a message.
  struct Case {
    int killedBy;
    const char* message;  // empty: none
  } cases[] = {
      {kSectorMine, "You have been killed by a sector mine!"},
      {kDeletedPlayer, "You have been killed by a deleted player."},
      {kPirates, "You have been killed by pirates."},
      {kCabal, "You have been killed by the Cabal!"},
      {kPlayer, "You managed to kill yourself on your last time on."},
      {3, "Killer Bob destroyed your ship!"},
      {kToBeInitialized, ""},
  };
  for (const Case& c : cases) {
    GameDirectory game;
    // Record 3 has to be in use, since the message for killer 3 takes the name from it.
    game.AddPlayer(3, "Killer Bob", game.Today());
    // The player was last on today but the visit runs tomorrow. On the same day the killing would
    // refuse him before the report.
    game.AddPlayer(kPlayer, "John Smith", game.Today());
    // The values differ from those of a new ship, so a field that the new ship failed to set would
    // keep a value the checks below reject. Team and Probes are here for the opposite reason: they
    // must survive.
    game.ChangePlayer(kPlayer, [&](PlayerRecord& p) {
      p.KilledBy = static_cast<std::int16_t>(c.killedBy);
      p.TurnsLeft = 0;
      p.Sector = 0;
      p.BankCredits = 1001;
      p.Credits = 9000;
      p.Fighters = 0;
      p.Holds = 45;
      p.Ore = 10;
      p.Mines = 3;
      p.CloakDays = -4;
      p.Team = 2;
      p.Probes = 2;
      // A field reached by its offset in the raw record; it must be back at 0 with the new ship.
      p.raw.SetInt(20, 7);
    });
    Visit v(game, OnDay(1));
    ASSERT_TRUE(v.See("Your ship is being initialized.")) << c.killedBy << v.Shown();
    ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v.Shown();
    ASSERT_TRUE(Quit(v)) << v.Shown();
    if (*c.message != '\0') {
      // "Nothing" belongs to the report of lost fighters. Its place in the list fixes the order of
      // the visit: losses first, then the killer, then the new ship.
      EXPECT_EQ(MissingInOrder(v.Shown(), {"Nothing", c.message, "Your ship is being initialized."}), "") << v.Shown();
    } else {
      EXPECT_EQ(v.Shown().find("killed"), std::string::npos) << v.Shown();
    }
    // WelcomeBackPlayer returns after InitializeShip, so StartTheDay and its line are skipped; the
    // 30 turns checked below came with the ship.
    EXPECT_EQ(v.Shown().find(" turns today."), std::string::npos) << "the new ship comes with the day's turns";
    const PlayerRecord p = game.Player(kPlayer);
    EXPECT_EQ(p.KilledBy, 0);
    EXPECT_EQ(p.LastDayOn, game.Today(1));
    EXPECT_EQ(p.TurnsLeft, 30);
    EXPECT_EQ(p.Sector, 1);
    EXPECT_EQ(p.Fighters, 20);
    EXPECT_EQ(p.Holds, 20);
    EXPECT_EQ(p.Ore, 0);
    // Three quarters of 1001 is 750.75, and the fraction is dropped. An amount that divides evenly
    // would not show the rounding.
    EXPECT_EQ(p.BankCredits, 750);
    // The 9000 credits carried on board are lost with the old ship; 200 is the sum a new one
    // starts with.
    EXPECT_EQ(p.Credits, 200);
    EXPECT_EQ(p.Mines, 0);
    EXPECT_EQ(p.CloakDays, 0);
    EXPECT_EQ(p.raw.Int(20), 0);
    EXPECT_EQ(p.Team, 2);
    EXPECT_EQ(p.Probes, 2);
  }
}

// The galaxy has room for one player and record 2 is taken, so the search for a free record fails.
// The alias step has run by then and written to the name file, which is what makes a refusal here
// need some undoing.
TEST(LogOn, GameFullTurnsTheNewPlayerAway) {
  GameDirectory game(WithAliases(1));
  game.AddPlayer(kPlayer, "Other Pilot", game.Today());
  const DataRecord before = game.Player(kPlayer).Encode();
  Visit v(game);
  // Declining an alias records the full name in the name file before the search for a free record
  // begins.
  ASSERT_TRUE(v.Answer("John, Do you wish to use an Alias? ([Y]/N) ", "n")) << v.Shown();
  EXPECT_TRUE(EndsWith(v, "he can save a space for you when one opens up.")) << v.Shown();
  EXPECT_EQ(MissingInOrder(v.Shown(), {"Entering a new player...", "I'm sorry but the game is full.",
                                       "Please leave a message for the Sysop so"}),
            "");
  EXPECT_NE(game.ReadFile("SLMESG.DAT").find("*** 12:00:"), std::string::npos);
  EXPECT_NE(game.ReadFile("SLMESG.DAT").find(" 03-10-2030 John Smith: New player not allowed - game full."),
            std::string::npos)
      << game.ReadFile("SLMESG.DAT");
  // A name left behind would spare the caller the alias question on his next try. The entry for
  // Dummy shows that only his own was removed and the rest of the file kept.
  EXPECT_FALSE(LookUpAlias(game.Files(), "John Smith").has_value()) << "the name just recorded is taken back";
  EXPECT_TRUE(LookUpAlias(game.Files(), "Dummy").has_value());
  // The player who fills the galaxy must not lose his record to the newcomer.
  EXPECT_EQ(game.Player(kPlayer).Encode().bytes, before.bytes);
}

// Goes through the alias step in one visit: refused names, a name taken back at the confirmation,
// and one that is accepted. A second visit then shows that the choice lasts.
TEST(LogOn, AliasDialogue) {
  GameDirectory game(WithAliases());
  // The name in use is stored in mixed case and offered below in capitals, so the comparison has
  // to ignore case.
  game.AddPlayer(3, "Taken Name", game.Today());
  {
    Visit v(game);
    ASSERT_TRUE(v.Answer("John, Do you wish to use an Alias? ([Y]/N) ", "")) << v.Shown();
    // Refused aliases, each asked again; then one regretted at the question.
    const std::pair<const char*, const char*> refused[] = {
        {"sysop", "That ALIAS is NOT allowed. Please choose another."},
        {"nonesuch", "That ALIAS is NOT allowed. Please choose another."},
        {"the cabal", "That ALIAS is NOT allowed. Please choose another."},
        {"TAKEN NAME", "I'm sorry, but that Alias is already in use"},
    };
    // A refusal leads back to the question for the name, not to the one whether an alias is
    // wanted; the loop would stall at its next prompt otherwise.
    for (const auto& [alias, message] : refused) {
      ASSERT_TRUE(v.Answer("Enter the FULL name of your Alias? ", alias)) << v.Shown();
      ASSERT_TRUE(v.See(message)) << alias << v.Shown();
    }
    // Typed in small letters and shown as "Star Rider": the game capitalises each word before the
    // caller confirms it.
    ASSERT_TRUE(v.Answer("Enter the FULL name of your Alias? ", "star rider")) << v.Shown();
    ASSERT_TRUE(v.See("John Smith  a.k.a  Star Rider"));
    // The empty answer means N here, and it leads back to the first question, so a caller can
    // still decide against an alias.
    ASSERT_TRUE(v.Answer("Is this correct (Y/[N])? ", "")) << v.Shown();
    ASSERT_TRUE(v.Answer("John, Do you wish to use an Alias? ([Y]/N) ", "Y")) << v.Shown();
    ASSERT_TRUE(v.Answer("Enter the FULL name of your Alias? ", "anonymous")) << v.Shown();
    ASSERT_TRUE(v.See("John Smith  a.k.a  Anonymous"));
    ASSERT_TRUE(v.Answer("Is this correct (Y/[N])? ", "y")) << v.Shown();
    ASSERT_TRUE(v.See("Your Alias has been recorded. Have fun!"));
    ASSERT_TRUE(v.See("Welcome Anonymous!"));
    ASSERT_TRUE(v.Answer("Do you want instructions (Y/[N])? ", "")) << v.Shown();
    ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v.Shown();
    ASSERT_TRUE(Quit(v)) << v.Shown();
  }
  // The name file links the real name to the alias, while the player record knows the alias alone.
  // The next log-on needs the file to get from one to the other.
  EXPECT_EQ(LookUpAlias(game.Files(), "John Smith"), "Anonymous");
  EXPECT_EQ(TrimRight(game.Player(kPlayer).Name), "Anonymous");
  EXPECT_EQ(game.Player(kPlayer).NameLength, 9);

  // Next time the alias is taken from the name file without a question.
  Visit again(game);
  ASSERT_TRUE(again.See("Welcome Anonymous!")) << again.Shown();
  // Being known as a player of today shows that the alias led to the same record and no second
  // ship was made.
  ASSERT_TRUE(again.See("You have been on today."));
  ASSERT_TRUE(Quit(again)) << again.Shown();
  EXPECT_EQ(again.Shown().find("Do you wish to use an Alias"), std::string::npos);
}

TEST(LogOn, NoAliasKeepsTheFullName) {
  GameDirectory game(WithAliases());
  Visit v(game);
  ASSERT_TRUE(v.Answer("John, Do you wish to use an Alias? ([Y]/N) ", "no")) << v.Shown();
  ASSERT_TRUE(v.See("Welcome John Smith!")) << v.Shown();
  ASSERT_TRUE(v.Answer("Do you want instructions (Y/[N])? ", "")) << v.Shown();
  ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v.Shown();
  ASSERT_TRUE(Quit(v)) << v.Shown();
  // The full name is stored as its own alias. That entry is what marks the question as answered.
  EXPECT_EQ(LookUpAlias(game.Files(), "John Smith"), "John Smith");
}

// The visits here run at the machine itself, as the farewell to DOS shows; a session that is not
// local is not asked for this password.
TEST(LogOn, LocalPasswords) {
  GameDirectory game;
  // The setting works at both ends: a new player has to choose a password, and a known one has to
  // give it.
  game.ChangeGeneral([](GeneralRecord& g) { g.LocalPasswordRequired = 1; });
  {
    Visit v(game);
    // An empty password is not accepted and the question comes again. A stored blank would count
    // as no password in CheckLocalPassword.
    ASSERT_TRUE(v.Answer("Enter A password you'll use to log-on (8 chars max)? ", "")) << v.Shown();
    // Eight characters, the most the field takes, so a password cut short by one would fail the
    // comparison further down.
    ASSERT_TRUE(v.Answer("Enter A password you'll use to log-on (8 chars max)? ", "hidden12")) << v.Shown();
    ASSERT_TRUE(v.Answer("Do you want instructions (Y/[N])? ", "")) << v.Shown();
    ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v.Shown();
    ASSERT_TRUE(Quit(v)) << v.Shown();
    EXPECT_EQ(v.Shown().find("hidden12"), std::string::npos) << "a password is never echoed";
    // One star for each of the eight characters typed.
    EXPECT_NE(v.Shown().find("********"), std::string::npos);
  }
  EXPECT_EQ(TrimRight(game.Player(kPlayer).LocalPassword), "hidden12");
  // With the last day set to yesterday, the next log-on has something to write: StartTheDay would
  // move the date to today. Without this step the comparison of the records below could pass even
  // if the day had been started.
  game.ChangePlayer(kPlayer, [&](PlayerRecord& p) { p.LastDayOn = static_cast<std::int16_t>(game.Today() - 1); });
  const DataRecord before = game.Player(kPlayer).Encode();

  // Five wrong answers end the visit without a change.
  {
    Visit v(game);
    // The number must match kPasswordTries: with fewer allowed, one of these prompts would not
    // appear; with more, the farewell would not follow.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(v.Answer("Enter your local password? ", "wrong")) << i << v.Shown();
    EXPECT_TRUE(v.See("Returning to DOS...")) << v.Shown();
    EXPECT_EQ(v.Exit(), 0);
    EXPECT_EQ(v.Shown().find("turns today"), std::string::npos);
  }
  EXPECT_EQ(game.Player(kPlayer).Encode().bytes, before.bytes);

  // The fifth answer may still be right.
  Visit v(game);
  // Four wrong answers use up tries 0 to 3, and the right one is given at try 4, the last that the
  // loop allows.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(v.Answer("Enter your local password? ", "wrong")) << v.Shown();
  ASSERT_TRUE(v.Answer("Enter your local password? ", "hidden12")) << v.Shown();
  ASSERT_TRUE(v.See("You have 30 turns today.")) << v.Shown();
  ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v.Shown();
  ASSERT_TRUE(Quit(v)) << v.Shown();
}

// The report of fighters lost since the last visit is shown once.
TEST(LogOn, FighterLossReport) {
  GameDirectory game;
  game.AddPlayer(kPlayer, "John Smith", game.Today() - 1);
  game.AddPlayer(3, "Killer Bob", game.Today());
  game.AddPlayer(4, "Lone Wolf", game.Today());
  // The team number in the killer's record and the team made below belong together: the report
  // takes "[1]" from the record and "[Red Giants]" from the team.
  game.ChangePlayer(3, [](PlayerRecord& p) { p.Team = 1; });
  CreateTeam(game.Files(), "Red Giants", "pw", 3);
  RecordFighterLoss(game.Files(), kPlayer, kCabal, 50);
  RecordFighterLoss(game.Files(), kPlayer, 3, 7);
  // A loss of player 4 in between: the reading has to pass over it and still find the messages
  // that follow.
  RecordFighterLoss(game.Files(), 4, 3, 1);
  RecordFighterLoss(game.Files(), kPlayer, 4, 2);
  RecordFighterLoss(game.Files(), kPlayer, kDeletedPlayer, 4);
  {
    Visit v(game);
    ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v.Shown();
    ASSERT_TRUE(Quit(v)) << v.Shown();
    // The lines come in the order in which the losses were recorded, and before the day's turns.
    EXPECT_EQ(MissingInOrder(v.Shown(), {"The following happened to your ship since your last time on:",
                                         "The Cabal destroyed 50 fighters.",
                                         "Killer Bob  Team [1] [Red Giants] destroyed 7 of your fighters.",
                                         "Lone Wolf destroyed 2 of your fighters.",
                                         "A deleted player destroyed 4 fighters.", "You have 30 turns today."}),
              "")
        << v.Shown();
    // The count of 1 is used for the other player's loss alone, and the blank after it keeps
    // longer numbers from matching.
    EXPECT_EQ(v.Shown().find("destroyed 1 "), std::string::npos) << "another player's report";
  }
  // The first visit marked the messages as read, so the same report now has nothing to tell.
  Visit again(game);
  ASSERT_TRUE(again.See("The following happened to your ship since your last time on:"));
  ASSERT_TRUE(again.See("Nothing")) << again.Shown();
  ASSERT_TRUE(Quit(again)) << again.Shown();
}

// Many messages on file, the player's on either side of the point where the
// review reads the next run of records: each is shown once, in order.
TEST(LogOn, RadioMessagesAmongManyAreEachShownOnce) {
  GameDirectory game;
  game.AddPlayer(kPlayer, "John Smith", game.Today());
  game.AddPlayer(3, "Killer Bob", game.Today());
  const ClockReading now{2030, 3, 9, 8, 30, 0, 0};
  // 65, 66 and 67 are neighbours, so a run that started one record early or late would repeat or
  // skip one of them; 2 is the first message on file, and 131 lies well past the others.
  const std::vector<int> mine = {2, 65, 66, 67, 131};  // record numbers
  for (int n = 2; n <= 140; ++n) {
    const bool forMe = std::find(mine.begin(), mine.end(), n) != mine.end();
    // Sending returns the record number. Checking it at each step makes sure that the numbers in
    // the subjects and in `mine` are those of the records.
    ASSERT_EQ(SendRadioMessage(game.Files(), forMe ? kPlayer : 3, 3, "NUMBER " + std::to_string(n), "text", now,
                               game.Today()),
              n);
  }
  Visit v(game);
  for (std::size_t i = 0; i < mine.size(); ++i) {
    // Index 1 is record 65, which is erased between two readings; the empty answers go on to the
    // next message. Erasing must not disturb the place the review has reached.
    ASSERT_TRUE(v.Answer("Message Command (Q)uit, (E)rase, continue to [R]ead? ", i == 1 ? "E" : "")) << v.Shown();
  }
  ASSERT_TRUE(Quit(v)) << v.Shown();
  std::vector<std::string> expected;
  for (const int n : mine) expected.push_back("Subject:      NUMBER " + std::to_string(n));
  EXPECT_EQ(MissingInOrder(v.Shown(), expected), "") << v.Shown();
  // MissingInOrder does not notice extra texts, so a message shown twice would slip through it.
  // The subjects are counted for that reason, and must come to 5.
  std::size_t subjects = 0;
  for (std::size_t at = v.Shown().find("Subject:"); at != std::string::npos; at = v.Shown().find("Subject:", at + 1)) {
    ++subjects;
  }
  EXPECT_EQ(subjects, mine.size()) << "none twice, no other player's";
  RecordFile file = RecordFile::Open(game.Files(), kRadioMessageFile, kRadioMessageLength);
  // The file is opened after the visit has ended. An erased message keeps its record with Active
  // at 0, so the record numbers of the others do not shift.
  EXPECT_EQ(DecodeRadioMessage(file.Get(65)).Active, 0) << "the one erased";
  EXPECT_EQ(DecodeRadioMessage(file.Get(66)).Active, 1) << "its neighbour kept";
}

// The four messages take records 2 to 5. Three of them concern the player: two sent to him and the
// broadcast between them; the one in record 3 must stay unseen.
TEST(LogOn, RadioMessages) {
  GameDirectory game;
  game.AddPlayer(kPlayer, "John Smith", game.Today());
  game.AddPlayer(3, "Killer Bob", game.Today());
  const ClockReading now{2030, 3, 9, 8, 30, 0, 0};
  SendRadioMessage(game.Files(), kPlayer, 3, "HELLO THERE", "line one\r\nline two", now, game.Today());
  SendRadioMessage(game.Files(), 3, kPlayer, "NOT YOURS", "secret", now, game.Today());
  SendRadioMessage(game.Files(), kRadioToAll, kCabal, "WE ARE COMING", "surrender", now, game.Today());
  SendRadioMessage(game.Files(), kPlayer, 3, "KEEP ME", "later", now, game.Today());
  {
    Visit v(game);
    // Answers HELLO THERE, the first message shown.
    ASSERT_TRUE(v.Answer("Message Command (Q)uit, (E)rase, continue to [R]ead? ", "e")) << v.Shown();
    ASSERT_TRUE(v.See("Message Erased."));
    // This question belongs to KEEP ME. The broadcast before it is shown without one, so three
    // messages bring two questions.
    ASSERT_TRUE(v.Answer("Message Command (Q)uit, (E)rase, continue to [R]ead? ", "")) << v.Shown();
    ASSERT_TRUE(Quit(v)) << v.Shown();
    EXPECT_EQ(MissingInOrder(v.Shown(), {"Checking for Radio Messages sent to you.", "Message From: Killer Bob",
                                         "Date:         03-09-2030 at 08:30:00", "Subject:      HELLO THERE",
                                         "line one", "line two", "Message From: The Cabal   Broadcast to ALL",
                                         "Subject:      WE ARE COMING", "surrender", "Subject:      KEEP ME"}),
              "")
        << v.Shown();
    EXPECT_EQ(v.Shown().find("NOT YOURS"), std::string::npos);
    // That line is meant for a review that found no message at all.
    EXPECT_EQ(v.Shown().find("None Received."), std::string::npos);
  }
  RecordFile file = RecordFile::Open(game.Files(), kRadioMessageFile, kRadioMessageLength);
  EXPECT_EQ(DecodeRadioMessage(file.Get(2)).Active, 0) << "erased";
  EXPECT_EQ(DecodeRadioMessage(file.Get(3)).Active, 1) << "another player's, kept";
  // The count is still above 0 after this reading, so one reader does not take a broadcast away
  // from the other players.
  EXPECT_EQ(DecodeRadioMessage(file.Get(4)).Active, 18) << "a broadcast counts down";
  EXPECT_EQ(DecodeRadioMessage(file.Get(5)).Active, 1) << "read and kept";

  // Q ends the review at once.
  Visit v(game);
  // KEEP ME was read but not erased, so it is still active and brings the question up again on the
  // next visit.
  ASSERT_TRUE(v.Answer("Message Command (Q)uit, (E)rase, continue to [R]ead? ", "Q")) << v.Shown();
  ASSERT_TRUE(Quit(v)) << v.Shown();
  EXPECT_EQ(v.Shown().find("None Received."), std::string::npos);
}

// Each log-on with a cloaking device uses a charge and uncloaks the ship;
// quitting cloaks it again while charges are left.
TEST(LogOn, CloakCharges) {
  // Charges are held as a negative number that counts up to 0: -3 becomes -2 and leaves charges
  // for the exit, -1 becomes 0 and is the last. At 0 there is no device, so no message appears and
  // nothing is cloaked.
  struct Case {
    int cloakDays;
    const char* message;
    int after;
    bool cloakedAtQuit;
  } cases[] = {
      {-3, "Uncloaking your ship", -2, true},
      {-1, "Your Cloaking Device has run out of energy!", 0, false},
      {0, nullptr, 0, false},
  };
  for (const Case& c : cases) {
    GameDirectory game;
    game.AddPlayer(kPlayer, "John Smith", game.Today());
    game.ChangePlayer(kPlayer, [&](PlayerRecord& p) {
      p.CloakDays = static_cast<std::int16_t>(c.cloakDays);
      // The mark is -1 for a cloaked ship, the same form of true as the on-line mark.
      p.Cloaked = static_cast<std::int16_t>(c.cloakDays < 0 ? -1 : 0);
    });
    Visit v(game);
    if (c.message != nullptr) {
      ASSERT_TRUE(v.See(c.message)) << c.cloakDays << v.Shown();
    }
    // Waiting for the sector display makes sure that the log-on events are over before the record
    // is read in the middle of the visit.
    ASSERT_TRUE(v.See("Sector: 1")) << v.Shown();
    // While the player is in the game the ship is visible, whatever charges are left.
    EXPECT_EQ(game.Player(kPlayer).Cloaked, 0);
    ASSERT_TRUE(Quit(v)) << v.Shown();
    EXPECT_EQ(v.Shown().find("Cloaking Your Ship!") != std::string::npos, c.cloakedAtQuit) << c.cloakDays;
    EXPECT_EQ(game.Player(kPlayer).CloakDays, c.after);
    // The exit cloaks the ship again without a further charge: the case that starts at -3 stays at
    // -2. With the count at 0 the mark stays off.
    EXPECT_EQ(game.Player(kPlayer).Cloaked, c.cloakedAtQuit ? -1 : 0) << c.cloakDays;
  }
}

TEST(LogOn, ShipOutsideTheGalaxyIsMovedToSectorOne) {
  GameDirectory game;
  game.AddPlayer(kPlayer, "John Smith", game.Today());
  game.ChangePlayer(kPlayer, [](PlayerRecord& p) {
    // 1001 lies past the last sector of the test galaxy. MoveIntoGalaxy checks the upper end as
    // well as 0, since either would leave the ship with no sector to show.
    p.Sector = 1001;
    p.LastSector = 500;
  });
  Visit v(game);
  ASSERT_TRUE(v.See("You are being moved to sector 1.")) << v.Shown();
  ASSERT_TRUE(v.See("Sector: 1"));
  ASSERT_TRUE(Quit(v)) << v.Shown();
  EXPECT_EQ(game.Player(kPlayer).Sector, 1);
  // The last sector is reset along with the sector, so the old 500 does not remain as the place
  // the ship came from.
  EXPECT_EQ(game.Player(kPlayer).LastSector, 2);
}

TEST(LogOn, DeletedPlayerStartsAfresh) {
  GameDirectory game;
  game.AddPlayer(3, "John Smith", game.Today() - 5);
  // A record counts as free when its name length is 0. The text of the name is left in it, so a
  // search that compared the text alone would find the deleted player.
  game.ChangePlayer(3, [](PlayerRecord& p) { p.NameLength = 0; });  // deleted: the name stays behind
  Visit v(game);
  ASSERT_TRUE(v.See("I can't find your record, so I am assuming you are a new player.")) << v.Shown();
  ASSERT_TRUE(v.Answer("Do you want instructions (Y/[N])? ", "")) << v.Shown();
  ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v.Shown();
  ASSERT_TRUE(Quit(v)) << v.Shown();
  // The new ship goes to the first free record, 2, and not to record 3 where the old name still
  // stands.
  EXPECT_EQ(TrimRight(game.Player(kPlayer).Name), "John Smith");
  EXPECT_TRUE(game.Player(kPlayer).InUse());
}

// Two records carry the same name, and the search settles on the higher number.
TEST(LogOn, LaterRecordWinsForTheSameName) {
  GameDirectory game;
  game.AddPlayer(kPlayer, "John Smith", game.Today());
  game.AddPlayer(5, "John Smith", game.Today());
  // The 7 turns tell the two ships apart on the screen; their names and dates are the same.
  game.ChangePlayer(5, [](PlayerRecord& p) { p.TurnsLeft = 7; });
  Visit v(game);
  ASSERT_TRUE(v.See("You have 7 turns today.")) << v.Shown();
  ASSERT_TRUE(Quit(v)) << v.Shown();
}

// With the debug option every file the game opens is named on the console
// once; the screens shown to the caller between double quotes.
TEST(LogOn, DebugNamesEachOpening) {
  GameDirectory game;
  game.ChangeConfig([](GameConfig& c) { c.debug = 1; });
  Visit v(game);
  ASSERT_TRUE(v.Answer("Do you want instructions (Y/[N])? ", "")) << v.Shown();
  ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v.Shown();
  ASSERT_TRUE(Quit(v)) << v.Shown();
  EXPECT_NE(v.Shown().find("OPENING SLDATA.DAT"), std::string::npos) << v.Shown();
  EXPECT_NE(v.Shown().find("OPENING SLMESG.DAT"), std::string::npos) << v.Shown();
  EXPECT_NE(v.Shown().find("OPENING \"SLOPENG.DAT\""), std::string::npos) << v.Shown();
  // The word must not be put in front of a text that already has it.
  EXPECT_EQ(v.Shown().find("OPENING OPENING"), std::string::npos) << v.Shown();
}

TEST(LogOn, Lottery) {
  GameDirectory game;
  game.AddPlayer(kPlayer, "John Smith", game.Today() - 1);
  // 11 is the smallest whole sum that brings the offer, as the visit with exactly 10 further down
  // shows.
  game.ChangePlayer(kPlayer, [](PlayerRecord& p) { p.Credits = 11; });
  Visit v(game);
  ASSERT_TRUE(v.See("Do you wish to play the Intergalactic pick-4 Lottery?")) << v.Shown();
  ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "")) << v.Shown();
  // Three characters are refused and the question is put again; the refusal costs nothing, since
  // 11 - 10 = 1 credit is left at the end.
  ASSERT_TRUE(v.Answer("Enter a 4 digit number for the lottery computer: ", "123")) << v.Shown();
  ASSERT_TRUE(v.See("Thats not four digits!"));
  // The check is for four characters, not for digits. Letters match none of the numbers drawn, so
  // the result is 0 matches whatever the computer picks.
  ASSERT_TRUE(v.Answer("Enter a 4 digit number for the lottery computer: ", "abcd")) << v.Shown();
  ASSERT_TRUE(v.See("The Galactic Lottery Computer picked "));
  ASSERT_TRUE(v.See("You matched 0 digits."));
  ASSERT_TRUE(v.See("Sorry you didn't win this time."));
  ASSERT_TRUE(Quit(v)) << v.Shown();
  EXPECT_EQ(game.Player(kPlayer).Credits, 1);

  // Exactly 10 credits: no offer.
  game.ChangePlayer(kPlayer, [](PlayerRecord& p) { p.Credits = 10; });
  // Run on the next day, so that the missing offer is due to the credits and not to a second visit
  // on the same day.
  Visit poor(game, OnDay(1));
  ASSERT_TRUE(poor.See("Sector: 1")) << poor.Shown();
  ASSERT_TRUE(Quit(poor)) << poor.Shown();
  EXPECT_EQ(poor.Shown().find("Lottery"), std::string::npos);
}

// A caller turned away, timed out or saying goodbye has the last screen to
// read before the BBS draws its own over it: the door waits for a key, or
// its time-out, after "Returning to ...". A refused known player's visit is
// logged "Logged on" (the name was matched) as every log-on is; a ship held
// by another node's visit gets no such line.
TEST(LogOn, TheLastScreenWaitsForAKey) {
  // `setUp` prepares the galaxy before the visit and `answers` leads it to its end. `loggedOn` has
  // two uses: it is the news line expected, and where it is false the test holds the ship's lock
  // itself.
  struct Case {
    const char* name;
    std::function<void(const GameDirectory&)> setUp;
    std::vector<std::pair<std::string, std::string>> answers;
    const char* lastText;  // nullptr: the closing screen's last line
    bool loggedOn;
  };
  const Case cases[] = {
      {"killed today",
       [](const GameDirectory& g) { g.ChangePlayer(2, [](PlayerRecord& p) { p.KilledBy = 3; }); },
       {},
       "You were killed today. You will be allowed to play tomorrow.",
       true},
      {"no turns left",
       [](const GameDirectory& g) { g.ChangePlayer(2, [](PlayerRecord& p) { p.TurnsLeft = 0; }); },
       {},
       "You don't have any turns left today. You will be allowed to play tomorrow.",
       true},
      {"locked out",
       [](const GameDirectory& g) {
         // The day is taken from the same directory that the record belongs to, 2 days ahead,
         // which gives the "2 day(s)" of the message.
         g.ChangePlayer(2, [&g](PlayerRecord& p) { p.LastDayOn = static_cast<std::int16_t>(g.Today() + 2); });
       },
       {},
       "I'm sorry, but you won't be allowed on for another 2 day(s)",
       true},
      {"in the game on another node",
       [](const GameDirectory&) {},
       {},
       "Your ship is already in the game on another node.",
       false},
      {"quit",
       [](const GameDirectory&) {},
       {{kMainPrompt, "Q"}, {"Are you sure ([Y]/N)? ", ""}},
       nullptr,
       true},  // the closing screen
  };
  for (const Case& c : cases) {
    GalaxyOptions network;
    network.network = true;
    GameDirectory game(network);
    // Last on today, so that the killing and the missing turns lead to a refusal instead of a new
    // ship or a new day.
    game.AddPlayer(2, "John Smith", game.Today());
    c.setUp(game);
    game.WriteDoor32("John Smith", false, false);
    std::optional<PlayerSessionLock> otherNode;
    // The test plays the other node by holding the lock of record 2. It is declared before the
    // visit and so released after it, and the door finds the ship taken for its whole run.
    if (!c.loggedOn) otherNode = PlayerSessionLock::TryLock(game.Files(), 2);
    VisitOptions o = Caller();
    // The test has to press the key itself; otherwise the wait at the end could not be seen.
    o.keyAtFarewell = false;
    Visit v(game, o);
    for (const auto& [prompt, answer] : c.answers) ASSERT_TRUE(v.Answer(prompt, answer)) << c.name << "\n" << v.Shown();
    ASSERT_TRUE(v.See(c.lastText ? c.lastText : game.LastLineOf("SLCLOSEG.DAT"))) << c.name << "\n" << v.Shown();
    ASSERT_TRUE(v.See("Returning to Test Board...")) << c.name << "\n" << v.Shown();
    // An empty result means that the door was still running after a second and a half. The key
    // pressed next must then be what ends it.
    EXPECT_FALSE(v.Exit(std::chrono::milliseconds(1500)).has_value()) << c.name << ": ended before a key";
    v.Press("x");
    EXPECT_EQ(v.Exit(), 0) << c.name;
    // WelcomeBackPlayer writes the line before it looks for a reason to refuse. A ship held
    // elsewhere is turned away earlier, in TakeSessionLock, and does not get that far.
    EXPECT_EQ(game.ReadFile("SLMESG.DAT").find("John Smith(2): Logged on") != std::string::npos, c.loggedOn) << c.name;
  }
  // Nobody presses a key: the door ends by itself.
  GameDirectory game;
  game.AddPlayer(2, "John Smith", game.Today());
  game.ChangePlayer(2, [](PlayerRecord& p) { p.TurnsLeft = 0; });
  game.WriteDoor32("John Smith", false, false);
  VisitOptions o = Caller();
  o.keyAtFarewell = false;
  Visit v(game, o);
  ASSERT_TRUE(v.See("Returning to Test Board...")) << v.Shown();
  // No key is pressed in this visit, so a clean exit shows that the wait has its own end and a
  // lost caller does not hold the door open.
  EXPECT_EQ(v.Exit(), 0);
}

// Names are compared whole: two callers whose names share their first 33
// characters get two ships, and names that begin one another never find
// each other. Each returning caller finds his own ship.
TEST(LogOn, WholeNamesFindTheirOwnShips) {
  GameDirectory game;
  // "Bob" comes after "Bob Builder", so a search that accepted the beginning of a name would give
  // him the first ship. The two long names differ first at their 36th character, past the 33 that
  // the record holds.
  const std::vector<std::string> names = {"Bob Builder", "Bob", "Bartholomew Fitzwilliam Montgomery Senior",
                                          "Bartholomew Fitzwilliam Montgomery Junior"};
  std::vector<int> records;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    game.WriteDoor32(name, false, false);
    Visit v(game, Caller());
    ASSERT_TRUE(v.See("Welcome " + name + "!")) << v.Shown();
    ASSERT_TRUE(v.See("I can't find your record, so I am assuming you are a new player.")) << v.Shown();
    ASSERT_TRUE(v.Answer("Do you want instructions (Y/[N])? ", "")) << v.Shown();
    ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v.Shown();
    ASSERT_TRUE(QuitToTheBoard(v)) << v.Shown();
    const std::string news = game.ReadFile("SLMESG.DAT");
    // The blank in front and the bracket behind fix both ends of the name, so "Bob" does not match
    // the line of "Bob Builder". Searching from the end finds the latest entry.
    const auto at = news.rfind(" " + name + "(");
    ASSERT_NE(at, std::string::npos) << news;
    // The 2 steps over the leading blank and the bracket; std::stoi then skips the blank that a
    // new player's line has before the number.
    records.push_back(std::stoi(news.substr(at + name.size() + 2)));
  }
  ASSERT_EQ(records, (std::vector<int>{2, 3, 4, 5}));
  // Confirms that the records alone cannot tell these two players apart, so finding the right ship
  // below depends on the name index.
  EXPECT_EQ(game.Player(4).Name.substr(0, 33), game.Player(5).Name.substr(0, 33));
  EXPECT_EQ(game.Player(5).NameLength, 33);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Turns of 11 to 14 give each ship its own number, and the line at the log-on then tells which
    // one was found.
    game.ChangePlayer(records[i], [&](PlayerRecord& p) { p.TurnsLeft = static_cast<std::int16_t>(11 + i); });
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    game.WriteDoor32(names[i], false, false);
    Visit v(game, Caller());
    ASSERT_TRUE(v.See("You have been on today.")) << v.Shown();
    ASSERT_TRUE(v.See("You have " + std::to_string(11 + i) + " turns today.")) << v.Shown();
    ASSERT_TRUE(v.Answer(kMainPrompt, "I")) << v.Shown();
    // The line break after the name matters: it shows that the whole name is printed and not the
    // 33 characters of the record.
    ASSERT_TRUE(v.See("Pilot's Name: " + names[i] + "\n")) << v.Shown();
    ASSERT_TRUE(QuitToTheBoard(v)) << v.Shown();
    EXPECT_NE(game.ReadFile("SLMESG.DAT").find(" " + names[i] + "(" + std::to_string(records[i]) + "): Logged on"),
              std::string::npos);
  }
}

// A ship bound to a front-door account is the account's: a BBS caller (or
// the sysop at the machine) whose name it carries is turned away from it.
TEST(LogOn, AShipOfAFrontDoorAccountIsNotABbsCallersShip) {
  GameDirectory game;
  game.AddPlayer(2, "Ann Pilot", game.Today());
  game.AddPlayer(3, "Bob Builder", game.Today());
  const Accounts accounts(game.Path());
  ASSERT_TRUE(accounts.Add("Ann Pilot", "annsecret").has_value());
  // The first account added has number 1. The binding holds the record number together with the
  // stamp read from the ship in it.
  accounts.Bind(1, Accounts::ShipBinding{2, game.Player(2).ShipStamp});
  game.WriteDoor32("Ann Pilot", false, false);
  {
    Visit v(game, Caller());
    ASSERT_TRUE(v.See("That name belongs to a player of the game's front door.")) << v.Shown();
    EXPECT_EQ(v.Exit(), 0);
    // The account is checked before WelcomeBackPlayer runs, so the caller learns nothing about the
    // ship, not even that it has been on today.
    EXPECT_EQ(v.Shown().find("You have"), std::string::npos) << v.Shown();
  }
  // Bob's ship has no account. That he gets in shows that the refusal depends on the binding and
  // not on the presence of accounts in the game.
  game.WriteDoor32("Bob Builder", false, false);
  Visit v(game, Caller());
  ASSERT_TRUE(v.See("You have been on today.")) << v.Shown();
  ASSERT_TRUE(QuitToTheBoard(v)) << v.Shown();
}

}  // namespace
}  // namespace starlane::testing
