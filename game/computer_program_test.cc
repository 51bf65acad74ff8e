// The computer, the bank, gambling, mines and probes on the real SL2, run on
// a galaxy made by the real SLRI: as a caller from the BBS, plain and with
// ANSI, and as the sysop at the keyboard.
#include <gtest/gtest.h>

#include "gamedb/route.h"
#include "gamedb/text.h"
#include "testing/play_testing.h"

namespace starlane::testing {
namespace {

// Drives the whole program through its prompts and judges it by the files it leaves behind. Each
// test makes its own game directory with one player and edits that record before the Visit starts;
// the prompts are then answered in the order in which they appear, and the records are read back
// after QuitAt has seen the program end. ClearCourse supplies the autopilot and probe tests with a
// route that no fighters block.
constexpr int kPlayer = 2;
constexpr const char* kComputerPrompt = "Computer Command (1,2,3,4,5,6,7,8,9,?)? ";

// The empty second answer accepts the default Yes. The chain stops at the first prompt that fails
// to appear, and it succeeds only if the program ends with exit code 0.
bool QuitAt(Visit& v, const std::string& prompt) {
  return v.Answer(prompt, "Q") && v.Answer("Are you sure ([Y]/N)? ", "") && v.Exit() == 0;
}

// A sector from 400 on and a course of three hops from it through sectors
// without fighters, outside the Union and away from the Cabal's home.
std::pair<int, Course> ClearCourse(const GameDirectory& game) {
  const GameData data = game.Data();
  const WarpTable warps = LoadWarpTable(data);
  const int hq = data.GetGeneral().CabalHQ;
  for (int from = 400; from <= data.Map().SectorCount(); ++from) {
    // Targets start at 8 because sectors 1 to 7 are ruled out for every step anyway.
    for (int to = 8; to <= data.Map().SectorCount(); ++to) {
      const Course course = FindPath(warps, from, to);
      // The steps leave out the starting sector, so the check of the steps below cannot notice a
      // start at the Cabal's home; it is excluded here.
      if (course.Hops() != 3 || from == hq) continue;
      bool clear = true;
      for (int s : course.steps) clear = clear && s > 7 && s != hq && data.GetSector(s).Fighters == 0;
      if (clear) return {from, course};
    }
  }
  // This records a failure without ending the test, and the empty course goes back to the caller.
  // That is why both callers assert course.found before they use the steps.
  ADD_FAILURE() << "no clear course";
  return {};
}

TEST(ComputerProgram, TheAutopilotFliesAPlottedCourse) {
  GameDirectory game;
  game.AddPlayer(kPlayer, "John Smith", game.Today());
  const auto [from, course] = ClearCourse(game);
  ASSERT_TRUE(course.found);
  const int to = course.steps.back();
  game.ChangePlayer(kPlayer, [&](PlayerRecord& p) {
    p.Sector = static_cast<std::int16_t>(from);
    p.TurnsLeft = 30;
  });
  game.WriteDoor32("John Smith", false, false);
  Visit v(game, Caller());
  ASSERT_TRUE(v.Answer(kMainPrompt, "C")) << v.Shown();
  ASSERT_TRUE(v.Answer(kComputerPrompt, "3")) << v.Shown();
  ASSERT_TRUE(v.Answer("What sector do you want to get to? ", std::to_string(to))) << v.Shown();
  // Rebuilds the course line as the computer prints it. NumberText puts a space before each
  // number, so a start at 400 with steps 401, 402 and 403 gives " 400 - 401 - 402 - 403".
  std::string line = NumberText(from);
  for (int s : course.steps) line += " -" + NumberText(s);
  ASSERT_TRUE(v.See("The shortest path from sector" + NumberText(from) + " to sector" + NumberText(to) + " is:\n" +
                    line + "\n\nCourse will take 3 turns. You have 30 turns left.\n"))
      << v.Shown();
  ASSERT_TRUE(v.Answer("Enter course into AutoPilot (Y/[N])? ", "y")) << v.Shown();
  ASSERT_TRUE(v.See("Course Plotted and AutoPilot Engaged")) << v.Shown();
  ASSERT_TRUE(v.See("[Computer deactivated]")) << v.Shown();
  // A worm hole (one move in 700) ends the flight early; its keys are dropped.
  const auto end = v.SeeOneOf({"WORM HOLE!", "Sector:" + NumberText(to) + "\n"});
  ASSERT_TRUE(end.has_value()) << v.Shown();
  ASSERT_TRUE(v.See(kMainPrompt)) << v.Shown();
  ASSERT_TRUE(QuitAt(v, "")) << v.Shown();
  const std::string shown = v.Shown();
  const PlayerRecord me = game.Player(kPlayer);
  // The index follows the order of the list given to SeeOneOf, so 0 is the worm hole. The ship is
  // then somewhere else than planned, and the checks of the course do not apply.
  if (*end == 0) {
    EXPECT_NE(me.Sector, to);
    return;
  }
  // The autopilot answers the move command's question as if the keys were typed, so each step must
  // show up after that prompt.
  for (int s : course.steps)
    EXPECT_NE(shown.find("To which sector? " + std::to_string(s) + "\n"), std::string::npos) << s;
  EXPECT_EQ(me.Sector, to);
  // Three hops from 30 turns leave 27, but that figure is only sure on a flight without meteor
  // damage.
  if (shown.find("meteor damage") == std::string::npos) {
    EXPECT_EQ(me.TurnsLeft, 27);
  }
}

TEST(ComputerProgram, TheBankAndAGambleInTheAnsiScreen) {
  GameDirectory game;
  game.AddPlayer(kPlayer, "John Smith", game.Today());
  game.ChangePlayer(kPlayer, [](PlayerRecord& p) {
    p.Ansi = 1;
    p.Credits = 1000;
    p.BankCredits = 1000;
  });
  game.WriteDoor32("John Smith", false, true);
  Visit v(game, Caller());
  ASSERT_TRUE(v.Answer("Command? ", "B")) << v.Shown();
  ASSERT_TRUE(v.See(" Bank ")) << "the window";
  ASSERT_TRUE(v.See("FIRST INTERGALACTIC BANK")) << v.Shown();
  ASSERT_TRUE(v.Answer("Auto-Transactor Command (1,2,3)? ", "3")) << v.Shown();
  // Taking out all 1000 costs a penalty of 150, so the credits in hand become 1000 + 1000 - 150 =
  // 1850 and the bank holds 0. Depositing 850 then leaves 1000 in hand, the sum that the gamble
  // starts from.
  ASSERT_TRUE(v.Answer("How much do you wish to withdraw [0]? ", "1000")) << v.Shown();
  ASSERT_TRUE(v.See("You were assessed a penalty of 150 for early withdrawl.")) << v.Shown();
  ASSERT_TRUE(v.See("Trading Credits:   1850")) << v.Shown();
  ASSERT_TRUE(v.See("Banking Credits:   0")) << v.Shown();
  ASSERT_TRUE(v.Answer("Auto-Transactor Command (1,2,3)? ", "2")) << v.Shown();
  ASSERT_TRUE(v.Answer("You have 1850 credits. Deposit How Many [0]? ", "850")) << v.Shown();
  ASSERT_TRUE(v.See("Banking Credits:   850")) << v.Shown();
  ASSERT_TRUE(v.Answer("Auto-Transactor Command (1,2,3)? ", "1")) << v.Shown();
  ASSERT_TRUE(v.See("Thank you for saving at FIRST INTERGALACTIC!")) << v.Shown();
  ASSERT_TRUE(v.Answer("Command? ", "G")) << v.Shown();
  ASSERT_TRUE(v.See("You have 1000 credits.")) << v.Shown();
  ASSERT_TRUE(v.Answer("99999 max or [0]? ", "400")) << v.Shown();
  const auto result = v.SeeOneOf({"You Won!", "Sorry, you lost."});
  ASSERT_TRUE(result.has_value()) << v.Shown();
  // Chance decides the bet of 400, so either end is accepted: 1000 + 400 or 1000 - 400. The stored
  // record must then match the result that was shown.
  const int credits = *result == 0 ? 1400 : 600;
  ASSERT_TRUE(v.See("You now have" + NumberText(credits) + " credits.")) << v.Shown();
  ASSERT_TRUE(QuitAt(v, "Command? ")) << v.Shown();
  EXPECT_EQ(game.Player(kPlayer).Credits, credits);
  EXPECT_EQ(game.Player(kPlayer).BankCredits, 850);
}

TEST(ComputerProgram, TheSysopLaysAMineAndLaunchesAProbe) {
  GameDirectory game;
  game.AddPlayer(kPlayer, "John Smith", game.Today());
  const auto [from, course] = ClearCourse(game);
  ASSERT_TRUE(course.found);
  game.ChangePlayer(kPlayer, [&](PlayerRecord& p) {
    p.Sector = static_cast<std::int16_t>(from);
    p.Mines = 1;
    p.Probes = 1;
  });
  // No caller is passed and no drop file is written, which makes this the sysop's visit at the
  // keyboard.
  Visit v(game);
  ASSERT_TRUE(v.Answer(kMainPrompt, "S")) << v.Shown();
  ASSERT_TRUE(v.Answer("Drop a mine in this sector (Y/[N])? ", "Y")) << v.Shown();
  ASSERT_TRUE(v.See("This sector now contains a mine. ")) << v.Shown();
  ASSERT_TRUE(v.Answer(kMainPrompt, "R")) << v.Shown();
  ASSERT_TRUE(v.Answer("Launch Probe towards which Sector (1 to 1000)? ", std::to_string(course.steps.back())))
      << v.Shown();
  ASSERT_TRUE(v.See("Plotting Course.")) << v.Shown();
  ASSERT_TRUE(v.See("** Probe Telemetry Report **")) << v.Shown();
  // What the probe finds and whether it returns are both open, so each pair of endings is
  // accepted, but the report has to close before the probe's fate is told.
  ASSERT_TRUE(v.SeeOneOf({"** Probe Telemetry Ends **", "** Probe Telemetry has Nothing to Report **"}).has_value())
      << v.Shown();
  ASSERT_TRUE(v.SeeOneOf({"Your probe made it back to you from sector", "Probe no longer sending.  Presumed lost."})
                  .has_value())
      << v.Shown();
  ASSERT_TRUE(QuitAt(v, kMainPrompt)) << v.Shown();
  const PlayerRecord me = game.Player(kPlayer);
  EXPECT_EQ(me.Mines, 0);
  // The sector stores the number of the player who laid the mine, not merely a mark that one is
  // there.
  EXPECT_EQ(game.Data().GetSector(from).Mine, kPlayer);
  // A probe that returns can be used again, so the count stays 1; a lost one leaves 0. The
  // expected value follows from what the screen said.
  EXPECT_EQ(me.Probes, v.Shown().find("made it back") != std::string::npos ? 1 : 0);
}

}  // namespace
}  // namespace starlane::testing
