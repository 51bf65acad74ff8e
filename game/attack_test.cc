// The attack command A, the salvage and the attack notice on a galaxy made by
// SLRI; and the rules of a fight between two ships.
#include "game/attack_rules.h"
#include "game/play_fixture.h"
#include "gamedb/messages.h"

namespace starlane::testing {
namespace {

// Puts two ships in one sector, scripts the pilot's answers, runs a command, and then compares
// both the screen text and the records it left behind. The victim starts where the pilot is, so a
// test that wants no opponent has to move it away first. Target() reads the record anew on each
// call, so a copy taken before Run shows the state before the fight. The ShipFightRules tests use
// no galaxy: they call the fight and salvage functions directly, with a fixed seed where draws are
// made.
class AttackTest : public PlayTest {
 protected:
  static constexpr int kTarget = 3;

  void SetUp() override {
    // The base set-up has to come first, because the lines after it already use Data() and home_.
    PlayTest::SetUp();
    // The limit of 50 is what the salvage tests count against: a pilot already at 50 holds can
    // take no more.
    Data().UpdateGeneral([](GeneralRecord& g) { g.MaxHolds = 50; });
    MakePlayer(kTarget, "Victim", home_);
  }
  PlayerRecord Target() { return Data().GetPlayer(kTarget); }
  void SetTarget(const std::function<void(PlayerRecord&)>& change) { Data().UpdatePlayer(kTarget, change); }
};

TEST_F(AttackTest, AShipWithoutFightersIsDestroyedAndSalvaged) {
  // With no fighters to meet the attack there is no exchange, so the outcome does not depend on
  // chance. All seven holds carry ore, which makes the drawn cargo certain too.
  SetTarget([](PlayerRecord& p) {
    p.Fighters = 0;
    p.Holds = 7;
    p.Ore = 7;
    p.BankCredits = 1000;
    p.Credits = 1001;
  });
  // The victim's fighters stand in a sector other than the one fought in, so the test shows that
  // the kill reaches fighters posted elsewhere.
  const int guarded = home_ + 1;
  SetSector(guarded, [](SectorRecord& s) {
    s.Fighters = 40;
    s.FighterOwner = kTarget;
  });
  // The empty answer takes the default Y of the attack prompt; 10 is the number of fighters sent.
  Answers({"", "10"});
  ASSERT_TRUE(Run(AttackShipCommand));
  EXPECT_TRUE(InOrder(Screen(), {"[Attack]", "Attack Victim ([Y]/N)? ", "How many fighters do you wish to use [0]? ",
                                 "You lost 0 fighter(s), 30 remain.",
                                 "You destroyed the ship and salvaged these cargo holds:", "   2 with ore", "",
                                 "You managed to salvage 600 Bank credits!"}));
  const PlayerRecord dead = Target();
  EXPECT_EQ(dead.KilledBy, kPlayer);
  // Sector 0 stands for no sector at all, the state the AShipLostInPlay test sets by hand.
  EXPECT_EQ(dead.Sector, 0);
  EXPECT_EQ(Data().GetSector(guarded).FighterOwner, kPirates);
  EXPECT_EQ(Me().Fighters, 30);
  EXPECT_EQ(Me().BankCredits, 600) << "30 % of 2001, rounded";
  EXPECT_EQ(Me().Holds, 22) << "INT(7 / 4) + 1";
  EXPECT_EQ(Me().Ore, 2);
  for (const Occupant& o : Data().Occupants(home_)) EXPECT_NE(o.record, kTarget) << "the wreck is in no sector";
  EXPECT_TRUE(Shows(galaxy_->ReadFile("SLMESG.DAT"), "  -  Tester killed Victim"));
  EXPECT_TRUE(TakePlayerMessages(galaxy_->Files(), kTarget).empty()) << "no fighters were lost";
}

TEST_F(AttackTest, SalvageStopsAtTheHoldLimitAndNeverOverflows) {
  // The two balances add up to 4000000000, more than 32 bits with a sign can hold, so the sum must
  // be formed in a wider type before 30 % of it, 1200000000, is taken.
  SetTarget([](PlayerRecord& p) {
    p.Fighters = 0;
    p.Holds = 40;
    p.BankCredits = 2000000000;
    p.Credits = 2000000000;
  });
  SetMe([](PlayerRecord& p) {
    // Forty holds on the wreck would otherwise give 40 / 4 + 1 = 11; with the pilot at the limit
    // none are taken, and the message has no cargo list.
    p.Holds = 50;
    p.BankCredits = 2000000000;
  });
  Answers({"Y", "1"});
  ASSERT_TRUE(Run(AttackShipCommand));
  EXPECT_TRUE(InOrder(Screen(), {"You destroyed the ship!", "You salvaged 1200000000 Bank credits!"}));
  EXPECT_EQ(Me().Holds, 50);
  // 2000000000 + 1200000000 does not fit the field, so the account stops at the largest 32-bit
  // value while the screen still names the full salvage.
  EXPECT_EQ(Me().BankCredits, 2147483647);
}

TEST_F(AttackTest, AFightCostsBothSidesAndIsReported) {
  SetTarget([](PlayerRecord& p) { p.Fighters = 100; });
  Answers({"y", "10"});
  ASSERT_TRUE(Run(AttackShipCommand));
  const PlayerRecord target = Target();
  // How many defenders fall is random, so the count is worked out from the victim's record and
  // then compared with the screen and the message.
  const int killed = 100 - target.Fighters;
  EXPECT_TRUE(InOrder(Screen(),
                      {"You lost 10 fighter(s), 20 remain.", "You destroyed" + NumberText(killed) + " enemy fighters," +
                                                                 NumberText(target.Fighters) + " remain."}));
  EXPECT_EQ(Me().Fighters, 20);
  EXPECT_EQ(target.AttackedBy, kPlayer);
  EXPECT_EQ(target.KilledBy, 0);
  // The victim gets one message, whose count is the fighters the victim lost, not those of the
  // attacker.
  const auto messages = TakePlayerMessages(galaxy_->Files(), kTarget);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].ByWhom, kPlayer);
  EXPECT_EQ(messages[0].Count, killed);
}

