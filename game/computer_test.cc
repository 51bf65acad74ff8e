// C: the computer's malfunction, menu, port report, sector finder and
// autopilot, dropped-fighter list, scanner and newspaper.
#include <filesystem>

#include "game/play_fixture.h"
#include "gamedb/route.h"

namespace starlane::testing {
namespace {

// Searching resumes one character after each hit, so overlapping matches count too.
std::size_t Count(const std::string& screen, const std::string& text) {
  std::size_t n = 0;
  for (auto at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) ++n;
  return n;
}

// The tests script the typed answers, run one command and compare the text it printed. Records are
// changed through SetMe and SetSector, while warps and run state are set directly on game_.
class ComputerTest : public PlayTest {
 protected:
  // Sectors 3 -> 17 -> 250 and nothing else out of 3 and 17, with the player
  // in 3 and no fighters or Cabal home on the way.
  void ThreeSeventeenTwoFifty() {
    // A sector has six warp slots, with 0 for an unused one. 250 sits in the third slot of 17, so
    // the search must look past empty slots to reach it.
    game_->warps[3] = {17, 0, 0, 0, 0, 0};
    game_->warps[17] = {0, 0, 250, 0, 0, 0};
    game_->general.CabalHQ = 0;
    for (int s : {3, 17, 250}) {
      SetSector(s, [](SectorRecord& r) {
        r.Fighters = 0;
        r.FighterOwner = 0;
        r.Mine = 0;
      });
    }
    SetMe([](PlayerRecord& p) { p.Sector = 3; });
  }
  // A seed whose first entry into the computer breaks it.
  std::uint64_t MalfunctionSeed() {
    // Tries each seed on a fresh entry. The malfunction strikes once a run, so the flag has to be
    // cleared before every try or later seeds could not break the computer.
    for (std::uint64_t seed = 1; seed < 5000; ++seed) {
      game_->malfunctionSeen = false;
      SeedRandom(seed);
      Answers({"1"});
      Run(ComputerCommand);
      // An answer left unread by this try must not reach the next one.
      line_->script.clear();
      if (Shows(Screen(), "** Computer Malfunction **")) {
        // Cleared again so that the caller can replay the malfunction. The caller must also call
        // SeedRandom with the returned seed, because this run has used up its random numbers.
        game_->malfunctionSeen = false;
        return seed;
      }
    }
    // ADD_FAILURE does not end the test, so 0 marks the failure and callers stop on it with
    // ASSERT_NE.
    ADD_FAILURE() << "no seed breaks the computer";
    return 0;
  }
  // The answers go behind those already scripted, so a test can queue a case's own answers first
  // and pass only the final "1" here.
  std::string Enter(std::initializer_list<std::string> answers) {
    Answers(answers);
    EXPECT_TRUE(Run(ComputerCommand));
    return Screen();
  }
};

TEST_F(ComputerTest, TheMenuAndItsExit) {
  // An unknown key such as "x" shows the same menu as "?", and only "1" leaves.
  const std::string screen = Enter({"?", "x", "1"});
  const std::string menu =
      "Computer commands:\n1)  Exit computer\n2)  Port report\n3)  Sector finder & Autopilot\n4)  Rank players\n"
      "5)  Send Message\n6)  Galactic Newspaper\n7)  Find your dropped fighters\n8)  Review Radio Messages\n"
      "9)  Sector Scanner\n";
  const std::string prompt = "\nComputer Command (1,2,3,4,5,6,7,8,9,?)? ";
  EXPECT_TRUE(InOrder(screen, {"[Computer]\n\n[Computer activated]\n" + menu + prompt + "?\n" + menu,
                               prompt + "x\n" + menu, prompt + "1\n\n[Computer deactivated]\n"}));
}

// Once a run the computer breaks for up to 30 % of the turns left; turns
// spent repair it, turns bought do not prolong it.
TEST_F(ComputerTest, AMalfunctionLastsItsTurns) {
  const std::uint64_t seed = MalfunctionSeed();
  ASSERT_NE(seed, 0u);
  SeedRandom(seed);
  // Keys typed ahead of the entry. Left in place, they would answer whichever prompt comes after
  // the malfunction.
  session_.flow.stackedKeys = "9\r";
  std::string screen = Enter({});
  const auto at = screen.find("Repairs will take");
  ASSERT_NE(at, std::string::npos) << screen;
  // "Repairs will take" is 17 characters long, and stoi skips the blank that NumberText puts
  // before the number.
  const int repairs = std::stoi(screen.substr(at + 17));
  EXPECT_GE(repairs, 1);
  // 30 % of the 100 turns the player starts with.
  EXPECT_LE(repairs, 30);
  EXPECT_TRUE(InOrder(
      screen, {"[Computer]", "** Computer Malfunction **", "Repairs will take" + NumberText(repairs) + " turns"}));
  EXPECT_TRUE(session_.flow.stackedKeys.empty()) << "stacked keys are dropped";

  // Repairs end once the turns left, less those bought, have fallen by `repairs` from 100. With 10
  // repair turns, 91 left gives 1 to go; 141 left with 50 bought is also 91 and gives 1; 140 with
  // 50 bought is 90, and the computer works.
  struct {
    int turnsLeft, bought;
    int repairsLeft;  // 0: the computer works
  } steps[] = {
      {100, 0, repairs}, {101 - repairs, 0, 1}, {151 - repairs, 50, 1}, {150 - repairs, 50, 0}, {140 - repairs, 50, 0}};
  for (const auto& step : steps) {
    SetMe([&](PlayerRecord& p) { p.TurnsLeft = static_cast<std::int16_t>(step.turnsLeft); });
    // The space dock adds the turns a player buys to this counter; setting it here saves a visit
    // there.
    game_->repairCounter = step.bought;
    screen = Enter({"1"});
    if (step.repairsLeft == 0) {
      EXPECT_TRUE(Shows(screen, "[Computer activated]")) << step.turnsLeft;
    } else {
      EXPECT_TRUE(Shows(screen, "Repairs will take" + NumberText(step.repairsLeft) + " turns")) << step.turnsLeft;
    }
  }
}

TEST_F(ComputerTest, FewTurnsBreakItForOneTurnAndNoTurnsNotAtAll) {
  const std::uint64_t seed = MalfunctionSeed();
  ASSERT_NE(seed, 0u);
  SetMe([](PlayerRecord& p) { p.TurnsLeft = 0; });
  // The same seed breaks a ship that has turns, so an activated computer here is due to the
  // missing turns and not to luck.
  SeedRandom(seed);
  EXPECT_TRUE(Shows(Enter({"1"}), "[Computer activated]")) << "a ship without turns could never wait for a repair";
  // The flag must stay unset, or the once-a-run malfunction would be used up before the second
  // half of the test.
  EXPECT_FALSE(game_->malfunctionSeen);
  // 30 % of 3 turns is 0.9, less than one turn, yet the repair still takes 1.
  SetMe([](PlayerRecord& p) { p.TurnsLeft = 3; });
  SeedRandom(seed);
  EXPECT_TRUE(Shows(Enter({"1"}), "Repairs will take 1 turns"));
}

TEST_F(ComputerTest, PortReports) {
  const int dock = PortSector(true);
  const int trading = PortSector(false);
  const int tradingPort = Data().GetSector(trading).Port;
  // An old day, so that the check at the end can tell that the report itself updated the port.
  Data().UpdatePort(tradingPort, [](PortRecord& p) { p.UpdateDay = 0; });
  int bare = 8;
  while (Data().GetSector(bare).Port != 0) ++bare;
  // The cases run in order on one galaxy: the fighters that one case puts at the dock stay until
  // the next case replaces them.
  struct {
    const char* name;
    std::function<void()> setUp;
    std::vector<std::string> answers;
    std::vector<std::string> shown;
  } cases[] = {
      {"no port", [] {}, {std::to_string(bare)}, {"I have no information about that port."}},
      {"behind a stranger's fighters",
       [&] {
         // A single fighter of another owner is enough to hide the report.
         SetSector(dock, [](SectorRecord& s) {
           s.Fighters = 1;
           s.FighterOwner = 3;
         });
       },
       {std::to_string(dock)},
       {"I have no information about that port."}},
      {"behind the player's own fighters",
       [&] {
         SetSector(dock, [](SectorRecord& s) {
           s.Fighters = 50;
           s.FighterOwner = kPlayer;
         });
       },
       {std::to_string(dock)},
       {"Commerce report for ", "  Cargo holds    :", "  Sector Probes  : 750 credits each."}},
      {"a trading port",
       [] {},
       {std::to_string(trading)},
       {"Commerce report for ", " Items     Status   # units  in holds", "Ore.......", "Equipment."}},
      {"numbers outside the galaxy",
       [] {},
       {"0", "1001", ""},
       {"What sector number is the port in? 0", "Valid sector numbers are from 1 to 1000.",
        "What sector number is the port in? 1001", "Valid sector numbers are from 1 to 1000.",
        "What sector number is the port in? \n"}},
  };
  for (const auto& c : cases) {
    c.setUp();
    Answers({"2"});
    // Queued between the "2" that opens the port report and the "1" that leaves the computer. In
    // the last case the empty answer ends the question after two refused numbers.
    for (const std::string& a : c.answers) Answers({a});
    std::vector<std::string> expected = c.shown;
    // Whatever the report said, the computer must ask for its next command afterwards.
    expected.push_back("Computer Command");
    const std::string screen = Enter({"1"});
    EXPECT_TRUE(MissingInOrder(screen, expected).empty()) << c.name << "\n" << screen;
  }
  EXPECT_EQ(Data().GetPort(tradingPort).UpdateDay, game_->today) << "the stock is brought up to date first";
}

TEST_F(ComputerTest, TheCourseAndTheAutopilotKeys) {
  ThreeSeventeenTwoFifty();
  // The part after the semicolon is stacked as a key of its own, so D is already waiting when the
  // course is engaged. No "1" is scripted, because the autopilot types it.
  const std::string screen = Enter({"3", "250", "Y;D"});
  EXPECT_TRUE(InOrder(screen, {"What sector do you want to get to? 250\n\nComputing shortest path.",
                               "\nThe shortest path from sector 3 to sector 250 is:\n 3 - 17 - 250\n\n"
                               "Course will take 2 turns. You have 100 turns left.\n"
                               "Enter course into AutoPilot (Y/[N])? Y;D\n\nCourse Plotted and AutoPilot Engaged\n",
                               "[Computer deactivated]"}));
  EXPECT_FALSE(Shows(screen, "Not enough turns"));
  // The keys were "1", M, 17, M, 250 and then D; the computer's menu has already read the "1" to
  // leave.
  EXPECT_EQ(session_.flow.stackedKeys, "M\r17\rM\r250\rD\r") << "the course goes in front of the keys stacked before";
  // Only the sectors still to come are kept, so the starting sector 3 is not among them.
  EXPECT_EQ(game_->autopilot, (std::vector<int>{17, 250}));
}

TEST_F(ComputerTest, ALongCourseBreaksBeforeAHyphen) {
  std::string course = NumberText(100);
  // Each sector from 100 to 129 gets one warp, to the next number, so the 30 hops to 130 are the
  // only way there.
  for (int s = 100; s < 130; ++s) {
    game_->warps[static_cast<std::size_t>(s)] = {static_cast<std::int16_t>(s + 1)};
    course += " -" + NumberText(s + 1);
  }
  SetMe([](PlayerRecord& p) { p.Sector = 100; });
  const std::string screen = Enter({"3", "130", "N", "1"});
  // The 5 skips " is:\n" itself; the course then runs up to the first blank line.
  const auto start = screen.find(" is:\n") + 5;
  const std::string shown = screen.substr(start, screen.find("\n\n", start) - start);
  std::string joined;
  // The start takes 4 columns and each hop 6. The first line thus holds 12 hops in 76 columns, the
  // second 13 in 78, and the last 5 remain for a third.
  for (std::size_t at = 0, end; at < shown.size(); at = end + 1) {
    end = std::min(shown.find('\n', at), shown.size());
    EXPECT_LE(end - at, 79u) << shown;
    EXPECT_EQ(shown.substr(at, 2), at == 0 ? " 1" : " -") << shown;
    joined += shown.substr(at, end - at);
  }
  // Joined without the breaks, the lines must give the whole course, so nothing is lost or added
  // where a line ends.
  EXPECT_EQ(joined, course);
}

TEST_F(ComputerTest, TheFinderRefusesAndWarns) {
  ThreeSeventeenTwoFifty();
  SetMe([](PlayerRecord& p) { p.TurnsLeft = 1; });
  // 0 and 1001 are refused and asked again. The next "3" is the player's own sector and returns to
  // the menu, where another "3" reopens the finder for 250. Too few turns only bring a warning, so
  // the autopilot is still offered and "N" declines it.
  const std::string screen = Enter({"3", "0", "1001", "3", "3", "250", "N"});
  EXPECT_TRUE(
      InOrder(screen, {"Valid sector numbers are from 1 to 1000.", "What sector do you want to get to? 1001",
                       "Valid sector numbers are from 1 to 1000.", "What sector do you want to get to? 3",
                       "You are in that sector.", "Computer Command", "Not enough turns left to AutoPilot this course!",
                       "Course will take 2 turns. You have 1 turns left."}));
  EXPECT_EQ(Count(screen, "Computing shortest path."), 1) << "no search for the own sector";
  EXPECT_TRUE(session_.flow.stackedKeys.empty());
  EXPECT_TRUE(game_->autopilot.empty());
}

TEST_F(ComputerTest, NoCourseIsLoggedAndOffersNoAutopilot) {
  ThreeSeventeenTwoFifty();
  // Removes the only way on from 17, so 250 cannot be reached.
  game_->warps[17] = {};
  // Opens the newspaper in the same visit, when the error has just been logged.
  const std::string screen = Enter({"3", "250", "6", "1"});
  EXPECT_TRUE(
      InOrder(screen, {"Computing shortest path.", "*** Error - Sector path not found - from sector 3 to sector  250\n",
                       "An error has occured, no path was found to sector 250!", "Computer Command"}));
  EXPECT_FALSE(Shows(screen, "AutoPilot"));
  EXPECT_TRUE(
      Shows(galaxy_->ReadFile("SLMESG.DAT"), "*** Error - Sector path not found - from sector 3 to sector  250"));
  // The finder printed the same error earlier on this screen, so only the text from the
  // newspaper's heading on is searched.
  const auto paper = screen.find("<Ctrl X> / <Ctrl K> aborts");
  ASSERT_NE(paper, std::string::npos);
  EXPECT_FALSE(Shows(screen.substr(paper), "*** Error")) << "the newspaper hides the sysop's lines";
}

// A course flown hop by hop on the galaxy as SLRI made it.
TEST_F(ComputerTest, TheAutopilotFliesThePlottedCourse) {
  game_->general.CabalHQ = 0;
  int target = 0;
  Course course;
  for (int s = 8; s <= game_->SectorCount() && target == 0; ++s) {
    course = FindPath(game_->warps, home_, s);
    // Five hops make the expected 95 of 100 turns. The steps must also be free of fighters, which
    // would interrupt the flight.
    if (course.Hops() != 5) continue;
    bool clear = true;
    for (int step : course.steps) clear = clear && Data().GetSector(step).Fighters == 0 && step > 7;
    if (clear) target = s;
  }
  ASSERT_NE(target, 0);
  // No moves are scripted: every hop below has to come from the keys the autopilot stacked.
  Answers({"C", "3", std::to_string(target), "Y"});
  ASSERT_TRUE(Run(PlayLoop));
  const std::string screen = Screen();
  std::vector<std::string> hops;
  for (int step : course.steps) hops.push_back("To which sector? " + std::to_string(step) + "\n");
  EXPECT_TRUE(MissingInOrder(screen, hops).empty()) << screen;
  EXPECT_EQ(Me().Sector, target);
  EXPECT_EQ(Me().TurnsLeft, 95);
  // Each arrival takes its sector off the front of the list, so reaching the target leaves it
  // empty.
  EXPECT_TRUE(game_->autopilot.empty());
  EXPECT_TRUE(session_.flow.stackedKeys.empty());
}

// A move that fails on the way, or fighters met on the way, drop the keys
// left: they never answer other prompts.
TEST_F(ComputerTest, AnInterruptedAutopilotDropsItsKeys) {
  // Both cases let the first hop to 17 succeed and stop the second: one turn pays for one hop
  // only, or fighters wait in 17.
  struct {
    const char* name;
    std::function<void()> setUp;
    const char* interruption;
  } cases[] = {
      {"no turns left", [&] { SetMe([](PlayerRecord& p) { p.TurnsLeft = 1; }); },
       "I'm sorry but you don't have any turns left."},
      {"fighters on the way",
       [&] {
         SetSector(17, [](SectorRecord& s) {
           s.Fighters = 5;
           s.FighterOwner = kCabal;
         });
       },
       "Fighters: 30 / 5"},
  };
  for (const auto& c : cases) {
    // Undoes the case before: the player is back in 3 and the fighters in 17 are gone. The turns
    // are not part of this and are reset separately.
    ThreeSeventeenTwoFifty();
    SetMe([](PlayerRecord& p) { p.TurnsLeft = 100; });
    c.setUp();
    Answers({"C", "3", "250", "Y"});
    ASSERT_TRUE(Run(PlayLoop)) << c.name;
    const std::string screen = Screen();
    EXPECT_TRUE(InOrder(screen, {"To which sector? 17", c.interruption})) << c.name << "\n" << screen;
    const std::string after = screen.substr(screen.find(c.interruption));
    // A key left over would be echoed behind a prompt, either as the next M or as the sector 250.
    EXPECT_FALSE(Shows(after, "? M\n") || Shows(after, "? 250\n")) << c.name << ": keys left answered a prompt\n"
                                                                   << after;
    EXPECT_EQ(Me().Sector, 17) << c.name;
    EXPECT_TRUE(session_.flow.stackedKeys.empty()) << c.name;
  }
}

TEST_F(ComputerTest, TheRankingsAndTheRadio) {
  // Checks only that each number opens its own part of the computer and that the menu comes back
  // afterwards.
  struct {
    std::vector<std::string> answers;
    const char* shown;
  } cases[] = {
      {{"4"}, "Rank     Value      Team  Player"},
      {{"5", "nobody at all"}, "Transmit this message to? (search string) or ALL? "},
      {{"8"}, "Checking for Radio Messages sent to you."},
  };
  for (const auto& c : cases) {
    for (const std::string& a : c.answers) Answers({a});
    EXPECT_TRUE(InOrder(Enter({"1"}), {"Computer Command (1,2,3,4,5,6,7,8,9,?)? " + c.answers.front(), c.shown,
                                       "[Computer deactivated]"}))
        << c.answers.front();
  }
}

TEST_F(ComputerTest, DroppedFighters) {
  EXPECT_TRUE(InOrder(Enter({"7", "1"}),
                      {"Locating ALL fighters you have dropped...\n", "You have no fighters dropped anywhere!"}));
  // Set before sector 9, yet expected after it, since the list runs by sector number and not by
  // the order of dropping.
  SetSector(700, [](SectorRecord& s) {
    s.Fighters = 12345;
    s.FighterOwner = kPlayer;
  });
  SetSector(9, [](SectorRecord& s) {
    s.Fighters = 5;
    s.FighterOwner = kPlayer;
  });
  // Another owner's fighters, which the list must leave out.
  SetSector(10, [](SectorRecord& s) {
    s.Fighters = 7;
    s.FighterOwner = 3;
  });
  const std::string screen = Enter({"7", "1"});
  EXPECT_TRUE(
      InOrder(screen, {"Locating ALL fighters you have dropped...\n     5 in Sector 9\n 12345 in Sector 700\n"}));
  EXPECT_FALSE(Shows(screen, "in Sector 10\n"));
  EXPECT_FALSE(Shows(screen, "You have no fighters dropped anywhere!"));
}

TEST_F(ComputerTest, TheScannerSeesOnlyTheNextSectors) {
  int next = 0;
  // Takes the first used warp slot of the home sector.
  for (int slot = 0; slot < 6 && next == 0; ++slot) next = Warp(home_, slot);
  SetSector(next, [](SectorRecord& s) { s.Mine = 5; });
  int twoAway = 0;
  for (int s = 8; s <= game_->SectorCount() && twoAway == 0; ++s) {
    // The shortest path has two hops, so no warp leads there directly from home.
    if (FindPath(game_->warps, home_, s).Hops() == 2) twoAway = s;
  }
  ASSERT_NE(twoAway, 0);
  // 2001 lies beyond the 1000 sectors, while the sector two hops away is valid but out of reach.
  // Only the latter is refused with a message.
  const std::string screen = Enter({"9", std::to_string(next), "9", std::to_string(twoAway), "9", "2001", "1"});
  EXPECT_TRUE(InOrder(
      screen, {"Warps lead to:" + WarpListText(*game_, home_, ",") + "\nScan which sector? ",
               "[Sensors Activated]\n\nSector:" + NumberText(next), "Warps lead to:" + WarpListText(*game_, next, ","),
               "** ALERT ** That Sector contains a mine!", "Scan which sector? " + std::to_string(twoAway),
               "You can't Scan that sector from here.", "Scan which sector? 2001\n", "Computer Command"}));
  EXPECT_EQ(Count(screen, "You can't Scan that sector from here."), 1) << "2001 is passed over in silence";
}

TEST_F(ComputerTest, TheNewspaperHidesTheSysopsLines) {
  // The three lines to hide stand between the two to show, so the expected text also proves that
  // they leave no blank lines behind.
  galaxy_->WriteFile("SLMESG.DAT",
                     "Bob won 15000 credits in the lottery!\r\n*** Error - Sector path not found\r\n"
                     "Sysop entered the editor\r\nThe maintenance run began\r\n  -  The Cabal killed Joe\r\n");
  std::string screen = Enter({"6", "1"});
  EXPECT_TRUE(InOrder(screen, {"<Ctrl X> / <Ctrl K> aborts  <Ctrl S> suspends\n\n"
                               "Bob won 15000 credits in the lottery!\n  -  The Cabal killed Joe\n\n"}));
  for (const char* hidden : {"*** Error", "editor", "maintenance"}) EXPECT_FALSE(Shows(screen, hidden)) << hidden;
  // With no file at all, the newspaper still prints its heading and ends normally.
  std::filesystem::remove(galaxy_->Path() + "/SLMESG.DAT");
  screen = Enter({"6", "1"});
  EXPECT_TRUE(Shows(screen, "<Ctrl X> / <Ctrl K> aborts  <Ctrl S> suspends\n\n\n")) << "an empty newspaper";
}

}  // namespace
}  // namespace starlane::testing
