// The ANSI screen as the caller reads it: every result is on the screen when
// the program next waits for a key, the sysop's keys leave the panel and the
// prompt in their places, and the panel's fields and lines are written whole.
#include <gtest/gtest.h>

#include <functional>

#include "game/fight_rules.h"
#include "game/play_fixture.h"
#include "gamedb/messages.h"
#include "gamedb/news.h"
#include "gamedb/random.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"
#include "testing/play_testing.h"

namespace starlane::testing {
namespace {

// The player's own record number. The long-names test gives the other ships records 3 to 8, so the
// two never collide.
constexpr int kMe = 2;
constexpr const char* kAttackPrompt = "Attack Command (A,D,I,K,Q,R,Z,1,2,?)? ";
// Both places where the program waits for a command. The attack prompt takes the place of the main
// one while hostile fighters hold the sector, so a case that may meet either must wait for both.
const std::vector<std::string> kPrompts = {"Command? ", kAttackPrompt};
constexpr const char* kF8 = "\x1b[19~";
constexpr const char* kF10 = "\x1b[21~";

// Sector 500, or the next one when 500 is the Cabal's home.
int OutSector(const GameDirectory& game) {
  // Depends on the game's general record, so cases ask for the number again instead of writing
  // 500. SetUpPlayer and a case's own set-up get the same sector because both come through here.
  const int hq = game.Data().GetGeneral().CabalHQ;
  return hq == 500 ? 501 : 500;
}

// The player on line today with ANSI on, in sector 1 or beyond the Union
// (OutSector), where there is no port, planet or fighters unless the case
// adds them.
void SetUpPlayer(const GameDirectory& game, bool inUnion = false) {
  const int sector = inUnion ? 1 : OutSector(game);
  game.AddPlayer(kMe, "John Smith", game.Today());
  game.ChangePlayer(kMe, [&](PlayerRecord& p) {
    p.Ansi = 1;
    p.Sector = static_cast<std::int16_t>(sector);
  });
  // Fighters and owner are cleared together: hostile fighters left here would bring up the attack
  // prompt instead of "Command? ".
  game.ChangeSector(sector, [](SectorRecord& s) {
    s.Port = 0;
    s.Planet = 0;
    s.Fighters = 0;
    s.FighterOwner = 0;
  });
}

void PutPort(const GameDirectory& game, int sector, bool dock) {
  // Takes the first port of the wanted sort, where class 0 means a dock. With dock true, a port of
  // class 3 gives false != true and is skipped. Only the given sector's port number is changed;
  // the port record itself stays as it was.
  const GameData data = game.Data();
  for (int p = 1; p <= data.Map().PortCount(); ++p) {
    if ((data.GetPort(p).Class == 0) != dock) continue;
    game.ChangeSector(sector, [p](SectorRecord& s) { s.Port = static_cast<std::int16_t>(p); });
    return;
  }
  // Records a failure without stopping the test, so the caller goes on with a sector that has no
  // new port.
  ADD_FAILURE() << "no such port";
}

void PutCabalFighters(const GameDirectory& game, int sector, int fighters) {
  game.ChangeSector(sector, [fighters](SectorRecord& s) {
    s.Fighters = static_cast<std::int16_t>(fighters);
    s.FighterOwner = kCabal;
  });
}

// Works only from a command prompt. The empty answer takes the default Y, and the checks run in
// the order the program produces them: the question, the farewell, then the exit code.
bool QuitHere(Visit& v) {
  v.Type("Q");
  return v.Answer("Are you sure ([Y]/N)? ", "") && v.See("Returning to ") && v.Exit() == 0;
}

TEST(AnsiScreen, EveryResultIsOnTheScreenWhenTheProgramWaitsForAKey) {
  struct Case {
    const char* name;
    bool inUnion;
    std::function<void(const GameDirectory&)> setUp;
    // The command at the first prompt, then (prompt, answer) pairs.
    std::string command;
    std::vector<std::pair<std::string, std::string>> answers;
    std::vector<std::string> results;
  };
  const auto none = [](const GameDirectory&) {};
  // A case with an empty command looks for its results in the log-on output itself. The figures
  // rest on a new ship's stock: 20 fighters less the 5 left behind gives 15, and all 20 cargo
  // holds are still empty.
  const Case cases[] = {
      {"the second log-on", false, none, "", {}, {"You have been on today.", "The following happened to your ship"}},
      {"fighters in the Union", true, none, "F", {}, {"You can't leave fighters in the Union (sectors 1-7)"}},
      {"fighters left",
       false,
       none,
       "F",
       {{"How many fighters do you want defending this sector? ", "5"}},
       {"Done.  You have 15 fighter(s) in your fleet."}},
      {"no port", false, none, "P", {}, {"There are no ports in this sector."}},
      {"a trading port",
       false,
       [](const GameDirectory& g) {
         PutPort(g, OutSector(g), false);
         // Without credits or cargo there is nothing to trade, so the port asks no question and
         // the case needs no answers.
         g.ChangePlayer(kMe, [](PlayerRecord& p) { p.Credits = 0; });
       },
       "P",
       {},
       {"You don't have anything they want", "You have 0 credits and 20 empty cargo holds."}},
      {"a space dock",
       false,
       [](const GameDirectory& g) {
         PutPort(g, OutSector(g), true);
         g.ChangePlayer(kMe, [](PlayerRecord& p) { p.Credits = 0; });
       },
       "P",
       {},
       {"You have 0 credits."}},
      {"hostile fighters",
       false,
       [](const GameDirectory& g) { PutCabalFighters(g, OutSector(g), 10); },
       "",
       {},
       {"You must attack to enter Sector!!"}},
      {"an attack without fighters",
       false,
       [](const GameDirectory& g) {
         PutCabalFighters(g, OutSector(g), 10);
         // Without fighters the attack is refused before the question of how many to use, which is
         // why this case has no answers while the fight below has one.
         g.ChangePlayer(kMe, [](PlayerRecord& p) { p.Fighters = 0; });
       },
       "A",
       {},
       {"You don't have any fighters!"}},
      {"a fight",
       false,
       [](const GameDirectory& g) { PutCabalFighters(g, OutSector(g), 10); },
       "A",
       {{"How many fighters do you wish to use? ", "3"}},
       {"You lost", "You destroyed"}},
  };
  for (const Case& c : cases) {
    GameDirectory game;
    SetUpPlayer(game, c.inUnion);
    // Must follow SetUpPlayer, which empties the sector and would wipe out the port or fighters
    // placed here.
    c.setUp(game);
    game.WriteDoor32("John Smith", false, true);
    Visit v(game, Caller());
    ASSERT_TRUE(v.SeeOneOf(kPrompts)) << c.name << "\n" << v.Shown();
    std::size_t from = 0;
    if (!c.command.empty()) {
      // Marks the end of the output so far, so that only text written after the command counts as
      // its result. Log-on cases keep 0 and search from the start.
      from = v.Raw().size();
      v.Type(c.command);
      for (const auto& [prompt, answer] : c.answers)
        ASSERT_TRUE(v.Answer(prompt, answer)) << c.name << "\n" << v.Shown();
      // Waiting for the next prompt makes sure that the command's whole output has arrived before
      // it is searched.
      ASSERT_TRUE(v.SeeOneOf(kPrompts)) << c.name << "\n" << v.Shown();
    }
    for (const std::string& result : c.results) {
      EXPECT_TRUE(ShownWhileWaiting(v.Raw(), from, result, kPrompts)) << c.name << ": " << result << "\n" << v.Shown();
    }
    EXPECT_TRUE(QuitHere(v)) << c.name << "\n" << v.Shown();
  }
}

// Every command of the ANSI screen played on an 80 x 25 terminal with
// everything as long as it can be: names of 33 characters, a team name of
// 30, the longest port and planet names, a sector full of ships, the
// newspaper's and the radio's longest lines. Nothing is written past column
// 80 (a terminal would wrap it onto the next line), the ships stay in their
// rows of the panel, and a command that scrolls the screen draws it again
// before the next command is asked for.
TEST(AnsiScreen, LongNamesAndLinesStayWithinTheScreen) {
  GameDirectory game;
  SetUpPlayer(game);
  const int here = OutSector(game);
  const std::string longest = "Maximilian Alexanderson-Worthingt";  // 33
  // The player and ships 3 to 8 all join this team, so its long name belongs to every ship in the
  // sector.
  const int team = CreateTeam(game.Files(), "The Thirty Character Team Name", "pw", kMe);
  game.ChangePlayer(kMe, [&](PlayerRecord& p) {
    // Ten digits, near the widest amount a signed 32-bit field holds; likewise the 25000 fighters
    // are five digits and still fit in 16 bits.
    p.Credits = 2000000000;
    p.BankCredits = 2000000000;
    p.Probes = 3;
    p.Mines = 2;
    p.CloakDays = -3;
    p.Fighters = 25000;
    p.Team = static_cast<std::int16_t>(team);
  });
  for (int r = 3; r <= 8; ++r) {
    // Cutting the name to 32 characters and adding one digit keeps it at 33 while making each name
    // different, such as one ending in "Worthing3".
    game.AddPlayer(r, longest.substr(0, 32) + std::to_string(r % 10), game.Today());
    game.ChangePlayer(r, [&](PlayerRecord& p) {
      p.Sector = static_cast<std::int16_t>(here);
      p.Fighters = 25000;
      p.Team = static_cast<std::int16_t>(team);
    });
  }
  PutPort(game, here, false);
  // PutPort doesn't say which port it chose, so the number is read back from the sector. The
  // name's length is a field of its own and has to be set along with the name.
  const int port = game.Data().GetSector(here).Port;
  game.Data().UpdatePort(port, [](PortRecord& r) {
    r.Name = "Intergalactic Tradin";
    r.NameLength = 20;
  });
  // Planet and sector point at each other; this sets the planet's side and the sector change below
  // sets the other.
  game.Data().UpdatePlanet(1, [&](PlanetRecord& p) {
    p.Name = "A Planet Named After My Grandmoth";
    p.Owner = 3;
    p.Sector = static_cast<std::int16_t>(here);
  });
  game.ChangeSector(here, [](SectorRecord& s) {
    s.Planet = 1;
    s.Fighters = 25000;
    // Player 3 is a team mate, so these fighters don't bar the way and the test can wait for the
    // main prompt.
    s.FighterOwner = 3;
  });
  {
    GameData data = game.Data();
    // This line comes to 79 characters (5 + 33 + 8 + 33) and the next to 81 (33 + 48), one on each
    // side of the screen's width.
    AppendNews(game.Files(), data, "  -  " + longest + " killed " + longest);
    AppendNews(game.Files(), data, longest + "'s probe was destroyed by a mine in sector 1000!");
  }
  SendRadioMessage(game.Files(), kMe, 3, std::string(40, 'S'), std::string(78, 'T'), FakeNoon(0), game.Today());
  game.WriteDoor32("John Smith", false, true);
  Visit v(game, Caller());
  // The radio message waiting for the player puts this question before the main prompt; the empty
  // answer takes the default and reads it.
  ASSERT_TRUE(v.Answer("Message Command (Q)uit, (E)rase, continue to [R]ead? ", "")) << v.Shown();
  ASSERT_TRUE(v.See("Command? ")) << v.Shown();
  // Answers to the questions on the way: no to each offer, nothing to trade.
  const std::vector<std::pair<std::string, std::string>> answers = {
      {"Do you want instructions (Y/[N])? ", "Y"},
      {"99999 max or [0]? ", "99999"},
      {"do you want to buy [", "0"},
      {"do you want to sell [", "0"},
      {"(Y/[N])? ", "N"},
      {"([Y]/N)? ", "N"},
      {"[0]? ", "0"},
      {"Scan which sector? ", std::to_string(here)},
      {"What sector number is the port in? ", std::to_string(here)},
      {"Launch Probe towards which Sector (1 to 1000)? ", "1"},
      {"To which sector? ", ""},
  };
  struct Step {
    const char* command;
    std::vector<std::string> then;  // answers at the command's own menu
  };
  const std::vector<Step> tour = {
      {"D", {}},
      {"I", {}},
      {"P", {}},
      {"R", {}},
      {"S", {}},
      {"F", {}},
      {"L", {"L"}},
      {"T", {"7", "?", "1"}},
      {"C", {"6", "8", "4", "9", "2", "7", "1"}},
      {"B", {"1"}},
      {"A", {}},
      {"M", {}},
      {"K", {}},
      {"G", {}},
      {"Z", {}},
      {"?", {}},
      {"2", {}},
  };
  // The order carries meaning: index 0 is the main prompt, 1 and 2 are a command's own menu, and
  // from 3 on each entry matches the answer three places lower. Index 4, for example, is the
  // "99999 max" question and takes answers[1]. Adding a menu prompt means changing the tests on
  // *seen below.
  std::vector<std::string> prompts = {"Command? ", "Command (", "command ("};
  for (const auto& [prompt, answer] : answers) prompts.push_back(prompt);
  // The count only grows, so each screen is compared with the one before. An overflow is then
  // reported once, at the screen that caused it.
  int overflows = Terminal(v.Raw()).Overflows();
  for (const Step& step : tour) {
    v.Type(step.command);
    std::string typed = step.command;  // what led to this screen
    std::size_t menuAnswers = 0;
    for (int asked = 0; asked < 60; ++asked) {
      const auto seen = v.SeeOneOf(prompts);
      ASSERT_TRUE(seen.has_value()) << typed << "\n" << v.Shown();
      const Terminal screen(v.Raw());
      EXPECT_EQ(screen.Overflows(), overflows) << typed << ": past column 80\n" << screen.Text();
      overflows = screen.Overflows();
      if (*seen == 0) {
        EXPECT_FALSE(screen.ScrolledSinceCleared()) << typed << ": the panel scrolled\n" << screen.Text();
        // The label in row 17 serves as the witness: ships' names running on too far would have
        // overwritten it.
        EXPECT_NE(screen.Row(17).find("Fighters in sector"), std::string::npos)
            << typed << ": the ships' rows ran over the panel\n"
            << screen.Text();
        break;  // the main prompt again
      }
      std::string answer;
      if (*seen <= 2) {
        // Menu answers are used up in order, and a menu that comes back once too often fails here.
        // T, for instance, has three: 7, ? and 1, after which the main prompt must follow.
        ASSERT_LT(menuAnswers, step.then.size()) << typed << "\n" << v.Shown();
        answer = step.then[menuAnswers++];
      } else {
        answer = answers[*seen - 3].second;
      }
      v.Type(answer);
      typed += ";" + answer;
    }
  }
  EXPECT_TRUE(QuitHere(v)) << v.Shown();
}

TEST(AnsiScreen, ThePanelAndTheHelpOfferTheEditorToTheSysopOnly) {
  for (bool sysop : {false, true}) {
    GameDirectory game;
    SetUpPlayer(game);
    game.WriteDoor32("John Smith", sysop, true);
    Visit v(game, Caller());
    ASSERT_TRUE(v.See("Command? ")) << v.Shown();
    const Terminal screen(v.Raw());
    EXPECT_EQ(screen.Shows("E  Editor (sysop)"), sysop) << screen.Text();
    // Shown to both kinds of caller, which proves the panel was drawn and gives meaning to the
    // editor's absence for an ordinary player.
    EXPECT_TRUE(screen.Shows("M  Move")) << screen.Text();
    v.Type("?");
    ASSERT_TRUE(v.See("Command? ")) << v.Shown();
    const Terminal help(v.Raw());
    EXPECT_TRUE(help.Shows("This help")) << help.Text();
    // One space after the E here, two in the panel, so the panel's entry can't pass for the
    // help's.
    EXPECT_EQ(help.Shows("E Editor (sysop)"), sysop) << help.Text();
    EXPECT_TRUE(QuitHere(v)) << v.Shown();
  }
}

TEST(AnsiScreen, ThePanelShowsTheFightersJustLeftInTheSector) {
  GameDirectory game;
  SetUpPlayer(game);
  game.WriteDoor32("John Smith", false, true);
  Visit v(game, Caller());
  ASSERT_TRUE(v.See("Command? ")) << v.Shown();
  v.Type("F");
  ASSERT_TRUE(v.Answer("How many fighters do you want defending this sector? ", "5")) << v.Shown();
  ASSERT_TRUE(v.See("Command? ")) << v.Shown();
  const Terminal screen(v.Raw());
  EXPECT_EQ(TrimRight(screen.At(18, 43, 36)), " 5 (belong to You)") << screen.Text();
  EXPECT_TRUE(QuitHere(v)) << v.Shown();
}

// The local sysop with ANSI screens.
VisitOptions LocalAnsi() {
  VisitOptions o;
  // This switch alone turns on ANSI for a local visit; no door file is written for these tests.
  o.args = {"/G"};
  return o;
}

TEST(AnsiScreen, TheSysopsTimeChangeLeavesThePanelWhereItWas) {
  GameDirectory game;
  SetUpPlayer(game);
  Visit v(game, LocalAnsi());
  ASSERT_TRUE(v.See("Command? ")) << v.Shown();
  const Terminal before(v.Raw());
  const std::size_t from = v.Raw().size();
  v.Press(kF8);
  ASSERT_TRUE(v.Answer("SysOp, how many minutes till user is forced off [", "5")) << v.Shown();
  ASSERT_TRUE(v.See("Command? ")) << v.Shown();
  EXPECT_TRUE(ShownWhileWaiting(v.Raw(), from, "> IMPORTANT MESSAGE <", kPrompts)) << v.Shown();
  EXPECT_TRUE(ShownWhileWaiting(v.Raw(), from, "in 5 minutes!  Please complete", kPrompts)) << v.Shown();
  // Another command is played after the time change, so a shift in the rows that shows only with
  // later output is caught as well.
  v.Type("D");
  ASSERT_TRUE(v.See("Command? ")) << v.Shown();
  const Terminal after(v.Raw());
  for (int row = 1; row <= 19; ++row) {
    if (row == 3) continue;  // turns and time left
    EXPECT_EQ(after.Row(row), before.Row(row)) << "row " << row << "\n" << after.Text();
  }
  EXPECT_EQ(after.CursorRow(), 21) << after.Text();
  EXPECT_TRUE(QuitHere(v)) << v.Shown();
}

TEST(AnsiScreen, ChatRefusedLocallyStandsOnItsOwnLineAndThePromptComesAgain) {
  for (bool ansi : {false, true}) {
    GameDirectory game;
    SetUpPlayer(game);
    if (!ansi) game.ChangePlayer(kMe, [](PlayerRecord& p) { p.Ansi = 0; });
    Visit v(game, ansi ? LocalAnsi() : VisitOptions{});
    // The plain prompt is recognised by its ending only, the ANSI one by its whole text.
    const std::string prompt = ansi ? "Command? " : "?)? ";
    ASSERT_TRUE(v.See(prompt)) << v.Shown();
    v.Press(kF10);
    ASSERT_TRUE(v.See("Cannot Chat in Local mode")) << v.Shown();
    ASSERT_TRUE(v.See(prompt)) << ansi << "\n" << v.Shown();
    const Terminal screen(v.Raw());
    // A line break on both sides means that neither the prompt nor typed text shares the line.
    EXPECT_NE(screen.Text().find("\nCannot Chat in Local mode\n"), std::string::npos) << screen.Text();
    if (ansi) {
      EXPECT_EQ(TrimRight(screen.Row(21)), "Command?") << screen.Text();
    }
    v.Type("D");
    ASSERT_TRUE(v.See("[Display]")) << v.Shown();
    ASSERT_TRUE(v.See(prompt)) << v.Shown();
    EXPECT_TRUE(QuitHere(v)) << v.Shown();
  }
}

TEST(AnsiScreen, TheInstructionsKeepTheWholeStatusLine) {
  GameDirectory game;
  SetUpPlayer(game);
  Visit v(game, LocalAnsi());
  ASSERT_TRUE(v.See("Command? ")) << v.Shown();
  v.Type("Z");
  ASSERT_TRUE(v.Answer("Do you want instructions (Y/[N])? ", "Y")) << v.Shown();
  const std::size_t from = v.Raw().size();
  ASSERT_TRUE(v.See("Command? ")) << v.Shown();
  const std::string paging = "[ENTER] to continue, [E] to end ";
  const auto page = v.Raw().find(paging, from);
  ASSERT_NE(page, std::string::npos);
  // The output has already run on to the main prompt, so it is cut just behind the first paging
  // prompt. The terminal then shows the screen as it stood while the instructions were waiting.
  const std::string status = TrimRight(Terminal(v.Raw().substr(0, page + paging.size())).Row(25));
  EXPECT_TRUE(status.starts_with("Local ")) << status;
  EXPECT_NE(status.find("John Smith"), std::string::npos) << status;
  EXPECT_NE(status.find(kProgramVersion), std::string::npos) << status;
  EXPECT_TRUE(QuitHere(v)) << v.Shown();
}

// These tests call the game's functions directly and read what they wrote to the line, instead of
// playing a whole visit. The base set-up runs first so that it can't undo the ANSI settings, and
// the screen codes are set last to match them.
class AnsiPanelTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    session_.terminal.ansi = true;
    session_.terminal.graphics = true;
    SetScreenCodes(session_.terminal, true);
  }
};

