// The attack prompt on a galaxy made by SLRI: fights, surrenders, the Cabal's
// bounty and home sector, retreats and the deaths they cause.
#include <regex>

#include "game/play_fixture.h"

namespace starlane::testing {
namespace {

// Each test writes a guarded sector and a ship straight into the data files, queues the caller's
// answers, runs a command once and then holds the screen, the stored records and often the news
// file against each other. Guard, Ship and Answers therefore have to come before Run. Where chance
// decides the losses, Number reads the printed figure back and the records must agree with it, or
// a loop over seeds makes sure that every expected outcome has turned up.
class CombatTest : public PlayTest {
 protected:
  // The rival's record number, the same value that a sector's FighterOwner holds. SetUp creates
  // this player so that news lines can call the guard's owner "Owner".
  static constexpr int kOwner = 3;

  void SetUp() override {
    PlayTest::SetUp();
    MakePlayer(kOwner, "Owner", 900);
  }
  // Writes count and owner together, because a guard is only meaningful as a pair. The fighters
  // are not taken from the owner's own record, so a test that adds up fighters must count them
  // separately.
  void Guard(int sector, int fighters, int owner) {
    SetSector(sector, [&](SectorRecord& s) {
      s.Fighters = static_cast<std::int16_t>(fighters);
      s.FighterOwner = static_cast<std::int16_t>(owner);
    });
  }
  void Ship(int fighters) {
    SetMe([&](PlayerRecord& p) { p.Fighters = static_cast<std::int16_t>(fighters); });
  }
  // Returns the first capture group of the first match, so the pattern needs a group that holds
  // digits. A missing match is recorded as a failure but does not stop the test: the caller goes
  // on with -1, which no real count can equal.
  static int Number(const std::string& screen, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(screen, m, std::regex(pattern))) {
      ADD_FAILURE() << "no \"" << pattern << "\" in\n" << screen;
      return -1;
    }
    return std::stoi(m[1]);
  }
  std::string News() { return galaxy_->ReadFile("SLMESG.DAT"); }
};

TEST_F(CombatTest, ThePromptWarnsAndHelps) {
  Guard(home_, 5, kOwner);
  // The empty answer never reaches the switch: AskAttackCommand announces help and asks again,
  // which is why the prompt is expected twice. The "x" becomes "X" when the case bit is cleared,
  // matches no command and falls to the default, the full help list.
  Answers({"", "x"});
  ASSERT_TRUE(Run(AttackPrompt));
  EXPECT_TRUE(InOrder(
      Screen(), {"You have to destroy the fighters before you can enter this sector.", "Fighters: 30 / 5",
                 "Attack Command (A,D,I,K,Q,R,Z,1,2,?)? ", "? = [Help!]", "Attack Command (A,D,I,K,Q,R,Z,1,2,?)? ",
                 "[Help!]", "A - [A]ttack", "D - re[D]isplay sector", "I - [I]nformation about your fleet",
                 "K - Activate Cloa[K]ing device", "Q - [Q]uit the game", "R - [R]etreat", "Z - Instructions"}));
  // AttackPrompt sets the flag before it looks at the command, and only a won fight clears it, so
  // a request for help leaves it set.
  EXPECT_TRUE(game_->reenter) << "the sector-entry check runs again";
}

// Four ways for an attack to end before the first shot. A null message means that the row checks
// only the absence of a fight, not what is printed instead.
TEST_F(CombatTest, AttacksThatDoNotStart) {
  Guard(home_, 5, kOwner);
  struct {
    int fighters;
    std::string used;
    const char* message;
  } cases[] = {{0, "", "You don't have any fighters!"},
               {30, "31", "You don't have that many fighters."},
               {30, "0", nullptr},
               {30, "25001", nullptr}};
  for (const auto& c : cases) {
    Ship(c.fighters);
    // A ship without fighters is turned away before the number is asked, so only the command
    // letter is queued for it.
    if (c.fighters > 0) {
      Answers({"A", c.used});
    } else {
      Answers({"A"});
    }
    ASSERT_TRUE(Run(AttackPrompt));
    const std::string screen = Screen();
    EXPECT_TRUE(Shows(screen, "[Attack]"));
    if (c.message) {
      EXPECT_TRUE(Shows(screen, c.message)) << c.used;
    }
    EXPECT_FALSE(Shows(screen, "You lost")) << c.used;
    // Neither side may change when no fight took place: the ship keeps what the row gave it and
    // the guard stays at 5.
    EXPECT_EQ(Me().Fighters, c.fighters);
    EXPECT_EQ(Data().GetSector(home_).Fighters, 5);
  }
}

TEST_F(CombatTest, AFightThatWinsTheSector) {
  Guard(home_, 5, kOwner);
  Ship(200);
  session_.caller.directExit = false;
  // Cloaked is -1 while the device is on, as the K command's test below also expects. Starting
  // from -1 is what gives the later check for 0 its meaning.
  SetMe([](PlayerRecord& p) {
    p.CloakDays = -4;
    p.Cloaked = -1;
  });
  Answers({"A", "100", "N"});  // the surrender is declined
  ASSERT_TRUE(Run(AttackPrompt));
  const std::string screen = Screen();
  // The texts are compared letter for letter with the game's output, spelling included, so a
  // change of wording has to be made on both sides.
  EXPECT_TRUE(InOrder(screen, {"[Attack]", "How many fighters do you wish to use? ", "URGENT Tranmission coming in!",
                               "This is the commander of the fighter group in sector" + NumberText(home_),
                               "We offer our unconditional SURRENDER! Will you accept our surrender ([Y]/N)? ",
                               "You lost", "You destroyed 5 enemy fighters.", "You just recieved 500 points for that.",
                               "You destroyed all the fighters and have"}));
  // The loss depends on chance and is taken from the screen. Of 200 fighters 100 are sent, and
  // those held back must survive: a loss of 3 has to leave 197 both in the record and in the
  // "left" message.
  const int lost = Number(screen, "You lost ([0-9]+) fighter\\(s\\)");
  EXPECT_EQ(Me().Fighters, 200 - lost);
  EXPECT_EQ(Number(screen, "have ([0-9]+) left\\."), 200 - lost);
  EXPECT_EQ(Me().Cloaked, 0) << "attacking uncloaks";
  EXPECT_EQ(Data().GetSector(home_).Fighters, 0);
  // An emptied sector must lose its owner too; a count of 0 with an owner still set would break
  // the pairing that Guard sets up.
  EXPECT_EQ(Data().GetSector(home_).FighterOwner, 0);
  EXPECT_DOUBLE_EQ(session_.caller.monitorPoints, 500);
  EXPECT_TRUE(Shows(News(), "Tester destroyed 5 fighters belonging to Owner"));
  // The flag stays false only because home_ is not the Cabal's home; there SectorWon would set it
  // again.
  EXPECT_FALSE(game_->reenter) << "play goes on in the sector";
}

TEST_F(CombatTest, ASurrenderAcceptedAddsTheDefenders) {
  Guard(home_, 10, kOwner);
  Ship(200);
  // The empty last answer takes the default of the [Y]/N question. No shot is fired, so both loss
  // figures are 0, and the ten defenders are added to the ship: 200 + 10 = 210.
  Answers({"A", "200", ""});
  ASSERT_TRUE(Run(AttackPrompt));
  EXPECT_TRUE(InOrder(Screen(), {"URGENT Tranmission coming in!", "We join your forces!", " 10 fighters surrendered!",
                                 "You lost 0 fighter(s)", "You destroyed 0 enemy fighters.",
                                 "You destroyed all the fighters and have 210 left."}));
  EXPECT_EQ(Me().Fighters, 210);
  EXPECT_EQ(Data().GetSector(home_).Fighters, 0);
  EXPECT_EQ(Data().GetSector(home_).FighterOwner, 0);
  EXPECT_TRUE(Shows(News(), " 10 fighters in sector" + NumberText(home_) + " surrendered to Tester"));
}

// The sector's owner changes its defence on another node while the attacker
// thinks over the surrender: the fight goes on with the fighters that are
// there then, and no fighter is copied or lost.
TEST_F(CombatTest, TheSurrenderMeetsTheDefenceAsItIsWhenAnswered) {
  const std::string question = "Will you accept our surrender ([Y]/N)? ";
  struct {
    const char* name;
    int guardThen;  // what the owner leaves in the sector meanwhile
    const char* answer;
    int surrendered;  // 0: none
    const char* message;
  } cases[] = {
      {"all taken back", 0, "Y", 0, "The defence of this sector has changed!"},
      {"five taken back", 5, "Y", 5, nullptr},
      {"raised to 500", 500, "Y", 0, "The surrender is off: the fighter group has changed!"},
      {"raised to 500, declined", 500, "N", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Guard(home_, 10, kOwner);
    Ship(200);
    // The owner needs enough fighters of its own for the rows that raise the guard to 500: 600 +
    // 10 - 500 leaves 110.
    Data().UpdatePlayer(kOwner, [](PlayerRecord& p) { p.Fighters = 600; });
    const int total = 200 + 600 + 10;
    // The change must happen after the question is on the screen and before its answer is used;
    // made any earlier, the prompt would simply read the new guard from the start and nothing
    // would be tested.
    BeforeAnswer(c.answer, [&] {
      // Player and sector change in one update, and what leaves one enters the other. Taking five
      // back gives the owner 600 + 10 - 5 = 605 and leaves 5, so the owner's side still holds 610.
      Data().UpdateTogether(
          [&](PlayerRecord& owner, SectorRecord& here) {
            owner.Fighters = static_cast<std::int16_t>(owner.Fighters + here.Fighters - c.guardThen);
            here.Fighters = static_cast<std::int16_t>(c.guardThen);
            here.FighterOwner = static_cast<std::int16_t>(c.guardThen > 0 ? kOwner : 0);
          },
          PlayerRef(kOwner), SectorRef(home_));
    });
    Answers({"A", "200", c.answer});
    ASSERT_TRUE(Run(AttackPrompt));
    const std::string screen = Screen();
    ASSERT_TRUE(Shows(screen, question)) << screen;
    if (c.message) {
      EXPECT_TRUE(Shows(screen, c.message)) << screen;
    }
    // Only the fighters present at the answer may join: with five taken back the ship ends at 205,
    // not at the 210 of the group that made the offer.
    if (c.surrendered > 0) {
      EXPECT_TRUE(Shows(screen, NumberText(c.surrendered) + " fighters surrendered!")) << screen;
      EXPECT_EQ(Me().Fighters, 200 + c.surrendered);
    } else {
      EXPECT_FALSE(Shows(screen, "surrendered!")) << screen;
    }
    // A row may end without a fight, and then no loss lines are printed. Asking Number for them
    // would report a failure, so both figures count as 0.
    const bool fought = Shows(screen, "You lost");
    const int lost = fought ? Number(screen, "You lost ([0-9]+) fighter\\(s\\)") : 0;
    const int killed = fought ? Number(screen, "You destroyed ([0-9]+) enemy fighters\\.") : 0;
    const SectorRecord after = Data().GetSector(home_);
    // Each fighter must end up with the attacker, with the owner or in the sector, or be reported
    // as lost or killed. For the row with five taken back and no losses that is 205 + 605 + 0 =
    // 810, the starting total. A defender that joined the ship and also stayed behind would push
    // the sum above it.
    EXPECT_EQ(Me().Fighters + Data().GetPlayer(kOwner).Fighters + after.Fighters, total - lost - killed);
    // Compares two truths: the sector has fighters exactly when it belongs to the owner, so
    // neither an ownerless guard nor an owner without fighters passes.
    EXPECT_EQ(after.Fighters > 0, after.FighterOwner == kOwner);
  }
}

TEST_F(CombatTest, TheCabalNeverSurrendersAndPaysTwiceForTheLastFighter) {
  // At a bounty of 12, five kills are worth 60, and destroying the last defender doubles that to
  // 120.
  Data().UpdateGeneral([](GeneralRecord& g) { g.CabalBounty = 12; });
  Guard(home_, 5, kCabal);
  Ship(200);
  Answers({"A", "100"});
  ASSERT_TRUE(Run(AttackPrompt));
  const std::string screen = Screen();
  EXPECT_TRUE(
      InOrder(screen, {"URGENT Tranmission coming in!", "Whee fyte to thee deeth hoo-man slyme!",
                       "You destroyed 5 enemy fighters.", "Collect 120 credits bounty for destroying 5 Cabal!"}));
  EXPECT_FALSE(Shows(screen, "SURRENDER"));
  EXPECT_EQ(Me().Credits, 1000 + 120);
  EXPECT_TRUE(Shows(News(), "Tester collected 120 credits bounty for destroying 5 Cabal!"));
}

TEST_F(CombatTest, PiratesRefuseToSurrender) {
  Guard(home_, 5, kPirates);
  Ship(200);
  // No third answer is queued, because pirates reply with defiance and ask nothing.
  Answers({"A", "100"});
  ASSERT_TRUE(Run(AttackPrompt));
  EXPECT_TRUE(InOrder(Screen(), {"We'll never surrender to scurvy dogs!", "You destroyed 5 enemy fighters."}));
}

TEST_F(CombatTest, APartialWinAgainstTheCabalPaysTheSingleBounty) {
  Data().UpdateGeneral([](GeneralRecord& g) { g.CabalBounty = 7; });
  Guard(home_, 400, kCabal);
  Ship(60);
  Answers({"A", "60"});
  ASSERT_TRUE(Run(AttackPrompt));
  const std::string screen = Screen();
  const int killed = Number(screen, "You destroyed ([0-9]+) enemy fighters\\.");
  // Stops the test here if nothing was killed or if Number returned -1, since the bounty and
  // sector sums below would then be meaningless.
  ASSERT_GT(killed, 0) << "seed 1 gives the ship some kills";
  // NumberText brings its own leading space, hence none after "Collect". With defenders left the
  // bounty is not doubled: 40 kills at 7 would pay 280.
  EXPECT_TRUE(
      Shows(screen, "Collect" + NumberText(7 * killed) + " credits bounty for destroying" + NumberText(killed)));
  EXPECT_EQ(Me().Credits, 1000 + 7 * killed);
  EXPECT_EQ(Me().Fighters, 0) << "all 60 committed were lost";
  EXPECT_EQ(Data().GetSector(home_).Fighters, 400 - killed);
  EXPECT_EQ(Data().GetSector(home_).FighterOwner, kCabal);
  EXPECT_TRUE(game_->reenter);
}

TEST_F(CombatTest, ABountyOfZeroPaysNothing) {
  Data().UpdateGeneral([](GeneralRecord& g) { g.CabalBounty = 0; });
  Guard(home_, 5, kCabal);
  Ship(200);
  Answers({"A", "100"});
  ASSERT_TRUE(Run(AttackPrompt));
  // The whole bounty line must be missing, rather than announce 0 credits.
  EXPECT_FALSE(Shows(Screen(), "Collect"));
  EXPECT_EQ(Me().Credits, 1000);
}

TEST_F(CombatTest, WinningTheCabalHomeBringsItsRevenge) {
  // Taken from the same general record that SectorWon compares the sector with, so the win is sure
  // to count as one at the Cabal's home.
  const int home = game_->general.CabalHQ;
  SetMe([&](PlayerRecord& p) { p.Sector = static_cast<std::int16_t>(home); });
  Guard(home, 3, kCabal);
  Ship(300);
  Answers({"A", "300"});
  ASSERT_TRUE(Run(AttackPrompt));
  EXPECT_TRUE(InOrder(Screen(), {"You destroyed 3 enemy fighters.", "You destroyed all the fighters and have",
                                 "Congratulations!  You've defeated the Evil Cabal Empire!",
                                 "Unfortunately, victory is fleeting...", "matter into"}));
  const SectorRecord after = Data().GetSector(home);
  EXPECT_EQ(after.FighterOwner, kCabal);
  // The size of the new guard is left to chance, so only its limits are checked. The flag below is
  // true again because the sector is hostile once more, although the fight was won.
  EXPECT_GE(after.Fighters, 10000);
  EXPECT_LE(after.Fighters, 25000);
  EXPECT_TRUE(Shows(News(), "Congratulations go to Tester who invaded the Cabal empire on "));
  EXPECT_TRUE(game_->reenter);
}

// The Cabal's revenge fills its home sector as it is then: a player's
// fighters that hold it (the arriving player's own, or another's brought in
// meanwhile) stay, and no Cabal fighters are made over them.
TEST_F(CombatTest, TheCabalsRevengeNeverOverwritesAPlayersFighters) {
  const int home = game_->general.CabalHQ;
  SetMe([&](PlayerRecord& p) { p.Sector = static_cast<std::int16_t>(home); });
  Guard(home, 40, kOwner);
  // Run directly, since going through the prompt would mean beating these 40 fighters first. The
  // congratulations still appear; only the line about the new Cabal fighters must be absent.
  ASSERT_TRUE(Run(CabalDefeated));
  const std::string screen = Screen();
  EXPECT_TRUE(Shows(screen, "Congratulations!  You've defeated the Evil Cabal Empire!")) << screen;
  EXPECT_FALSE(Shows(screen, "matter into")) << screen;
  EXPECT_EQ(Data().GetSector(home).Fighters, 40);
  EXPECT_EQ(Data().GetSector(home).FighterOwner, kOwner);
}

// A retreat with no fighters is a coin toss: escape to the sector the ship
// came from, or death (killed by itself).
TEST_F(CombatTest, ARetreatWithoutFightersEscapesOrDies) {
  MakePlayer(4, "Guard", 900);
  Guard(home_, 50, 4);
  Guard(home_ + 2, 9, kPlayer);  // the player's own guard elsewhere
  int escapes = 0, deaths = 0;
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    // Every seed needs the same start: an escape has moved the ship, and a death has set KilledBy
    // and put the ship in sector 0.
    SetMe([&](PlayerRecord& p) {
      p.Sector = static_cast<std::int16_t>(home_);
      p.LastSector = static_cast<std::int16_t>(home_ + 1);
      p.Fighters = 0;
      p.KilledBy = 0;
    });
    // A death at an earlier seed turned this guard over to the pirates, so it is given back before
    // each run.
    Guard(home_ + 2, 9, kPlayer);
    SeedRandom(seed);
    Answers({"R"});
    const bool alive = Run(AttackPrompt);
    const std::string screen = Screen();
    EXPECT_TRUE(Shows(screen, "[Retreat]"));
    if (alive) {
      ++escapes;
      EXPECT_TRUE(Shows(screen, "You escaped!")) << seed;
      EXPECT_EQ(Me().Sector, home_ + 1);
      // The escape swaps the two sectors, so the ship now came from the guarded one.
      EXPECT_EQ(Me().LastSector, home_);
    } else {
      ++deaths;
      EXPECT_TRUE(InOrder(
          screen, {"You didn't escape!", "Your ship has been destroyed", "You will start over with a new ship."}))
          << seed;
      EXPECT_FALSE(Shows(screen, "by a sector mine"));
      EXPECT_EQ(Me().KilledBy, kPlayer) << "killed by itself";
      EXPECT_EQ(Me().Sector, 0);
      EXPECT_EQ(Data().GetSector(home_ + 2).FighterOwner, kPirates) << "its guard turns pirate";
      EXPECT_TRUE(Shows(News(), "  -  Tester killed Tester"));
    }
  }
  // Without both outcomes one branch above would never have run and its checks would prove
  // nothing.
  EXPECT_GT(escapes, 0);
  EXPECT_GT(deaths, 0);
}

// One retreat can meet a counter-attack, a capture, both or neither, so the two are counted
// separately. Forty seeds are tried so that each turns up at least once.
TEST_F(CombatTest, RetreatsFromTheCabalMeetCounterAttacksAndCaptures) {
  Guard(home_, 300, kCabal);
  int counters = 0, captures = 0;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    SetMe([&](PlayerRecord& p) {
      p.Sector = static_cast<std::int16_t>(home_);
      p.LastSector = static_cast<std::int16_t>(home_ + 1);
      p.Fighters = 20;
      p.KilledBy = 0;  // a new ship after a death at an earlier seed
    });
    SeedRandom(seed);
    Answers({"R"});
    const bool alive = Run(AttackPrompt);
    const std::string screen = Screen();
    if (!alive) {  // lost all 20, then the coin toss
      EXPECT_TRUE(InOrder(screen, {"You lost 20 fighters", "You didn't escape!"})) << seed;
      continue;
    }
    // Follows what the ship should still have. A counter-attack that kills 8 leaves 12, and that
    // number must show on the screen and in the record. A ship that lost all 20 but won the toss
    // also gets here, with 0.
    int fighters = 20;
    if (Shows(screen, "ENEMY COUNTER-ATTACK!")) {
      ++counters;
      const int loss = Number(screen, "You lost ([0-9]+) fighters");
      fighters -= loss;
      EXPECT_TRUE(Shows(screen, "You have" + NumberText(fighters) + " fighter(s) left."));
      EXPECT_TRUE(Shows(News(), "Sector defense force in" + NumberText(home_) + " killed" + NumberText(loss) +
                                    " fighters of Tester"));
    }
    EXPECT_EQ(Me().Fighters, fighters) << seed;
    if (Shows(screen, "You have been captured by the Cabal!")) {
      ++captures;
      // A capture replaces the retreat's destination: the ship lands in the Cabal's home instead
      // of the sector it came from.
      EXPECT_EQ(Me().Sector, game_->general.CabalHQ) << seed;
      EXPECT_TRUE(Shows(News(), "The Cabal captured Tester ship!"));
    } else {
      EXPECT_TRUE(Shows(screen, "You escaped!")) << seed;
      EXPECT_EQ(Me().Sector, home_ + 1) << seed;
    }
  }
  EXPECT_GT(counters, 0);
  EXPECT_GT(captures, 0);
}

TEST_F(CombatTest, InfoAndCloakFromThePrompt) {
  Guard(home_, 5, kOwner);
  SetMe([](PlayerRecord& p) { p.CloakDays = -3; });
  Answers({"I"});
  ASSERT_TRUE(Run(AttackPrompt));
  EXPECT_TRUE(InOrder(
      Screen(), {"[Info]", "   Pilot's Name: Tester", "       Fighters: 30", "Sector Location:" + NumberText(home_)}));
  // The prompt takes one command per call, so the second command needs its own answers and its own
  // run.
  Answers({"K"});
  ASSERT_TRUE(Run(AttackPrompt));
  EXPECT_TRUE(InOrder(Screen(), {"[Cloak]", "Activating Cloaking device"}));
  EXPECT_EQ(Me().Cloaked, -1);
}

}  // namespace
}  // namespace starlane::testing