TEST_F(AttackTest, AttacksThatNeverStart) {
  const struct {
    const char* what;
    std::vector<std::string> answers;
    const char* message;
  } cases[] = {
      {"declined", {"N"}, "There are no other ships here to attack."},
      {"no fighters used", {"Y", "0"}, nullptr},
      {"more than a fight takes", {"Y", "25001"}, nullptr},
      {"more than aboard", {"Y", "31"}, "You only have 30 fighters!"},
  };
  // The cases share one galaxy and run in turn, so each also relies on the one before having left
  // the 30 fighters, the turns and the victim's record untouched.
  for (const auto& c : cases) {
    for (const std::string& a : c.answers) line_->script.push_back(a);
    ASSERT_TRUE(Run(AttackShipCommand)) << c.what;
    const std::string screen = Screen();
    // A null message means that no particular wording is required; the checks below still prove
    // that no fight took place.
    if (c.message) {
      EXPECT_TRUE(Shows(screen, c.message)) << c.what << "\n" << screen;
    }
    EXPECT_FALSE(Shows(screen, "You lost")) << c.what;
    EXPECT_EQ(Target().AttackedBy, 0) << c.what << ": a refused attack alerts nobody";
    EXPECT_EQ(Me().Fighters, 30) << c.what;
    EXPECT_EQ(Me().TurnsLeft, 100) << c.what << ": a ship was there";
  }
}

TEST_F(AttackTest, NothingToAttackCostsATurn) {
  // With the victim in sector 9 the search for a ship finds nobody, and this is what costs the
  // turn: 100 becomes 99.
  SetTarget([](PlayerRecord& p) { p.Sector = 9; });
  ASSERT_TRUE(Run(AttackShipCommand));
  EXPECT_TRUE(Shows(Screen(), "There are no other ships here to attack."));
  EXPECT_EQ(Me().TurnsLeft, 99);
  // The lack of fighters is found before a turn is charged, so the count stays at 99 although the
  // sector is still empty.
  SetMe([](PlayerRecord& p) { p.Fighters = 0; });
  ASSERT_TRUE(Run(AttackShipCommand));
  EXPECT_TRUE(Shows(Screen(), "You don't have any fighters."));
  EXPECT_EQ(Me().TurnsLeft, 99);
}