// A shorter value after a longer one leaves nothing of the longer behind.
TEST_F(AnsiPanelTest, EachFieldIsWrittenWhole) {
  const int full = PortSector(false);
  Data().UpdatePlanet(1, [](PlanetRecord& p) { p.Name = "A Planet Of A Very Long Name Indeed"; });
  SetSector(full, [](SectorRecord& s) {
    s.Planet = 1;
    s.Fighters = 4000;
    s.FighterOwner = kCabal;
  });
  SetSector(home_, [](SectorRecord& s) {
    s.Port = 0;
    s.Planet = 0;
    s.Fighters = 23;
    s.FighterOwner = kCabal;
  });
  // Both displays go to the same output, the fuller sector first, so the terminal holds the second
  // drawn over the first. In the other order leftovers could not show.
  ShowSectorDisplay(*game_, full);
  ShowSectorDisplay(*game_, home_);
  const Terminal screen(line_->output);
  EXPECT_EQ(screen.At(8, 50, 30), PadText("None", 30)) << screen.Row(8);
  EXPECT_EQ(screen.At(9, 52, 28), std::string(28, ' ')) << screen.Row(9);
  EXPECT_EQ(screen.At(18, 43, 36), PadText(" 23 (belong to The Cabal)", 36)) << screen.Row(18);
}

