// The team menu, played through its dialogues.
#include <gtest/gtest.h>

#include "game/play_fixture.h"
#include "gamedb/news.h"
#include "gamedb/teams.h"
#include "gamedb/text_file.h"
#include "testing/play_testing.h"

namespace starlane::testing {
namespace {

// The prompt lists all eight choices only for a player who belongs to a team; others get
// "(1,2,3,?)". Finding this text after a dialogue therefore shows that the menu has taken up the
// new membership.
constexpr const char* kMemberPrompt = "Team Command (1,2,3,4,5,6,7,8,?)? ";

// The tests on this fixture queue typed answers, run TeamCommand over them, and then compare both
// the text shown and the stored records, so a message without its effect, or an effect without its
// message, fails.
class TeamTest : public PlayTest {
 protected:
  // A team "Star Hawks" (password "hawk") with the player and, in the same
  // sector, mates in records 3 and 4.
  void SetUpTeam() {
    // Both mates are put in home_ because the transfers of credits and fighters are offered to
    // mates in the player's own sector.
    MakePlayer(3, "Bob Mate", home_);
    MakePlayer(4, "Carl Mate", home_);
    // CreateTeam fills in the team's record with kPlayer as captain and returns its number. It
    // leaves the Team field of the player records alone, so the loop below has to set that for the
    // captain too.
    const int team = CreateTeam(game_->files, "Star Hawks", "hawk", kPlayer);
    for (int p : {kPlayer, 3, 4})
      Data().UpdatePlayer(p, [team](PlayerRecord& r) { r.Team = static_cast<std::int16_t>(team); });
    // A new team counts its captain as the one member. The two mates were added behind the menu's
    // back, so the count is raised to 3 by hand to agree with the player records.
    UpdateTeam(game_->files, team, [](TeamRecord& t) { t.Members = 3; });
  }
  TeamRecord Team(int t) { return GetTeam(game_->files, t); }
  std::string News() {
    // When the news file can't be read the result is an empty text, so a test that looks for a
    // headline fails on its expectation.
    auto lines = ReadTextLines(game_->files.PathOf(kNewsFile));
    std::string all;
    for (const auto& l : lines.value_or(std::vector<std::string>{})) all += l + "\n";
    return all;
  }
};

TEST_F(TeamTest, CreateATeam) {
  // Slot 1 is given a captain, which makes it a team in use, so the creation below has to take
  // number 2.
  UpdateTeam(game_->files, 1, [](TeamRecord& t) {
    t.TeamName = "Old";
    t.Captain = 5;
    t.Members = 1;
  });
  // The password "ab" is too short, and three blanks are refused with the same message. "abc d" is
  // accepted but turned down with N, and "secret" is confirmed by the empty answer, whose default
  // is Y. The name "xy" is too short; "the DARK star" is stored as "The Dark Star".
  Answers({"2", "ab", "   ", "abc d", "N", "secret", "", "xy", "the DARK star"});
  Run(TeamCommand);
  const std::string screen = Screen();
  EXPECT_TRUE(InOrder(
      screen, {"[Team menu]", "1) Exit Team menu", "2) Create a Team", "3) Join a Team", "Team Command (1,2,3,?)? ",
               "Enter Password [ENTER]=quit? ", "Password MUST be more than 2 characters and no more than 8!",
               "Password MUST be more than 2 characters and no more than 8!",
               "[abc d]   Is this password correct ([Y]/N)? ", "[secret]   Is this password correct",
               "REMEMBER YOUR TEAM PASSWORD!  -=> secret", "Team name MUST be less than 30 chars and more than 2!",
               "Team number [ 2] the [The Dark Star] CREATED!", kMemberPrompt}));
  EXPECT_FALSE(Shows(screen, "4) Quit a Team")) << "the menu was shown before the player had a team";
  const TeamRecord t = Team(2);
  EXPECT_EQ(TrimRight(t.TeamName), "The Dark Star");
  EXPECT_EQ(TrimRight(t.TeamPassword), "secret");
  EXPECT_EQ(t.Members, 1);
  EXPECT_EQ(t.Captain, kPlayer);
  EXPECT_EQ(Me().Team, 2);
  EXPECT_TRUE(Shows(News(), "Tester Created Team 2 the The Dark Star"));
}

// The first round gives up at the password, the second at the name, after a password was already
// confirmed. Neither may leave a trace, in the player's record or among the teams.
TEST_F(TeamTest, EmptyAnswersAbandonCreation) {
  for (const auto& answers : {std::vector<std::string>{"2", ""}, std::vector<std::string>{"2", "pass", "Y", ""}}) {
    for (const auto& a : answers) line_->script.push_back(a);
    Run(TeamCommand);
    EXPECT_EQ(Me().Team, 0);
    // The count is 1 though no team was made: it takes in the unused first slot, the one a first
    // CreateTeam fills.
    EXPECT_EQ(TeamCount(game_->files), 1);
    EXPECT_TRUE(Shows(Screen(), "Team Command (1,2,3,?)? "));
  }
}

TEST_F(TeamTest, JoinQuitAndTheDayToWait) {
  MakePlayer(3, "Bob Captain", home_);
  CreateTeam(game_->files, "Star Hawks", "hawk", 3);
  Data().UpdatePlayer(3, [](PlayerRecord& r) { r.Team = 1; });
  // Neither 123 nor 05 names a team, while 01 is read as team 1. "Hawk" fails because the case of
  // a password counts, and "hawk" gets in. The empty answer to the quit question means N and keeps
  // the player in the team; "y" ends the membership. What follows on the same day meets the
  // waiting rule.
  Answers({"3", "123", "3", "05", "3", "01", "Hawk", "3", "1", "hawk", "4", "", "4", "y", "3", "2"});
  Run(TeamCommand);
  const std::string screen = Screen();
  EXPECT_TRUE(InOrder(
      screen, {"What Team number do you wish to join (0=quit)? ", "Team Command (1,2,3,?)? ", "Invalid Team number!",
               "Team # 1 the Star Hawks", "Please enter Password to Join Team? ", "Invalid Password entered!",
               "Team # 1 the Star Hawks", "Your Team info has been recorded!  Have fun!", kMemberPrompt,
               "Are you sure you wish to quit your Team [N]? ", kMemberPrompt, "You have been removed from Team play",
               "You must wait 1 day before creating a Team"}));
  // One star is echoed for each character typed, so the four letters give four stars.
  EXPECT_TRUE(Shows(screen, "Please enter Password to Join Team? ****\n")) << "the password is not shown";
  EXPECT_EQ(Me().Team, 0);
  // The day of leaving is kept in the player's record, and the wait is reckoned from it: moving
  // today on by one is enough for the join below to succeed.
  EXPECT_EQ(Me().DayQuitTeam, game_->today);
  // Joining raised the count to 2 and leaving took it back to 1. Bob stays captain, since the one
  // who left was an ordinary member.
  EXPECT_EQ(Team(1).Members, 1);
  EXPECT_EQ(Team(1).Captain, 3);
  EXPECT_TRUE(Shows(News(), "Tester Joined Team 1"));

  // The next day the player may join again.
  game_->today += 1;
  Answers({"3", "1", "hawk"});
  Run(TeamCommand);
  EXPECT_EQ(Me().Team, 1);
  EXPECT_EQ(Team(1).Members, 2);
}

TEST_F(TeamTest, AFullTeamOrAFreeSlotCannotBeJoined) {
  CreateTeam(game_->files, "Full House", "pw", 5);
  // Four members make a team full. The join goes by this count in the team record, not by counting
  // players: no player record points to the team here.
  UpdateTeam(game_->files, 1, [](TeamRecord& t) { t.Members = 4; });
  CreateTeam(game_->files, "Gone", "pw", 6);
  // A captain of 0 marks the slot as free, even though the name and password of the team are still
  // in it.
  UpdateTeam(game_->files, 2, [](TeamRecord& t) { t.Captain = 0; });
  Answers({"3", "1", "3", "2", "5"});
  Run(TeamCommand);
  EXPECT_TRUE(InOrder(Screen(), {"The Team you picked has a maximum amount of members!", "That Team is not active!",
                                 "Team Command (1,2,3,?)? ", "You don't belong to a Team!"}));
  EXPECT_EQ(Me().Team, 0);
  EXPECT_EQ(Team(1).Members, 4);
}

TEST_F(TeamTest, CashTransfer) {
  SetUpTeam();
  Data().UpdatePlayer(4, [](PlayerRecord& r) { r.Credits = 50; });
  // N passes over Bob and Y picks Carl. Of 1000 credits, 1001 is refused and the amount is asked
  // again; 1000 is the most that can go, leaving 0 and giving Carl 50 + 1000 = 1050. The second
  // "5" then finds nothing to give.
  Answers({"5", "Y", "N", "Y", "1001", "1000", "5", "y"});
  Run(TeamCommand);
  const std::string screen = Screen();
  EXPECT_TRUE(
      InOrder(screen, {"Transfer Credits to another Team member [N]? ", "Transfer Credits to Bob Mate (Y/[N])? ",
                       "Transfer Credits to Carl Mate (Y/[N])? ", "You have 1000 credits. Carl Mate has 50 credits.",
                       "How many Credits do you wish to Transfer? ", "You don't have that many Credits!",
                       "Credits Transfered!", "You don't have any Credits."}));
  EXPECT_EQ(Me().Credits, 0);
  EXPECT_EQ(Data().GetPlayer(4).Credits, 1050);
  EXPECT_EQ(Data().GetPlayer(3).Credits, 1000);
}

// The giver spends credits on another node while the dialogue waits: the
// transfer takes only what is there, and nothing is made from nothing.
TEST_F(TeamTest, CashTransferWhileTheGiversCreditsDrop) {
  SetUpTeam();
  Answers({"5", "Y", "Y", "900", "100"});
  // The change comes after the player was shown 1000 credits and before 900 is taken in. The
  // amount must be held against the record as it is now: 900 is more than 300, so the question
  // returns with the new figure, and 100 leaves 200.
  BeforeAnswer("900", [&] { SetMe([](PlayerRecord& r) { r.Credits = 300; }); });
  Run(TeamCommand);
  EXPECT_TRUE(InOrder(Screen(), {"You have 1000 credits.", "You don't have that many Credits!",
                                 "You have 300 credits. Bob Mate has 1000 credits.", "Credits Transfered!"}));
  EXPECT_EQ(Me().Credits, 200);
  EXPECT_EQ(Data().GetPlayer(3).Credits, 1100);
}

TEST_F(TeamTest, CreditsNeverOverflowTheTarget) {
  SetUpTeam();
  // Bob has room for exactly 10 more credits, so 11 is the smallest gift that would pass the
  // largest 32-bit number. It has to be refused before the addition, with both records left as
  // they were.
  Data().UpdatePlayer(3, [](PlayerRecord& r) { r.Credits = std::numeric_limits<std::int32_t>::max() - 10; });
  Answers({"5", "Y", "Y", "11"});
  Run(TeamCommand);
  EXPECT_TRUE(Shows(Screen(), "Bob Mate can't hold that many Credits!"));
  EXPECT_EQ(Me().Credits, 1000);
  EXPECT_EQ(Data().GetPlayer(3).Credits, std::numeric_limits<std::int32_t>::max() - 10);
}

// Two mates give 5000 fighters each to a ship of 20,000: the second gift
// finds the ship full inside the lock, though it was not when asked.
TEST_F(TeamTest, FighterTransfersNeverPassTheLimit) {
  SetUpTeam();
  SetMe([](PlayerRecord& r) { r.Fighters = 6000; });
  Data().UpdatePlayer(3, [](PlayerRecord& r) { r.Fighters = 20000; });
  // Neither answer may succeed: with Bob at 25000 by then, 5000 would make 30000 and even 1 would
  // make 25001. The player keeps all 6000.
  Answers({"6", "Y", "Y", "5000", "1"});
  // When the player was asked, Bob had room for 5000. The hook fills that room just before the
  // answer arrives, so a check made only at the question would let the gift through.
  BeforeAnswer("5000", [&] { Data().UpdatePlayer(3, [](PlayerRecord& r) { r.Fighters = 25000; }); });
  Run(TeamCommand);
  EXPECT_TRUE(InOrder(Screen(), {"You have 6000 Fighters. Bob Mate has 20000 fighters.",
                                 "Maximum amount of fighters per player is 25000",
                                 "You have 6000 Fighters. Bob Mate has 25000 fighters."}));
  EXPECT_EQ(Data().GetPlayer(3).Fighters, 25000);
  EXPECT_EQ(Me().Fighters, 6000);

  // Now the limit is tried from both sides: 20000 + 5001 is one too many, 20000 + 5000 is just
  // allowed. This relies on the hook above having fired once only, as a second firing would leave
  // no room for the 5000.
  Data().UpdatePlayer(3, [](PlayerRecord& r) { r.Fighters = 20000; });
  Answers({"6", "Y", "Y", "5001", "5000"});
  Run(TeamCommand);
  EXPECT_TRUE(InOrder(Screen(), {"Maximum amount of fighters per player is 25000", "Fighters Transfered!"}));
  EXPECT_EQ(Data().GetPlayer(3).Fighters, 25000);
  EXPECT_EQ(Me().Fighters, 1000);
}

TEST_F(TeamTest, TransferToAMateWhoLeftTheSector) {
  SetUpTeam();
  Answers({"6", "Y", "Y", "10"});
  // Bob moves to the next sector after he was picked and before the amount arrives, so his place
  // has to be looked at again when the gift is made. Both ships keep the 30 fighters they started
  // with.
  BeforeAnswer(
      "10", [&] { Data().UpdatePlayer(3, [&](PlayerRecord& r) { r.Sector = static_cast<std::int16_t>(home_ + 1); }); });
  Run(TeamCommand);
  EXPECT_TRUE(Shows(Screen(), "There is no one else in this sector"));
  EXPECT_EQ(Me().Fighters, 30);
  EXPECT_EQ(Data().GetPlayer(3).Fighters, 30);
}

TEST_F(TeamTest, SearchListsMatesButNotThePlayer) {
  SetUpTeam();
  // Sector 0 together with a KilledBy entry is how a dead player is stored. The search still lists
  // such a mate, with "Dead!" in place of a sector.
  Data().UpdatePlayer(4, [](PlayerRecord& r) {
    r.Sector = 0;
    r.KilledBy = kCabal;
  });
  // Dora shares the sector but has no team, which shows that the list goes by team and not by
  // place.
  MakePlayer(5, "Dora Stranger", home_);
  Answers({"7"});
  Run(TeamCommand);
  const std::string screen = Screen();
  EXPECT_TRUE(
      InOrder(screen, {"Locating Other Team members.", "Name                 Sector\n", "==================== ======\n",
                       "Bob Mate             " + NumberText(home_) + "\n", "Carl Mate            Dead!\n"}));
  // The two blanks after the name match a padded row of the table, while the name may still stand
  // elsewhere on the screen.
  EXPECT_FALSE(Shows(screen, "Tester  "));
  EXPECT_FALSE(Shows(screen, "Dora"));
  EXPECT_FALSE(Shows(screen, "None Found"));
}

TEST_F(TeamTest, DefenceForce) {
  SetUpTeam();
  MakePlayer(5, "Sam Stranger", home_);
  // Each case names the force found in the sector, the amount typed, the text expected and the
  // fighters there afterwards. The limits are tried on both sides: 24990 + 11 = 25001 is refused
  // and 24990 + 10 = 25000 is taken, and 31 is one more than the ship carries.
  struct Case {
    int owner;
    int stationed;
    const char* amount;
    const char* shown;
    int left;  // fighters stationed afterwards
  } cases[] = {
      {0, 0, "", "There is no defense force located here!", 0},
      {kCabal, 100, "10", "Fighters transfered", 110},
      {kPirates, 100, "5", "Fighters transfered", 105},
      {5, 100, "5", "Fighters transfered", 105},  // a stranger's
      {1002, 7, "0", "There are 7 fighters here.", 7},
      {3, 100, "31", "You only have 30 fighters!", 100},
      {3, 24990, "11", "The maximum amount of fighters on defense is 25,000!", 24990},
      {3, 24990, "10", "Fighters transfered", 25000},
      {kPlayer, 5, "30", "Fighters transfered", 35},
  };
  for (const Case& c : cases) {
    // Ship and sector are set afresh for every case, so that fighters given in one do not change
    // the sums of the next.
    SetMe([](PlayerRecord& r) { r.Fighters = 30; });
    SetSector(home_, [&](SectorRecord& s) {
      s.Fighters = static_cast<std::int16_t>(c.stationed);
      s.FighterOwner = static_cast<std::int16_t>(c.owner);
    });
    line_->script.push_back("8");
    // With no force in the sector the amount is not asked for, so an answer queued for it would be
    // read as a menu command instead.
    if (*c.amount != 0) line_->script.push_back(c.amount);
    Run(TeamCommand);
    EXPECT_TRUE(Shows(Screen(), c.shown)) << c.owner << " " << c.amount;
    EXPECT_EQ(Data().GetSector(home_).Fighters, c.left) << c.owner << " " << c.amount;
    EXPECT_EQ(Data().GetSector(home_).FighterOwner, c.owner);
    // Answers a case did not use must not be taken by the next one.
    line_->script.clear();
  }
  // The last case handed over all 30 fighters of the ship.
  EXPECT_EQ(Me().Fighters, 0);
}

// In the ANSI window the member menu that follows a join is drawn whole:
// clearing the window's rows is no page of text for the paging prompt.
TEST_F(TeamTest, TheAnsiWindowShowsTheMemberMenuAfterAJoin) {
  session_.terminal.ansi = true;
  session_.terminal.graphics = true;
  SetScreenCodes(session_.terminal, true);
  MakePlayer(3, "Bob Captain", home_);
  CreateTeam(game_->files, "Star Hawks", "hawk", 3);
  Data().UpdatePlayer(3, [](PlayerRecord& r) { r.Team = 1; });
  // The final 1 leaves the menu, so Run ends by the player's choice and not for want of answers.
  Answers({"3", "1", "hawk", "1"});
  EXPECT_TRUE(Run(TeamCommand));
  EXPECT_EQ(Me().Team, 1);
  EXPECT_FALSE(Shows(line_->output, "[ENTER] to continue")) << line_->output;
  // The output is replayed on a model of the screen, since in ANSI mode text that was sent may
  // have been overwritten or cleared afterwards.
  const Terminal screen(line_->output);
  // Item 8 belongs to the members' menu and its text is 34 characters long, so the whole item has
  // to be in place.
  EXPECT_EQ(screen.At(11, 2, 34), "8) Xfer fighters to defense force.") << screen.Text();
}

// A password refused as too short is no longer said to be wrong once a
// longer one is taken.
TEST_F(TeamTest, TheAnsiPromptAreaDropsTheRefusalOfAShortPassword) {
  session_.terminal.ansi = true;
  session_.terminal.graphics = true;
  SetScreenCodes(session_.terminal, true);
  std::string atName;
  // The output is copied at the moment the name is about to be answered. Later output could clear
  // the refusal as well and hide that it had still been there at the name question.
  waiter_->beforeAnswer = [&](const std::string& next) {
    if (next == "Hawks") atName = line_->output;
  };
  Answers({"2", "ab", "hawk", "Y", "Hawks", "1"});
  EXPECT_TRUE(Run(TeamCommand));
  const Terminal screen(atName);
  EXPECT_TRUE(screen.Shows("REMEMBER YOUR TEAM PASSWORD!  -=> hawk")) << screen.Text();
  EXPECT_FALSE(screen.Shows("Password MUST be")) << screen.Text();
}

TEST_F(TeamTest, MembersOnlyCommands) {
  Answers({"4", "7", "?", "9", "1"});
  EXPECT_TRUE(Run(TeamCommand));
  EXPECT_TRUE(InOrder(Screen(), {"You don't belong to a Team!", "You don't belong to a Team!", "1) Exit Team menu",
                                 "Team Command (1,2,3,?)? "}));
  // An empty script shows that the refused and unknown commands each used up one answer and that
  // the menu stayed open until the 1.
  EXPECT_TRUE(line_->script.empty());
}

// The real SL2 from here on: a player of team 1 in sector 500.
void JoinTeamOne(const GameDirectory& game) {
  // The first team created gets number 1, which is why the player's Team can be set to 1 below.
  // CreateTeam takes only the captain's record number, so it may run before that player exists.
  CreateTeam(game.Files(), "Star Hawks", "hawk", 2);
  game.AddPlayer(2, "John Smith", game.Today());
  game.ChangePlayer(2, [](PlayerRecord& r) {
    r.Sector = 500;
    r.Team = 1;
    r.Fighters = 30;
  });
  // An empty sector lets the visit reach the main prompt without meeting any fighters.
  game.ChangeSector(500, [](SectorRecord& s) { s.Fighters = s.FighterOwner = 0; });
}

// Goes from the team menu back to the main prompt and out of the program, stopping at the first
// step that fails. Callers read the game's files only after it succeeds, when the program has
// ended.
bool LeaveAndQuit(Visit& v, const char* teamPrompt) {
  return v.Answer(teamPrompt, "1") && v.Answer(kMainPrompt, "Q") && v.Answer("Are you sure ([Y]/N)? ", "") &&
         v.See("Returning to DOS...") && v.Exit() == 0;
}

// Command 8 reinforces the force in the sector whoever owns it, and leaves
// its owner as it was.
TEST(TeamPlay, AnyDefenceForceIsReinforced) {
  // Each owner gets a game directory of its own, the last being the player, so every round starts
  // from 30 fighters on the ship.
  for (const int owner : {kCabal, kPirates, 5, 2}) {
    GameDirectory game;
    JoinTeamOne(game);
    game.AddPlayer(5, "Sam Stranger", game.Today());
    Visit v(game);
    ASSERT_TRUE(v.See(kMainPrompt)) << v.Shown();
    // Stationed while the player sits at the prompt: no attack on entry.
    game.ChangeSector(500, [&](SectorRecord& s) {
      s.Fighters = 100;
      s.FighterOwner = static_cast<std::int16_t>(owner);
    });
    // The main prompt was already waited for above, so the command is simply typed.
    v.Type("T");
    ASSERT_TRUE(v.Answer(kMemberPrompt, "8")) << v.Shown();
    ASSERT_TRUE(v.See("There are 100 fighters here.")) << owner << v.Shown();
    ASSERT_TRUE(v.Answer("How many fighters do you wish to transfer [0]? ", "10")) << owner << v.Shown();
    ASSERT_TRUE(v.See("Fighters transfered")) << owner << v.Shown();
    ASSERT_TRUE(LeaveAndQuit(v, kMemberPrompt)) << v.Shown();
    // The 10 fighters moved from ship to sector: 100 + 10 = 110 there and 30 - 10 = 20 left on
    // board.
    const SectorRecord sector = game.Data().GetSector(500);
    EXPECT_EQ(sector.Fighters, 110) << owner;
    EXPECT_EQ(sector.FighterOwner, owner);
    EXPECT_EQ(game.Player(2).Fighters, 20) << owner;
  }
}

// A team name's blanks are kept and count towards its three characters.
TEST(TeamPlay, BlanksOfATeamNameCount) {
  // With its blank, "ab " has three characters and is taken; "ab" and two blanks alone have two
  // and are refused.
  struct Case {
    const char* typed;
    bool taken;
    const char* stored;  // trailing blanks aside
  } cases[] = {{"ab ", true, "Ab"}, {" ab", true, " Ab"}, {"a b", true, "A B"}, {"ab", false, ""}, {"  ", false, ""}};
  for (const Case& c : cases) {
    GameDirectory game;
    game.AddPlayer(2, "John Smith", game.Today());
    Visit v(game);
    ASSERT_TRUE(v.Answer(kMainPrompt, "T")) << v.Shown();
    ASSERT_TRUE(v.Answer("Team Command (1,2,3,?)? ", "2")) << v.Shown();
    ASSERT_TRUE(v.Answer("Enter Password [ENTER]=quit? ", "secret")) << v.Shown();
    ASSERT_TRUE(v.Answer("Is this password correct ([Y]/N)? ", "")) << v.Shown();
    ASSERT_TRUE(v.Answer("Please enter a name for your Team (30 chars. max)? ", c.typed)) << v.Shown();
    if (!c.taken) {
      ASSERT_TRUE(v.See("Team name MUST be less than 30 chars and more than 2!")) << c.typed << v.Shown();
      // After a refusal the same question comes again. "Zed", with just three characters, lets the
      // visit end like the others and is the name then expected in the record.
      ASSERT_TRUE(v.Answer("Please enter a name for your Team (30 chars. max)? ", "Zed")) << v.Shown();
    }
    ASSERT_TRUE(v.See("CREATED!")) << c.typed << v.Shown();
    ASSERT_TRUE(LeaveAndQuit(v, kMemberPrompt)) << v.Shown();
    EXPECT_EQ(TrimRight(GetTeam(game.Files(), 1).TeamName), c.taken ? c.stored : "Zed") << "[" << c.typed << "]";
  }
}

}  // namespace
}  // namespace starlane::testing