TEST_F(AttackTest, TheNoticeIsShownOnce) {
  // An attacker who is a player is named from the player's record, while the Cabal, tried further
  // down, has a sentence of its own.
  SetMe([](PlayerRecord& p) { p.AttackedBy = kTarget; });
  ASSERT_TRUE(Run(AttackNotice));
  EXPECT_TRUE(InOrder(Screen(), {"** RED ALERT **", "Victim has attacked your ship!"}));
  EXPECT_EQ(Me().AttackedBy, 0);
  ASSERT_TRUE(Run(AttackNotice));
  // Showing the notice reset AttackedBy to 0, so a second run has nothing to say.
  EXPECT_EQ(Screen(), "");
  SetMe([](PlayerRecord& p) { p.AttackedBy = kCabal; });
  ASSERT_TRUE(Run(AttackNotice));
  EXPECT_TRUE(InOrder(Screen(), {"** RED ALERT **", "You have been attacked by the Cabal!"}));
  ASSERT_TRUE(Run(AttackNotice));
  EXPECT_EQ(Screen(), "") << "the Cabal's alert is cleared once shown";
  SetMe([](PlayerRecord& p) { p.KilledBy = kTarget; });
  EXPECT_FALSE(Run(AttackNotice)) << "a ship destroyed in play ends the visit";
  EXPECT_TRUE(Shows(Screen(), "You have been attacked and killed by a currently active player!"));
}

// A ship destroyed by another node while its pilot was in a command has no
// sector: the visit ends with the notice before anything looks for one.
TEST_F(AttackTest, AShipLostInPlayEndsTheVisitBeforeItsSectorIsShown) {
  game_->config.network = 1;
  // These are the two marks a kill leaves on a record: the killer's number and sector 0.
  SetMe([](PlayerRecord& p) {
    p.KilledBy = kTarget;
    p.Sector = 0;
  });
  // No answers are scripted, so the loop has to end by itself before it prompts for a command.
  EXPECT_FALSE(Run(PlayLoop));
  EXPECT_TRUE(Shows(Screen(), "You have been attacked and killed by a currently active player!"));
}

TEST(ShipFightRules, TeamsChangeTheOdds) {
  // The fixed seed makes the draws, and so the measured shares, the same on every run.
  SeedRandom(3);
  const struct {
    bool attackerTeam, targetTeam;
    double attackerWins;
  } cases[] = {{false, true, 0.6}, {true, false, 0.4}, {false, false, 0.5}, {true, true, 0.5}};
  for (const auto& c : cases) {
    ShipFight fight;
    fight.committed = 20000;
    fight.defenders = 20000;
    RunShipFight(fight, c.attackerTeam, c.targetTeam);
    // Each exchange costs exactly one fighter on one side, so the two losses together count the
    // exchanges.
    const int exchanges = fight.lost + fight.killed;
    EXPECT_EQ(std::max(fight.lost, fight.killed), 20000) << "the loop ends when one side is spent";
    // At odds of 0.6 the defenders' 20000 are gone after about 33333 exchanges, some 13333 of them
    // lost by the attacker. With that many draws the share strays from the odds by far less than
    // 0.02.
    EXPECT_NEAR(static_cast<double>(fight.killed) / exchanges, c.attackerWins, 0.02) << c.attackerTeam << c.targetTeam;
  }
  ShipFight none;
  none.committed = 5;
  RunShipFight(none, false, false);
  EXPECT_EQ(none.lost + none.killed, 0) << "no defenders: no exchange";
}

TEST(ShipFightRules, SalvageFigures) {
  EXPECT_EQ(SalvageCredits(1000, 1001), 600);
  // 30 % of twice 2147483647 is 1288490188.2: the sum exceeds 32 bits, but the result fits again.
  EXPECT_EQ(SalvageCredits(2147483647, 2147483647), 1288490188);
  // A negative total yields nothing rather than taking credits from the winner.
  EXPECT_EQ(SalvageCredits(-5000, 0), 0);
  EXPECT_EQ(SalvageHoldCount(7, 20, 50), 2);
  // 40 / 4 + 1 would be 11, but from 45 holds to the limit of 50 there is room for only 5.
  EXPECT_EQ(SalvageHoldCount(40, 45, 50), 5);
  EXPECT_EQ(SalvageHoldCount(40, 50, 50), 0);
  SeedRandom(4);
  // Three holds are drawn from four that all carry ore, so any draw gives three of ore.
  const SalvagedHolds full = DrawSalvagedHolds(3, 4, 4, 0, 0);
  EXPECT_EQ(full.ore, 3);
  const SalvagedHolds mixed = DrawSalvagedHolds(6, 6, 1, 2, 3);
  EXPECT_EQ(mixed.ore, 1);
  EXPECT_EQ(mixed.organics, 2);
  EXPECT_EQ(mixed.equipment, 3) << "all six holds drawn: each exactly once";
  // Drawing more holds than the wreck has must still end, and the surplus counts as empty holds.
  const SalvagedHolds empty = DrawSalvagedHolds(2, 0, 0, 0, 0);
  EXPECT_EQ(empty.empty, 2);
}

}  // namespace
}  // namespace starlane::testing
