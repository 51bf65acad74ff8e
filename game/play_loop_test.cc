// The play loop of the real SL2: the sector display in plain and ANSI form,
// the help, the ANSI toggle, quitting, and the hand-overs to SLMAINT and
// SLEDIT.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "gamedb/teams.h"
#include "gamedb/text.h"
#include "testing/play_testing.h"

namespace starlane::testing {
namespace {

namespace fs = std::filesystem;

// Record 2 counts as a player to the play loop: HostileFighters looks up a team only for owners
// above 1 and treats the Cabal and the pirates separately.
constexpr int kPlayer = 2;
// The expected texts spell this number out ("Sector: 500", " 500" in the panel), so a change here
// has to be made there too.
constexpr int kHere = 500;  // the sector the tests set up

// Quits at the prompt on the screen.
bool QuitHere(Visit& v) {
  // Typed without waiting, so the prompt must already have been met by an earlier See; calling
  // Quit at that point would wait for another prompt.
  v.Type("Q");
  // The empty answer takes the default, Y. The chain stops at the first step that fails, and a run
  // that yields no exit status compares unequal to 0, so it counts as a failure too.
  return v.Answer("Are you sure ([Y]/N)? ", "") && v.See("Returning to ") && v.Exit() == 0;
}

// Quits at the next prompt that ends in "Command? " or "Command (...)? ".
bool Quit(Visit& v) { return v.See("Command") && QuitHere(v); }

// The port of class `wanted` with the longest name.
int PortOfClass(const GameDirectory& game, int wanted) {
  const GameData data = game.Data();
  // Ports are numbered from 1, which leaves 0 free to mean that no port of the class was found;
  // SetUpSector asserts on it.
  int found = 0;
  std::size_t longest = 0;
  for (int p = 1; p <= data.Map().PortCount(); ++p) {
    const PortRecord port = data.GetPort(p);
    // With <= the first of several equally long names wins, so repeated calls on an unchanged
    // galaxy give the same port. The tests rely on that when they look the port up again after
    // SetUpSector.
    if (port.Class != wanted || port.TrimmedName().size() <= longest) continue;
    found = p;
    longest = port.TrimmedName().size();
  }
  return found;
}

// The player in sector kHere with team 2 ("Star Hawks"), a visible teammate
// on line, a cloaked ship, and a ship elsewhere.
void SetUpSector(const GameDirectory& game, int portClass, int fighters, int owner) {
  game.AddPlayer(kPlayer, "John Smith", game.Today());
  game.AddPlayer(3, "Bob Visible", game.Today());
  game.AddPlayer(4, "Carl Cloaked", game.Today());
  game.AddPlayer(5, "Dora Elsewhere", game.Today());
  // The order matters: Wild Geese is created first so that Star Hawks becomes team 2, the number
  // written into the records below and expected on the screen as "[ 2]".
  CreateTeam(game.Files(), "Wild Geese", "pw", 5);
  CreateTeam(game.Files(), "Star Hawks", "pw", 3);
  // Player and teammate must share team 2. HostileFighters compares the owner's team with the
  // player's, so fighters of player 3 let the player through to the main prompt instead of the
  // attack prompt.
  for (int p : {kPlayer, 3, 4}) {
    game.ChangePlayer(p, [](PlayerRecord& r) {
      r.Sector = kHere;
      r.Team = 2;
    });
  }
  game.ChangePlayer(3, [](PlayerRecord& r) {
    r.Fighters = 77;
    // -1 is the mark the game itself keeps in the record while a player is on, as
    // OnLineMarkWhilePlaying checks.
    r.OnLine = -1;
  });
  game.ChangePlayer(4, [](PlayerRecord& r) { r.Cloaked = -1; });
  // One sector further on, this ship shows that the list goes by sector; it must not turn up in
  // the display of kHere.
  game.ChangePlayer(5, [](PlayerRecord& r) { r.Sector = kHere + 1; });
  const int port = PortOfClass(game, portClass);
  // The ASSERT macros need a function returning void, so this helper reports a missing port here
  // and not through a result. A failure leaves the helper before the sector is changed.
  ASSERT_NE(port, 0);
  game.Data().UpdatePlanet(1, [](PlanetRecord& p) { p.Name = "Terra Nova"; });
  game.ChangeSector(kHere, [&](SectorRecord& s) {
    s.Port = static_cast<std::int16_t>(port);
    s.Planet = 1;
    s.Fighters = static_cast<std::int16_t>(fighters);
    s.FighterOwner = static_cast<std::int16_t>(owner);
  });
}

// Builds the expected warp list from the galaxy's own data, because the layout differs between
// galaxies. Unused slots hold 0 and are skipped without a separator: slots 12, 0 and 7 give two
// numbers with one separator between them.
std::string WarpsText(const GameDirectory& game, const std::string& separator) {
  const SectorRecord s = game.Data().GetSector(kHere);
  std::string text;
  for (int d = 1; d <= 6; ++d) {
    if (s.Warp(d) <= 0) continue;
    if (!text.empty()) text += separator;
    text += NumberText(s.Warp(d));
  }
  return text;
}

TEST(SectorDisplay, Plain) {
  struct Case {
    int portClass;
    int fighters;
    int owner;
    const char* fighterText;
    bool hostile;  // the attack prompt follows the display
  } cases[] = {
      {0, 150, kPlayer, "Fighters in sector: 150 (belong to You)\n", false},
      {0, 150, 3, "Fighters in sector: 150 (belong to Bob Visible  Team [ 2] [Star Hawks])\n", false},
      {3, 40, kCabal, "Fighters in sector: 40 (belong to The Cabal)\n", true},
      {3, 40, kPirates, "Fighters in sector: 40 (belong to Pirates!)\n", true},
      {3, 0, 0, "Fighters in sector: None                              \n", false},
  };
  for (const Case& c : cases) {
    GameDirectory game;
    SetUpSector(game, c.portClass, c.fighters, c.owner);
    const PortRecord port = game.Data().GetPort(PortOfClass(game, c.portClass));
    const std::string portText =
        "Ports: " + port.TrimmedName() + (c.portClass > 0 ? ", class" + NumberText(c.portClass) + "    " : "") + "\n";
    Visit v(game);
    ASSERT_TRUE(v.See("Sector: 500\n")) << c.owner << v.Shown();
    ASSERT_TRUE(Quit(v)) << v.Shown();
    const std::string shown = v.Shown();
    EXPECT_EQ(MissingInOrder(shown, {"Sector: 500\n", portText, "Planet: Terra Nova\n", "Other Ships: \n",
                                     " * Bob Visible  Team [ 2] with 77 fighters\n", c.fighterText,
                                     "Warps lead to:" + WarpsText(game, ",") + "\n"}),
              "")
        << c.owner << "\n"
        << shown;
    EXPECT_EQ(shown.find("Carl Cloaked"), std::string::npos) << "cloaked ships are not seen";
    EXPECT_EQ(shown.find("Dora Elsewhere"), std::string::npos);
    EXPECT_EQ(shown.find("John Smith with"), std::string::npos) << "the player's own ship is not listed";
    EXPECT_EQ(shown.find("You have to destroy the fighters") != std::string::npos, c.hostile) << c.owner;
  }
}

TEST(SectorDisplay, PlainEmptySector) {
  GameDirectory game;
  game.AddPlayer(kPlayer, "John Smith", game.Today());
  // The new player starts in sector 1. Its port is removed so that the display has to fall back to
  // "None".
  game.ChangeSector(1, [](SectorRecord& s) { s.Port = 0; });
  Visit v(game);
  // One unbroken string, so it also proves that no planet line comes between the ports and the
  // ships.
  ASSERT_TRUE(v.See("Sector: 1\nPorts: None" + std::string(20, ' ') + "\nOther Ships: None\n")) << v.Shown();
  ASSERT_TRUE(Quit(v)) << v.Shown();
}

// With ANSI on, every value of the sector display lands in its place in the
// command panel, after the panel's label and inside its frame.
TEST(SectorDisplay, AnsiWritesIntoThePanel) {
  GameDirectory game;
  SetUpSector(game, 3, 150, 3);
  game.ChangePlayer(3, [](PlayerRecord& r) { r.Name = "Bartholomew Visible-Longname"; });
  game.ChangePlayer(kPlayer, [](PlayerRecord& r) { r.Ansi = 1; });
  game.WriteDoor32("John Smith", false, true);
  Visit v(game, Caller());
  ASSERT_TRUE(v.See("Command? ")) << v.Shown();
  const Terminal screen(v.Raw());
  const PortRecord port = game.Data().GetPort(PortOfClass(game, 3));

  struct Field {
    int row;
    int column;
    std::string value;
    const char* label;  // the panel's text before the value on that row
  } fields[] = {
      {7, 61, " 500", "You are in sector"},
      {8, 50, (port.TrimmedName() + ", class 3    ").substr(0, 30), "Port:"},
      {9, 52, "Terra Nova", "Planet:"},
      {11, 44, WarpsText(game, " "), ""},
      {13, 43, " * Bartholomew Visible-Longname  Tea", ""},
      {18, 43, " 150 (belong to Bartholomew Visible-", ""},
      {3, 55, " 30", "Turns left:"},
      {3, 72, " ", "Time left:"},
      {3, 75, ":", ""},
  };
  for (const Field& f : fields) {
    EXPECT_EQ(screen.At(f.row, f.column, static_cast<int>(f.value.size())), f.value)
        << "row " << f.row << " column " << f.column << "\n"
        << screen.Row(f.row);
    const std::string before = screen.At(f.row, 1, f.column - 1);
    EXPECT_NE(before.find(f.label), std::string::npos) << "row " << f.row << ": " << screen.Row(f.row);
    EXPECT_EQ(screen.At(f.row, 80, 1), "\xBA") << "the frame of row " << f.row << " stays: " << screen.Row(f.row);
  }
  EXPECT_EQ(screen.At(14, 43, 36), std::string(36, ' ')) << "the cloaked ship is not listed";
  ASSERT_TRUE(QuitHere(v)) << v.Shown();
}

TEST(SectorDisplay, AnsiEmptyShipsAndFighters) {
  GameDirectory game;
  game.AddPlayer(kPlayer, "John Smith", game.Today());
  game.ChangePlayer(kPlayer, [](PlayerRecord& r) { r.Ansi = 1; });
  game.WriteDoor32("John Smith", false, true);
  Visit v(game, Caller());
  ASSERT_TRUE(v.See("Command? ")) << v.Shown();
  const Terminal screen(v.Raw());
  // The blanks are part of the check: "None" and 30 spaces fill the 34 columns from 44 on, so
  // nothing else may stand in the field.
  EXPECT_EQ(screen.At(13, 44, 34), "None" + std::string(30, ' ')) << screen.Row(13);
  EXPECT_EQ(screen.At(18, 43, 36), " None" + std::string(31, ' ')) << screen.Row(18);
  EXPECT_EQ(screen.At(7, 61, 3), " 1 ") << screen.Row(7);
  ASSERT_TRUE(QuitHere(v)) << v.Shown();
}

// The remote caller's prompt, help and the ANSI toggle, for a caller with and
// without ANSI and for the sysop.
TEST(PlayLoop, PromptAndHelpFollowTheCaller) {
  struct Case {
    bool sysop;
    bool ansi;
    const char* prompt;
  } cases[] = {
      {false, false, "Main Command (A,B,C,D,F,G,I,K,L,M,P,Q,R,S,T,Z,?)? "},
      {false, true, "Main Command (A,B,C,D,F,G,I,K,L,M,P,Q,R,S,T,Z,1,?)? "},
      {true, true, "Main Command (A,B,C,D,E,F,G,I,K,L,M,P,Q,R,S,T,Z,1,?)? "},
  };
  for (const Case& c : cases) {
    GameDirectory game;
    game.AddPlayer(kPlayer, "John Smith", game.Today());
    // The ANSI flag here only says what the caller can show. The player's record still has ANSI
    // off, so the long plain prompt appears in each case, and the flag just adds ",1".
    game.WriteDoor32("John Smith", c.sysop, c.ansi);
    Visit v(game, Caller());
    // Three ways into the help: ReadCommand turns an empty answer into '?', while "?" (63, or 31
    // with bit 5 cleared) and "x" (which becomes 'X') match no case in Dispatch and reach its
    // default.
    for (const char* answer : {"", "?", "x"}) {
      ASSERT_TRUE(v.Answer(c.prompt, answer)) << v.Shown();
      ASSERT_TRUE(v.See("[Help!]\n\nA - [A]ttack a player's ship        B - [B]ank deposit\n")) << v.Shown();
      ASSERT_TRUE(v.See("T - [T]eam menu                     Z - Instructions\n"));
    }
    ASSERT_TRUE(Quit(v)) << v.Shown();
    EXPECT_EQ(v.Shown().find("1 - Ansi Graphics Toggle") != std::string::npos, c.ansi);
    EXPECT_EQ(v.Shown().find("E - Starlane [E]ditor") != std::string::npos, c.sysop);
  }
}

TEST(PlayLoop, AnsiToggleIsKeptInTheRecord) {
  GameDirectory game;
  game.AddPlayer(kPlayer, "John Smith", game.Today());
  game.WriteDoor32("John Smith", false, true);
  {
    Visit v(game, Caller());
    ASSERT_TRUE(v.Answer("Main Command (A,B,C,D,F,G,I,K,L,M,P,Q,R,S,T,Z,1,?)? ", "1")) << v.Shown();
    ASSERT_TRUE(v.Answer("Does your terminal play ANSI music (Y/[N])? ", "")) << v.Shown();
    ASSERT_TRUE(v.See("You are in sector")) << v.Shown();  // the command panel
    ASSERT_TRUE(v.Answer("Command? ", "?")) << v.Shown();
    ASSERT_TRUE(v.See(" Help! ")) << v.Shown();  // the help window
    ASSERT_TRUE(v.See(game.LastLineOf("SL2MHELP.DAT")));
    ASSERT_TRUE(v.Answer("Command? ", "2")) << v.Shown();
    ASSERT_TRUE(v.See("You are in sector")) << "the redraw";
    ASSERT_TRUE(v.Answer("Command? ", "D")) << v.Shown();
    ASSERT_TRUE(v.See("[Display]")) << v.Shown();
    ASSERT_TRUE(Quit(v)) << v.Shown();
    EXPECT_EQ(game.Player(kPlayer).Ansi, 1);
    EXPECT_NE(v.Shown().find(game.LastLineOf("SLCLOSEC.DAT")), std::string::npos) << "the ANSI closing screen";
  }
  {
    Visit v(game, Caller());
    ASSERT_TRUE(v.Answer("Command? ", "1")) << v.Shown();
    ASSERT_TRUE(v.See("Main Command (A,B,C,D,F,G,I,K,L,M,P,Q,R,S,T,Z,1,?)? ")) << v.Shown();
    ASSERT_TRUE(QuitHere(v)) << v.Shown();
    EXPECT_EQ(game.Player(kPlayer).Ansi, 0);
  }
  // Without ANSI on the caller's side the toggle never turns ANSI on.
  game.WriteDoor32("John Smith", false, false);
  Visit v(game, Caller());
  ASSERT_TRUE(v.Answer(kMainPrompt, "1")) << v.Shown();
  ASSERT_TRUE(v.See(kMainPrompt)) << v.Shown();
  EXPECT_EQ(v.Shown().find("You are in sector"), std::string::npos);
  ASSERT_TRUE(QuitHere(v)) << v.Shown();
  EXPECT_EQ(game.Player(kPlayer).Ansi, 0);
}

// A tune goes to an ANSI caller as the ANSI music sequence only when the
// player said, turning ANSI on, that the terminal plays it (the choice is
// kept for later visits); by default, and after "no", never: most terminals
// print its notes. The computer starts with a tune (or breaks down with one).
TEST(PlayLoop, AnsiMusicOnlyForATerminalThatPlaysIt) {
  const struct {
    const char* name;
    bool alreadyAnsi;    // ANSI on from an earlier visit, never asked
    const char* answer;  // to the music question after "1"
    bool music;
  } cases[] = {
      {"never asked", true, "", false},
      {"no", false, "n", false},
      {"yes", false, "y", true},
  };
  const std::string kMusic = "\x1b[MB";  // every tune begins so
  for (const auto& c : cases) {
    GameDirectory game;
    game.AddPlayer(kPlayer, "John Smith", game.Today());
    game.ChangePlayer(kPlayer, [&](PlayerRecord& p) { p.Ansi = c.alreadyAnsi ? 1 : 0; });
    game.WriteDoor32("John Smith", false, true);
    for (int visit = 1; visit <= (c.music ? 2 : 1); ++visit) {
      Visit v(game, Caller());
      if (visit == 1 && !c.alreadyAnsi) {
        ASSERT_TRUE(v.Answer("Main Command (A,B,C,D,F,G,I,K,L,M,P,Q,R,S,T,Z,1,?)? ", "1")) << c.name;
        ASSERT_TRUE(v.Answer("Does your terminal play ANSI music (Y/[N])? ", c.answer)) << c.name;
      }
      ASSERT_TRUE(v.Answer("Command? ", "C")) << c.name << "\n" << v.Shown();
      ASSERT_TRUE(v.SeeOneOf({"[Computer activated]", "** Computer Malfunction **"})) << c.name << "\n" << v.Shown();
      v.HangUp();
      v.Exit();
      EXPECT_EQ(v.Raw().find(kMusic) != std::string::npos, c.music) << c.name << " visit " << visit;
      EXPECT_EQ(game.Player(kPlayer).Music, c.music ? 1 : 0) << c.name;
    }
  }
}

// A player record whose Ansi field holds neither 0 nor 1 (-1, a truth value
// of older files): the screens stay plain, yet the tunes keep their ANSI
// form for a terminal that plays them.
TEST(PlayLoop, AStoredAnsiOtherThanOneKeepsTheScreensPlainAndTheTunesAnsi) {
  const std::string kMusic = "\x1b[MB";  // every tune begins so
  const struct {
    int ansi;
    bool music;
  } cases[] = {{-1, true}, {0, false}};
  for (const auto& c : cases) {
    GameDirectory game;
    game.AddPlayer(kPlayer, "John Smith", game.Today());
    game.ChangePlayer(kPlayer, [&](PlayerRecord& p) {
      p.Ansi = static_cast<std::int16_t>(c.ansi);
      p.Music = 1;
    });
    game.WriteDoor32("John Smith", false, false);
    Visit v(game, Caller());
    ASSERT_TRUE(v.Answer(kMainPrompt, "C")) << c.ansi << "\n" << v.Shown();
    ASSERT_TRUE(v.SeeOneOf({"[Computer activated]", "** Computer Malfunction **"})) << c.ansi << "\n" << v.Shown();
    v.HangUp();
    v.Exit();
    EXPECT_EQ(v.Raw().find(kMusic) != std::string::npos, c.music) << c.ansi;
    EXPECT_EQ(game.Player(kPlayer).Ansi, c.ansi);
  }
}

// A telnet caller whose client ends lines with CR LF, and one whose arrow
// and function keys arrive at the prompts: each line is one answer, and no
// key sequence becomes a command or text.
TEST(PlayLoop, LineEndsAndKeySequencesOfACaller) {
  GameDirectory game;
  game.AddPlayer(kPlayer, "John Smith", game.Today());
  game.WriteDoor32("John Smith", false, false);
  Visit v(game, Caller());
  ASSERT_TRUE(v.See(kMainPrompt)) << v.Shown();
  v.Press("\x1b[A\x1bOPD\x1b[B\r\n");
  ASSERT_TRUE(v.See("[Display]")) << v.Shown();
  ASSERT_TRUE(v.See(kMainPrompt)) << v.Shown();
  v.Press("\x1b[15~q\n");
  ASSERT_TRUE(v.See("Are you sure ([Y]/N)? ")) << v.Shown();
  v.Press("\x1b[Dn\r\n");
  ASSERT_TRUE(v.See(kMainPrompt)) << "\"n\" keeps the player in the game\n" << v.Shown();
  v.Press(std::string("Q\r\0", 3));
  ASSERT_TRUE(v.See("Are you sure ([Y]/N)? ")) << v.Shown();
  v.Press("\r\n");
  ASSERT_TRUE(v.See("Returning to ")) << v.Shown();
  EXPECT_EQ(v.Exit(), 0);
  const std::string shown = v.Shown();
  EXPECT_EQ(shown.find("[Help!]"), std::string::npos) << "no empty answer, no unknown command\n" << shown;
  EXPECT_EQ(shown.find("[A"), std::string::npos) << shown;
}

// ./play.sh on the player's terminal, with the programs of this build: the
// name typed at its "Press Enter" pause is the game's first answer, and the
// next line typed ahead its second. Nothing the player types is lost.
TEST(PlayScript, NothingTypedAtThePauseIsLost) {
  const std::string root = fs::path(STARLANE_DATA_DIR).parent_path().string();
  const std::string gameDir = harness::MakeTestDirectory("play-script");
  // On the machine's own clock, as a player runs it: the script and every
  // program it starts share no faked time.
  harness::SpawnOptions o;
  o.program = "/bin/bash";
  o.args = {root + "/play.sh"};
  o.directory = gameDir;
  o.env = {{"LC_ALL", "C"}, {"LANG", "C"}};
  o.env.emplace_back("STARLANE_PROGRAMS", STARLANE_BIN_DIR);
  o.env.emplace_back("STARLANE_GAME_DIR", gameDir + "/game");
  o.env.emplace_back("STARLANE_EDITOR_PASSWORD", "");
  {
    harness::Program play(o);
    auto& screen = play.Line();
    ASSERT_TRUE(screen.WaitFor("Press Enter to start the game... ")) << harness::StripAnsi(screen.Output());
    screen.Send("John\rSmith\r");
    ASSERT_TRUE(screen.WaitFor("Please input FIRST name? ")) << harness::StripAnsi(screen.Output());
    ASSERT_TRUE(screen.WaitFor("John")) << harness::StripAnsi(screen.Output());
    ASSERT_TRUE(screen.WaitFor("Please input LAST name? ")) << harness::StripAnsi(screen.Output());
    ASSERT_TRUE(screen.WaitFor("Smith")) << harness::StripAnsi(screen.Output());
    ASSERT_TRUE(screen.WaitFor("John Smith")) << harness::StripAnsi(screen.Output());
    screen.Close();  // the player hangs up
    EXPECT_TRUE(play.WaitExit().has_value());
  }
  std::error_code ignored;
  fs::remove_all(gameDir, ignored);
}

TEST(PlayLoop, QuitAsksFirst) {
  struct Case {
    const char* command;
    const char* answer;
    bool quits;
  } cases[] = {
      {"q", "", true},   {"Q", "y", true},   {"Q", "yes", true}, {"Q", "x", true},     {"q", "N", false},
      {"Q", "n", false}, {"Q", "no", false}, {"Q", "No", false}, {"Q", "nope", false},
  };
  for (const Case& c : cases) {
    GameDirectory game;
    game.AddPlayer(kPlayer, "John Smith", game.Today());
    Visit v(game);
    ASSERT_TRUE(v.Answer(kMainPrompt, c.command)) << v.Shown();
    ASSERT_TRUE(v.See("[Quit]")) << v.Shown();
    ASSERT_TRUE(v.Answer("Are you sure ([Y]/N)? ", c.answer)) << v.Shown();
    if (c.quits) {
      EXPECT_TRUE(v.See("Returning to DOS...")) << c.command << c.answer << v.Shown();
      EXPECT_EQ(v.Exit(), 0);
    } else {
      ASSERT_TRUE(v.See(kMainPrompt)) << c.command << c.answer << v.Shown();
      ASSERT_TRUE(QuitHere(v)) << v.Shown();
    }
    EXPECT_EQ(game.Player(kPlayer).OnLine, 0);
  }
}

// The player is marked on line while playing; every way out clears it.
TEST(PlayLoop, OnLineMarkWhilePlaying) {
  GameDirectory game;
  game.AddPlayer(kPlayer, "John Smith", game.Today());
  game.WriteDoor32("John Smith", false, false);
  Visit v(game, Caller());
  ASSERT_TRUE(v.See(kMainPrompt)) << v.Shown();
  // Read from the record while SL2 is still running, as another node would see it.
  EXPECT_EQ(game.Player(kPlayer).OnLine, -1);
  v.HangUp();
  // Only that the program ends is required here; its exit status after a lost carrier is left
  // open.
  EXPECT_TRUE(v.Exit().has_value());
  EXPECT_EQ(game.Player(kPlayer).OnLine, 0) << "the exit after a lost carrier clears the mark";
}

// A directory with a copy of SL2 and stand-ins for SLMAINT and SLEDIT that
// note how they were started, as SL2 finds them beside itself.
class ProgramDirectory {
 public:
  explicit ProgramDirectory(const std::vector<std::string>& standIns) : path_(fs::temp_directory_path() / "sl2bin") {
    // += extends the directory's name and does not add a path level. Process id and counter keep
    // directories apart between test programs running at once and within one, as in
    // "sl2bin4711-0".
    path_ += std::to_string(::getpid()) + "-" + std::to_string(counter_++);
    fs::create_directories(path_);
    fs::copy_file(std::string(STARLANE_BIN_DIR) + "/SL2", path_ / "SL2");
    for (const std::string& name : standIns) {
      const fs::path script = path_ / name;
      std::ofstream(script) << "#!/bin/sh\necho \"" << name << " $*\" > STARTED.TXT\n";
      // The new file is not executable by itself; without this SL2 could not start it.
      fs::permissions(script, fs::perms::owner_all);
    }
  }
  ~ProgramDirectory() {
    // The overload with an error code does not throw on a file system error, which matters in a
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string Sl2() const { return (path_ / "SL2").string(); }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

TEST(PlayLoop, MaintenanceHandOver) {
  struct Case {
    const char* name;
    int externalMaintenance;
    int daysSinceMaintenance;
    bool standIn;
    const char* expected;  // the text SL2 leaves with
  } cases[] = {
      {"due", 0, 1, true, "Running maintenance program..."},
      {"external", -1, 1, true, "Welcome John Smith!"},
      {"done today", 0, 0, true, "Welcome John Smith!"},
      {"missing program", 0, 1, false, "Running maintenance program..."},
  };
  for (const Case& c : cases) {
    GameDirectory game;
    game.ChangeConfig([&](GameConfig& config) { config.externalMaintenance = c.externalMaintenance; });
    game.ChangeGeneral([&](GeneralRecord& g) {
      // Yesterday's day number makes maintenance due, today's does not. The "external" case is due
      // as well and differs only in the configuration flag that keeps SL2 from running it.
      g.LastMaintenanceDay = static_cast<std::int16_t>(game.Today() - c.daysSinceMaintenance);
    });
    const ProgramDirectory bin(c.standIn ? std::vector<std::string>{"SLMAINT"} : std::vector<std::string>{});
    VisitOptions options;
    options.program = bin.Sl2();
    Visit v(game, options);
    ASSERT_TRUE(v.See(c.expected)) << c.name << "\n" << v.Shown();
    // The expected text also selects the path: either the hand-over starts, or the log-on goes on
    // as usual.
    const bool handedOver = std::string(c.expected) == "Running maintenance program...";
    if (!handedOver) {
      // No player was added in this test, so the log-on treats the caller as new and asks these
      // questions before the first command prompt.
      ASSERT_TRUE(v.Answer("Do you want instructions (Y/[N])? ", "")) << v.Shown();
      ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v.Shown();
      ASSERT_TRUE(Quit(v)) << v.Shown();
      EXPECT_FALSE(game.Exists("STARTED.TXT")) << c.name;
      continue;
    }
    const auto status = v.Exit();
    EXPECT_EQ(v.Shown().find("Welcome"), std::string::npos) << c.name << ": nothing of the log-on runs";
    if (c.standIn) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(game.ReadFile("STARTED.TXT"), "SLMAINT /L\n") << "the same command line";
    } else {
      // The announcement comes before the start is tried, so this case shows the same text and
      // then fails, with an error status and an entry in ERRORS.DOR.
      EXPECT_NE(status, 0);
      EXPECT_NE(game.ReadFile("ERRORS.DOR").find("Untrapped SL2(SUB1) Error>  53 Line>  64008"), std::string::npos)
          << game.ReadFile("ERRORS.DOR");
    }
    EXPECT_FALSE(game.Player(kPlayer).InUse()) << "no player is looked up before the hand-over";
  }
}

// E hands the sysop over to SLEDIT; for anybody else it does nothing.
TEST(PlayLoop, EditorOnlyForTheSysop) {
  for (const bool sysop : {false, true}) {
    GameDirectory game;
    game.AddPlayer(kPlayer, "John Smith", game.Today());
    game.WriteDoor32("John Smith", sysop, false);
    const ProgramDirectory bin({"SLEDIT"});
    VisitOptions options = Caller();
    options.program = bin.Sl2();
    Visit v(game, options);
    // The shortened prompt fits both callers, since only the sysop's list contains E. Dispatch
    // passes E on for either of them, so the refusal has to come from EditorHandover.
    ASSERT_TRUE(v.Answer("Command (", "E")) << v.Shown();
    if (!sysop) {
      ASSERT_TRUE(v.See(kMainPrompt)) << v.Shown();
      ASSERT_TRUE(QuitHere(v)) << v.Shown();
      EXPECT_EQ(v.Shown().find("[SL Editor]"), std::string::npos);
      EXPECT_FALSE(game.Exists("STARTED.TXT"));
      continue;
    }
    ASSERT_TRUE(v.See("[SL Editor]")) << v.Shown();
    // Enter takes the default, N, and must lead back to the command prompt; the second round uses
    // a small "e" to show that case does not matter.
    ASSERT_TRUE(v.Answer("Do you wish to use the editor (Y/[N])? ", "")) << v.Shown();
    ASSERT_TRUE(v.Answer("Command (", "e")) << v.Shown();
    ASSERT_TRUE(v.Answer("Do you wish to use the editor (Y/[N])? ", "y")) << v.Shown();
    ASSERT_TRUE(v.See("Running Starlane ][ Editor...")) << v.Shown();
    EXPECT_EQ(v.Exit(), 0);
    EXPECT_EQ(game.ReadFile("STARTED.TXT"), "SLEDIT \n");
    EXPECT_EQ(game.Player(kPlayer).OnLine, 0) << "the ship is not left marked on line";
  }
}

}  // namespace
}  // namespace starlane::testing