TEST_F(AnsiPanelTest, AShipLostInARetreatIsReportedOnCleanLines) {
  SetSector(home_, [](SectorRecord& s) {
    s.Fighters = 10;
    s.FighterOwner = kCabal;
  });
  // The retreat goes back where the ship came from, without a draw.
  int cameFrom = 0;
  // Takes the first of the six warp slots that is in use; 0 marks an empty one.
  for (int slot = 0; slot < 6 && cameFrom == 0; ++slot) cameFrom = Warp(home_, slot);
  SetMe([&](PlayerRecord& p) {
    p.Fighters = 0;
    p.LastSector = static_cast<std::int16_t>(cameFrom);
  });
  // A seed under which the coin toss of a retreat without fighters is lost;
  // the retreat draws after reseeding from the clock, which stands still.
  std::uint64_t seed = 1;
  for (;; ++seed) {
    // Repeats the command's own steps, seed and then clock, with the same odds of no fighters
    // against 10, so that the draw found here is the draw the retreat will make.
    SeedRandom(seed);
    ReseedFromClock();
    if (ResolveRetreat(0, 10, true).destroyed) break;
  }
  // The search has used up draws, so the seed found is set again before the command runs.
  SeedRandom(seed);
  Answers({"R"});
  EXPECT_FALSE(Run(AttackPrompt));
  const Terminal screen(line_->output);
  const std::string text = screen.Text();
  EXPECT_NE(text.find("\nYou didn't escape!\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nYour ship has been destroyed\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nYou will start over with a new ship.\n"), std::string::npos) << text;
}

