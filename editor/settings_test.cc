// The general-information and Cabal editors on the real SLEDIT.
#include <gtest/gtest.h>

#include "editor/editor_testing.h"

namespace starlane::testing {
namespace {

constexpr const char* kGeneralPrompt = "General Edit Command (A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R) [ENTER] quits? ";

TEST(GeneralEditor, SettingsTakeTheirRangesAndLeaveTheRestAlone) {
  GameDirectory game;
  const int today = game.Today();
  // Known starting values, so that a refused answer can be told from an accepted one: the price
  // must still read 100 and the strength 3 after a value out of range.
  game.ChangeGeneral([&](GeneralRecord& g) {
    g.LastMaintenanceDay = static_cast<std::int16_t>(today - 3);
    g.FighterPrice = 100;
    g.CabalStrength = 3;
    g.SysopMessagesOff = 0;
  });
  Visit v(game, Sledit());
  ASSERT_TRUE(LogIn(v));
  v.Type("G");
  ASSERT_TRUE(v.See("[General Starlane Editor]"));
  ASSERT_TRUE(v.See("    Maximum number of players: 10"));
  ASSERT_TRUE(v.See("[G] Last day maintence run: 3 days ago"));
  // One question and answer: the key at the menu, the prompt it brings, what is typed, and the
  // text that must follow.
  struct Step {
    std::string key, prompt, answer, shown;
  };
  // The order counts, because each step works on what the earlier ones stored. For the price, 89
  // is refused and leaves 100, then 110, the top of the range, is taken. The 40000 answers are
  // above the stated limits and also too large for a signed 16-bit field.
  const std::vector<Step> steps = {
      {"B", "Turns per day? ", "0", "*** Warning ***  Must be > 0 and less than 32000"},
      {"B", "Turns per day? ", "45", "[B] Turns per day: 45"},
      {"D", "Number of credits? ", "40000", "*** Warning ***  Must be > 0 and less than 32000"},
      {"F", "Days until deleted? ", "40000", "Invalid Number. Valid Numbers are 1 to 32767"},
      {"J", "Days until SL sysop messages (Galactic News) deleted? ", "-5", "\n-5\n"},
      {"P", "Todays fighter price 90 - 110? ", "89", "[P] Fighter Price Today: 100"},
      {"P", "Todays fighter price 90 - 110? ", "110", "[P] Fighter Price Today: 110"},
      {"O", "Cabal Strength Level: 1-easiest -to- 10-hardest? ", "11", "[O] Cabal Strength Level: 3"},
      {"O", "Cabal Strength Level: 1-easiest -to- 10-hardest? ", "10", "[O] Cabal Strength Level: 10"},
      {"G", "Number of Days? ", "1", "[G] Last day maintence run: Yesterday"},
      {"G", "Number of Days? ", "0", "[G] Last day maintence run: Today"},
      {"G", "Number of Days? ", "-1", "[G] Last day maintence run:-1 days ago"},
  };
  // ASSERT ends the test at the first miss, since every later step depends on the program being at
  // the right prompt.
  for (const Step& step : steps) {
    ASSERT_TRUE(v.Answer(kGeneralPrompt, step.key));
    ASSERT_TRUE(v.Answer(step.prompt, step.answer));
    ASSERT_TRUE(v.See(step.shown)) << step.key << " " << step.answer;
  }
  ASSERT_TRUE(v.Answer(kGeneralPrompt, "I"));
  ASSERT_TRUE(v.See("Messages to SysOp: Off"));
  ASSERT_TRUE(v.See("[I] Messages to SL sysop: Off"));
  ASSERT_TRUE(v.Answer(kGeneralPrompt, "i"));
  ASSERT_TRUE(v.See("Messages to SysOp: On"));
  ASSERT_TRUE(v.Answer(kGeneralPrompt, "R"));
  ASSERT_TRUE(v.See("Local Password ON"));
  ASSERT_TRUE(v.Answer(kGeneralPrompt, ""));
  ASSERT_TRUE(AtMenu(v));
  ExitToDos(v);

  const GeneralRecord g = game.Data().GetGeneral();
  EXPECT_EQ(g.TurnsPerDay, 45);
  EXPECT_EQ(g.FighterPrice, 110);
  EXPECT_EQ(g.CabalStrength, 10);
  // The last G answer was -1 days ago, and today - (-1) is tomorrow.
  EXPECT_EQ(g.LastMaintenanceDay, today + 1);
  // Two switches bring the flag back to 0.
  EXPECT_EQ(g.SysopMessagesOff, 0);
  // A flag that is on is stored as -1.
  EXPECT_EQ(g.LocalPasswordRequired, -1);
  // The -5 typed for J was not stored, and the number of days is still 7.
  EXPECT_EQ(g.NewsKeepDays, 7);
  // The refused 40000 for F left the value alone.
  EXPECT_EQ(g.MaxInactiveDays, 21);
}

// SLEDIT at the Cabal editor's group question.
bool AtGroupQuestion(Visit& v) { return v.See("[ENTER] - Exit Cabal Editor: "); }

TEST(CabalEditor, TheGroupCountsStayWithinTheGroupTables) {
  // With these 18 groups the list ends at number 20, so two numbers come before the wanderers.
  GameDirectory game;  // 6 wanderers and 12 attackers
  Visit v(game, Sledit());
  ASSERT_TRUE(LogIn(v));
  v.Type("C");
  ASSERT_TRUE(v.See("[Cabal editor]"));
  ASSERT_TRUE(v.See("  20    [Does not exist]"));
  ASSERT_TRUE(AtGroupQuestion(v));
  // One past the last group of the new game.
  v.Type("21");
  ASSERT_TRUE(v.See("Invalid group number. Must be 1 - 20!"));
  ASSERT_TRUE(AtGroupQuestion(v));
  // A letter at this question opens the editor for the Cabal as a whole, a number the one for a
  // single group.
  v.Type("c");
  const std::string prompt = "Cabal Editor Command (A,B,C,D,E,F,G,H,I,J,?=list [ENTER] quits): ";
  ASSERT_TRUE(v.Answer(prompt, "I"));
  // One above the limit of 36, then an accepted 30; the attackers below get the same treatment
  // with 19 and their limit of 18.
  ASSERT_TRUE(v.Answer("Input number of Group II fighters (wanderers): ", "37"));
  ASSERT_TRUE(v.See("Invalid Number. Valid Numbers are 0 to 36"));
  ASSERT_TRUE(v.Answer("Input number of Group II fighters (wanderers): ", "30"));
  ASSERT_TRUE(v.Answer(prompt, "J"));
  ASSERT_TRUE(v.Answer("Input number of Group III fighters (attackers): ", "19"));
  ASSERT_TRUE(v.See("Invalid Number. Valid Numbers are 0 to 18"));
  ASSERT_TRUE(v.Answer("Input number of Group III fighters (attackers): ", "18"));
  ASSERT_TRUE(v.Answer(prompt, "A"));
  ASSERT_TRUE(v.Answer("Sector Location? ", "7"));  // the Union's last sector
  ASSERT_TRUE(v.See("Invalid Number. Valid Numbers are 8 to 1000"));
  // [ENTER] leaves the headquarters where it is after the refusal.
  ASSERT_TRUE(v.Answer("Sector Location? ", ""));
  ASSERT_TRUE(v.Answer(prompt, ""));
  ASSERT_TRUE(AtGroupQuestion(v));
  v.Type("?");
  // The list has grown with the counts: 2 + 30 + 18 makes 50 the last group.
  ASSERT_TRUE(v.See("  50    [Does not exist]"));
  ASSERT_TRUE(AtGroupQuestion(v));
  v.Type("");
  ASSERT_TRUE(AtMenu(v));
  ExitToDos(v);
  const GeneralRecord g = game.Data().GetGeneral();
  // The accepted 30 and 18; neither refused number was stored.
  EXPECT_EQ(g.CabalWanderers + g.CabalAttackers, 48);
}

TEST(CabalEditor, MovingTheHeadquartersMovesOnlyTheCabalsFighters) {
  GameDirectory game;
  game.AddPlayer(2, "Ann Trader", game.Today());
  const int hq = game.Data().GetGeneral().CabalHQ;
  // The target must differ from the present headquarters, or nothing would move.
  const int target = hq == 500 ? 501 : 500;
  // Another player's fighters in the way bring up the warning and the extra question.
  game.ChangeSector(target, [](SectorRecord& s) {
    s.Fighters = 10;
    s.FighterOwner = 2;
  });
  // Taken before the visit, to be compared with what arrives at the target.
  const int cabal = game.Data().GetSector(hq).Fighters;
  // With no fighters at the headquarters the checks at the end would prove nothing.
  ASSERT_GT(cabal, 0);
  Visit v(game, Sledit());
  ASSERT_TRUE(LogIn(v));
  v.Type("C");
  ASSERT_TRUE(AtGroupQuestion(v));
  v.Type("C");
  const std::string prompt = "Cabal Editor Command (A,B,C,D,E,F,G,H,I,J,?=list [ENTER] quits): ";
  ASSERT_TRUE(v.Answer(prompt, "A"));
  ASSERT_TRUE(v.Answer("Sector Location? ", std::to_string(target)));
  ASSERT_TRUE(v.See("***WARNING*** There are fighters in that sector belonging to Ann Trader ***"));
  ASSERT_TRUE(v.Answer("Use this Sector Location? ", "y"));
  ASSERT_TRUE(v.See("[A] Cabal HQ Location:  " + std::to_string(target)));
  ASSERT_TRUE(v.Answer(prompt, "C"));  // a base moved off a sector without Cabal fighters
  // The base goes to the old headquarters, which the first move has emptied. It must bring no
  // fighters there, so both checks on `old` expect 0.
  ASSERT_TRUE(v.Answer("Sector Location? ", std::to_string(hq)));
  ASSERT_TRUE(v.Answer(prompt, ""));
  ASSERT_TRUE(AtGroupQuestion(v));
  v.Type("");
  ASSERT_TRUE(AtMenu(v));
  ExitToDos(v);

  const SectorRecord old = game.Data().GetSector(hq);
  const SectorRecord now = game.Data().GetSector(target);
  EXPECT_EQ(game.Data().GetGeneral().CabalHQ, target);
  // Exactly the Cabal's count: Ann's 10 fighters are replaced, not added.
  EXPECT_EQ(now.Fighters, cabal);
  EXPECT_EQ(now.FighterOwner, kCabal);
  EXPECT_EQ(old.Fighters, 0);
  EXPECT_EQ(old.FighterOwner, 0);
}

TEST(CabalEditor, GroupsSharingASectorMergeAndAMovedGroupAsksItsFightersAndGoal) {
  GameDirectory game;
  const int hq = game.Data().GetGeneral().CabalHQ;
  // Both sectors are chosen to avoid the headquarters, whose own fighters would upset the counts.
  const int shared = hq == 600 ? 601 : 600;
  const int fresh = hq == 700 ? 701 : 700;
  // A group's data is kept in the sector record with the group's number, so changing sector 3 sets
  // up group 3 and GetCabalGroup(3) reads it back.
  game.ChangeSector(3, [&](SectorRecord& s) { s.GroupLocation = static_cast<std::int16_t>(shared); });
  // Placed in the same sector as group 3, with a goal, so that the merge has something to clear.
  game.ChangeSector(4, [&](SectorRecord& s) {
    s.GroupLocation = static_cast<std::int16_t>(shared);
    s.GroupGoal = 9;
  });
  // Group 20 is the last attacker; it stands one sector beyond the place group 5 will move to, so
  // the two do not merge.
  game.ChangeSector(20, [&](SectorRecord& s) {
    s.GroupLocation = static_cast<std::int16_t>(fresh + 1);
    s.GroupGoal = 9;
  });
  Visit v(game, Sledit());
  ASSERT_TRUE(LogIn(v));
  v.Type("C");
  // Each number ends at its column (4, 12, 20, 24) with one blank after it.
  ASSERT_TRUE(v.See("   3     " + std::to_string(shared) + "       0       Wandering"));
  // Opening the editor is enough to merge the groups: the lower number stays and the higher one is
  // gone from the list.
  ASSERT_TRUE(v.See("   4    [Does not exist]"));
  ASSERT_TRUE(v.See("  20     " + std::to_string(fresh + 1) + "       0   9  Attack top player"));
  ASSERT_TRUE(AtGroupQuestion(v));
  // Group 5 has not been changed by the set-up and is moved by hand here.
  v.Type("5");
  ASSERT_TRUE(v.See("Group: 5"));
  ASSERT_TRUE(v.See("    Type: Wandering"));
  ASSERT_TRUE(v.Answer("Cabal Editor Command (A,B,C): ", "A"));
  // A new location leads straight on to the fighters and the goal, without going back to the
  // command prompt.
  ASSERT_TRUE(v.Answer("Sector Location? ", std::to_string(fresh)));
  ASSERT_TRUE(v.Answer("Number of Fighters? ", "75"));
  // The goal is a sector number, so 1001 is refused in a game of 1000 sectors.
  ASSERT_TRUE(v.Answer("New Goal? ", "1001"));
  ASSERT_TRUE(v.See("Invalid Number. Valid Numbers are 1 to 1000"));
  ASSERT_TRUE(v.Answer("New Goal? ", "800"));
  // B on its own changes the fighters and asks for nothing more.
  ASSERT_TRUE(v.Answer("Cabal Editor Command (A,B,C): ", "B"));
  ASSERT_TRUE(v.Answer("Number of Fighters? ", "90"));
  ASSERT_TRUE(v.Answer("Cabal Editor Command (A,B,C): ", ""));
  ASSERT_TRUE(AtGroupQuestion(v));
  v.Type("20");
  ASSERT_TRUE(v.See("    Type: Attacking Top Player"));
  ASSERT_TRUE(v.Answer("Cabal Editor Command (A,B,C): ", ""));
  ASSERT_TRUE(AtGroupQuestion(v));
  v.Type("");
  ASSERT_TRUE(AtMenu(v));
  ExitToDos(v);

  GameData data = game.Data();
  EXPECT_EQ(data.GetCabalGroup(3).Location, shared);
  // The merged group's record is cleared, its goal of 9 included.
  EXPECT_EQ(data.GetCabalGroup(4).Location, 0);
  EXPECT_EQ(data.GetCabalGroup(4).Goal, 0);
  EXPECT_EQ(data.GetCabalGroup(5).Location, fresh);
  EXPECT_EQ(data.GetCabalGroup(5).Goal, 800);
  // The 90 typed under B replaces the 75 given with the move.
  EXPECT_EQ(data.GetSector(fresh).Fighters, 90);
  EXPECT_EQ(data.GetSector(fresh).FighterOwner, kCabal);
}

}  // namespace
}  // namespace starlane::testing
