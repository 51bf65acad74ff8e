// The F command, the cloak and the player info screen on a galaxy made by SLRI.
#include "game/play_fixture.h"

namespace starlane::testing {
namespace {

class FightersTest : public PlayTest {
 protected:
  // Reads the record anew on each call, so a test sees what the command has just stored.
  SectorRecord Here() { return Data().GetSector(home_); }
};

// The answer is the total guard wanted, not a number to add. With 30 aboard, 20 leaves 30 + 0 - 20
// = 10; the second visit counts 10 aboard plus 20 on guard as 30 available, and 0 brings them all
// back.
TEST_F(FightersTest, DroppingAndTakingBack) {
  Answers({"20"});
  ASSERT_TRUE(Run(FightersCommand));
  EXPECT_TRUE(InOrder(Screen(), {"[Drop/Take Fighters]", "You have 30 fighters available.",
                                 "How many fighters do you want defending this sector? ",
                                 "Done.  You have 10 fighter(s) in your fleet."}));
  EXPECT_EQ(Here().Fighters, 20);
  EXPECT_EQ(Here().FighterOwner, kPlayer);
  EXPECT_EQ(Me().Fighters, 10);
  Answers({"0"});
  ASSERT_TRUE(Run(FightersCommand));
  EXPECT_TRUE(InOrder(Screen(), {"You have 30 fighters available.", "Done.  You have 30 fighter(s) in your fleet."}));
  EXPECT_EQ(Here().Fighters, 0);
  EXPECT_EQ(Here().FighterOwner, 0) << "taking all back clears the owner";
  EXPECT_EQ(Me().Fighters, 30);
}

// Each refused row breaks one limit alone: 25,000 + 10 - 25,001 leaves 9 aboard, so only the
// sector's limit is passed; 30 - 31 is below 0; 25,000 + 10 - 5 = 25,005 is too many for the ship.
// A null message marks answers on which the command returns without a refusal.
TEST_F(FightersTest, RefusalsChangeNothing) {
  struct {
    const char* name;
    int ship, guard;  // the ship's fighters and the player's own in the sector
    std::string answer;
    const char* message;
  } cases[] = {
      {"more than a sector holds", 25000, 10, "25001", "The maximum amount of fighters defending a sector is 25,000"},
      {"more than there are", 30, 0, "31", "You don't have that many ships available"},
      {"too many left aboard", 25000, 10, "5", "Too many ships in your fleet!  You are limited to 25,000"},
      {"empty answer", 30, 0, "", nullptr},
      {"negative", 30, 0, "-3", nullptr},
  };
  for (const auto& c : cases) {
    SetMe([&](PlayerRecord& p) { p.Fighters = static_cast<std::int16_t>(c.ship); });
    SetSector(home_, [&](SectorRecord& s) {
      s.Fighters = static_cast<std::int16_t>(c.guard);
      // The owner has to be the player for the guard to count as his own; a sector without
      // fighters gets owner 0, as the command leaves it.
      s.FighterOwner = static_cast<std::int16_t>(c.guard > 0 ? kPlayer : 0);
    });
    Answers({c.answer});
    ASSERT_TRUE(Run(FightersCommand)) << c.name;
    const std::string screen = Screen();
    if (c.message) {
      EXPECT_TRUE(Shows(screen, c.message)) << c.name << "\n" << screen;
    }
    EXPECT_FALSE(Shows(screen, "Done.")) << c.name;
    EXPECT_EQ(Me().Fighters, c.ship) << c.name;
    EXPECT_EQ(Here().Fighters, c.guard) << c.name;
  }
}

// The ship loses fighters elsewhere while the caller answers: the guard is
// set from the ship as it is then, and one it cannot spare is refused.
TEST_F(FightersTest, TheShipAsItIsWhenAnsweredDecides) {
  // The first check passes on the record read before the question, 30 - 20 = 10. The locked update
  // then finds 5 aboard, 5 - 20 = -15, and refuses before it writes to either record.
  BeforeAnswer("20", [&] { SetMe([](PlayerRecord& p) { p.Fighters = 5; }); });
  Answers({"20"});
  ASSERT_TRUE(Run(FightersCommand));
  EXPECT_TRUE(InOrder(Screen(), {"You have 30 fighters available.", "You don't have that many ships available"}));
  EXPECT_EQ(Me().Fighters, 5);
  EXPECT_EQ(Here().Fighters, 0);
  EXPECT_EQ(Here().FighterOwner, 0);
}

// Neither run queues an answer, because the command returns before its question: first for a Union
// sector, then because OwnFighters gives -1 for a guard owned by player 3.
TEST_F(FightersTest, NoFightersInTheUnionOrBesideAnothersGuard) {
  SetMe([](PlayerRecord& p) { p.Sector = 4; });
  ASSERT_TRUE(Run(FightersCommand));
  EXPECT_TRUE(Shows(Screen(), "You can't leave fighters in the Union (sectors 1-7)"));
  MakePlayer(3, "Other", 900);
  SetMe([&](PlayerRecord& p) { p.Sector = static_cast<std::int16_t>(home_); });
  SetSector(home_, [](SectorRecord& s) {
    s.Fighters = 5;
    s.FighterOwner = 3;
  });
  ASSERT_TRUE(Run(FightersCommand));
  EXPECT_TRUE(Shows(Screen(), "There are already fighters in this sector!"));
  EXPECT_EQ(Here().FighterOwner, 3);
  EXPECT_EQ(Me().Fighters, 30);
}

TEST_F(FightersTest, TheCloakNeedsADevice) {
  ASSERT_TRUE(Run(CloakCommand));
  EXPECT_TRUE(Shows(Screen(), "You don't own a cloaking device!"));
  // A negative CloakDays is enough here for the device to count as owned; switching it on is
  // stored as Cloaked -1.
  SetMe([](PlayerRecord& p) { p.CloakDays = -15; });
  ASSERT_TRUE(Run(CloakCommand));
  EXPECT_TRUE(Shows(Screen(), "Activating Cloaking device"));
  EXPECT_EQ(Me().Cloaked, -1);
  ASSERT_TRUE(Run(CloakCommand));
  EXPECT_EQ(Screen(), "") << "already cloaked: nothing happens";
}

TEST_F(FightersTest, PlayerInfoInPlainLines) {
  SetMe([](PlayerRecord& p) {
    // A different number in each field makes a swapped pair show up in the lines expected below.
    p.Ore = 1, p.Organics = 2, p.Equipment = 3;
    p.Mines = 4, p.Probes = 5, p.BankCredits = 6000;
    p.Team = 0;
  });
  ASSERT_TRUE(Run(ShowPlayerInfo));
  const std::string screen = Screen();
  EXPECT_TRUE(InOrder(
      screen, {" \n", "    Pilot's Name: Tester\n", "       Time Left: 30:00  \n", "        Fighters: 30\n",
               " Sector Location:" + NumberText(home_) + "\n", "      Turns left: 100\n", "     Cargo Holds: 20\n",
               "      # with Ore: 1\n", "      # with Org: 2\n", "      # with Eqp: 3\n", "    Sector Mines: 4\n",
               "   Sector Probes: 5\n", " Trading Credits: 1000\n", "    Bank Credits: 6000\n"}));
  // A player with team 0 gets no team line at all, rather than an empty one.
  EXPECT_FALSE(Shows(screen, "Team:"));
  EXPECT_FALSE(Shows(screen, "Cloaking Device"));
  EXPECT_FALSE(Shows(screen, "Monitor points")) << "straight back to the BBS: no monitor";
}

TEST_F(FightersTest, PlayerInfoWithTeamCloakAndMonitorInAnAnsiWindow) {
  session_.terminal.ansi = true;
  SetScreenCodes(session_.terminal, true);
  // Together with the points below, this brings out the monitor line that the plain test expects
  // to be absent.
  session_.caller.directExit = false;
  session_.caller.monitorPoints = 1234;
  SetMe([](PlayerRecord& p) {
    p.Name = "A Pilot With A Very Long Name Indeed";
    p.NameLength = 33;
    p.Team = 2;
    p.CloakDays = -5;
    p.Cloaked = -1;
  });
  ASSERT_TRUE(Run(ShowPlayerInfo));
  const std::string screen = Screen();
  EXPECT_TRUE(Shows(screen, "Player Info"));
  // The 21 characters kept end at the L of Long. The codes before them put the cursor at row 3,
  // column 1 and move it one column right.
  EXPECT_TRUE(Shows(screen, "\x1b[3;1H\x1b[1C   Pilot's Name: A Pilot With A Very L\n")) << "cut to 21";
  EXPECT_TRUE(
      InOrder(screen, {"\x1b[1C           Team: [ 2]", "\x1b[1CCloaking Device: ON", "\x1b[1C Monitor points: 1234"}));
}

}  // namespace
}  // namespace starlane::testing