// The scanner's mark is gone when the player's own sector is shown again,
// whether or not the scanned sector held fighters.
TEST_F(AnsiPanelTest, TheSensorsMarkGoesWithTheScannedSector) {
  int next = 0;
  for (int slot = 0; slot < 6 && next == 0; ++slot) next = Warp(home_, slot);
  for (const int fighters : {0, 12}) {
    SetSector(next, [&](SectorRecord& s) {
      s.Fighters = static_cast<std::int16_t>(fighters);
      s.FighterOwner = fighters > 0 ? kCabal : 0;
    });
    // Each pass starts from an empty screen; otherwise the mark from the first pass could satisfy
    // the second.
    line_->output.clear();
    game_->sensorMode = true;
    ShowSectorDisplay(*game_, next);
    game_->sensorMode = false;
    // The mark must first be seen, or its absence after the next display would prove nothing.
    EXPECT_NE(Terminal(line_->output).At(6, 52, 21).find("[Sensors "), std::string::npos) << fighters;
    ShowSectorDisplay(*game_, home_);
    const Terminal screen(line_->output);
    EXPECT_EQ(screen.At(6, 52, 21), std::string(21, ' ')) << fighters << "\n" << screen.Text();
  }
}

// The menu that follows a deposit made at the second try no longer says
// that the first was refused.
TEST_F(AnsiPanelTest, ABankRefusalIsGoneOnceTheDepositIsMade) {
  SetMe([](PlayerRecord& p) {
    p.Credits = 1000;
    p.BankCredits = 0;
  });
  std::string atMenu;
  waiter_->beforeAnswer = [&](const std::string& next) {
    // Answer 1 leaves the menu, so the output is copied just before it is given, while the menu
    // after the deposit is still on the screen.
    if (next == "1") atMenu = line_->output;
  };
  // Choose deposit, try 5000 with only 1000 on board and be refused, deposit 400, then leave.
  Answers({"2", "5000", "400", "1"});
  ASSERT_TRUE(Run(BankCommand));
  const Terminal screen(atMenu);
  EXPECT_EQ(Me().BankCredits, 400);
  EXPECT_TRUE(screen.Shows("Banking Credits:   400")) << screen.Text();
  EXPECT_FALSE(screen.Shows("You don't have that many!")) << screen.Text();
  EXPECT_EQ(TrimRight(screen.Row(21)), "Auto-Transactor Command (1,2,3)?") << screen.Text();
}

}  // namespace
}  // namespace starlane::testing
