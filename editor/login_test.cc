// SLEDIT's way in and out on the real programs: the password, the
// newspaper review, the main menu's refusals and the hand-overs with SL2.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/editor_testing.h"
#include "gamedb/secrets.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane::testing {
namespace {

using harness::LineKind;

// The instructions are shown line by line on an 80-column screen: a longer
// line runs over into the next one.
TEST(EditorInstructions, EveryLineFitsTheScreen) {
  for (const char* file : {"SLEDITOR.DOC", "SLINSTR.DOC"}) {
    const auto lines = ReadTextLines(std::string(STARLANE_DATA_DIR) + "/" + file);
    // Stops here when the file cannot be read, since the loop below dereferences the result.
    ASSERT_TRUE(lines) << file;
    // The limit is 79, not 80, so the last column stays free; a line of exactly 80 characters
    // fails.
    for (const std::string& line : *lines) EXPECT_LE(line.size(), 79u) << file << ": " << line;
  }
}

TEST(EditorLogin, ThreeWrongPasswordsThenTheRightOne) {
  GameDirectory game;
  Visit v(game, Sledit());
  ASSERT_TRUE(v.See("Starlane DATA Editor"));
  // Each wrong answer misses by one detail: a capital, a leading blank, a missing last letter.
  // Together they show that the comparison is exact and nothing is trimmed or folded.
  for (const char* wrong : {"Editor secret", " editor secret", "editor secre"}) {
    ASSERT_TRUE(v.Answer("Password please: ", wrong));
  }
  // LogIn answers the password prompt once more, so this is the fourth and last try.
  ASSERT_TRUE(LogIn(v));
  // The password is echoed as stars, never as typed.
  EXPECT_EQ(v.Shown().find("secret"), std::string::npos);
  ExitToDos(v);
}

TEST(EditorLogin, FourWrongPasswordsAreLoggedAndLeadBackToTheGame) {
  GameDirectory game;
  Visit v(game, Sledit());
  // One wrong answer more than in the test above, which is what turns a retry into a refusal. The
  // numbered guesses share the word "guess", so one search of the log below covers all four.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(v.Answer("Password please: ", "guess" + std::to_string(i)));
  ASSERT_TRUE(v.See("John Smith ---> Illegal attempt at editor  <---"));
  ASSERT_TRUE(v.See("Returning to Starlane..."));
  // SL2 in SLEDIT's place, with the same command line (/L: it asks the names).
  ASSERT_TRUE(v.See("Please input FIRST name? "));
  const std::string news = game.ReadFile("SLMESG.DAT");
  EXPECT_NE(news.find(": John Smith ---> Illegal attempt at editor  <---"), std::string::npos) << news;
  // The log names the caller but must not hold what was typed, and a refused login must not leave
  // the line of a successful entry either.
  EXPECT_EQ(news.find("guess"), std::string::npos) << news;
  EXPECT_EQ(news.find("Editor entered"), std::string::npos) << news;
}

TEST(EditorLogin, ALocalDropFileSkipsThePasswordAndSlashLAsksIt) {
  GameDirectory game;
  // The 0 on the first line is the drop file's connection type for a local caller.
  game.WriteFile("DOOR32.SYS", "0\r\n0\r\n0\r\nTest Board\r\n1\r\nJohn Smith\r\nJohn Smith\r\n100\r\n60\r\n0\r\n1\r\n");
  VisitOptions options = Sledit();
  options.localDropFile = true;
  {
    // The inner block ends this visit before the second one starts in the same game directory.
    Visit v(game, options);
    ASSERT_TRUE(v.See("Since you're in LOCAL mode, you don't need to enter a password."));
    ASSERT_TRUE(v.See("Good guess John!"));
    ASSERT_TRUE(v.Answer("Delete this list (Y/[N])? ", ""));
    ASSERT_TRUE(AtMenu(v));
    ExitToDos(v);
  }
  // The drop file is still there, so it is /L alone that brings the password question back.
  Visit slashL(game, Sledit());
  ASSERT_TRUE(slashL.See("Password please: "));
}

TEST(EditorLogin, AClearPasswordOfAnOlderGameIsReplacedByItsHash) {
  GameDirectory game;
  // Puts the password into the record as readable text, blank-padded to 41 characters, so the
  // login must also match it despite the padding.
  game.ChangeGeneral([](GeneralRecord& g) { g.EditorPassword = PadText("Old Words", 41); });
  {
    Visit v(game, Sledit());
    ASSERT_TRUE(LogIn(v, "Old Words"));
    ExitToDos(v);
  }
  // Read after SLEDIT has ended, so it shows what the login left in the file.
  const std::string stored = game.Data().GetGeneral().EditorPassword;
  EXPECT_TRUE(IsHashedPassword(stored));
  EXPECT_TRUE(EditorPasswordMatches(stored, "Old Words"));
  // Matching the password is not enough: a field with the hash beside leftovers of the clear text
  // would pass the two checks above.
  EXPECT_EQ(stored.find("Old"), std::string::npos);
}

TEST(EditorLogin, ThePasswordChangedInTheGeneralEditorIsTheOneAskedNext) {
  GameDirectory game;
  {
    Visit v(game, Sledit());
    ASSERT_TRUE(LogIn(v));
    v.Type("G");
    ASSERT_TRUE(v.Answer("[ENTER] quits? ", "A"));
    // A wrong current password must end the command, which is why A is typed again before the
    // right one is given.
    ASSERT_TRUE(v.Answer("Please enter the current editor password: ", "not it"));
    ASSERT_TRUE(v.See("Invalid."));
    ASSERT_TRUE(v.Answer("[ENTER] quits? ", "A"));
    ASSERT_TRUE(v.Answer("Please enter the current editor password: ", kEditorPassword));
    // One character is just below the minimum of 2 and the 41 that follow are just above the
    // maximum of 40. Both get the same message, and the question comes back each time.
    ASSERT_TRUE(v.Answer("Password? ", "x"));
    ASSERT_TRUE(v.See("You are limited to 40 character."));
    ASSERT_TRUE(v.Answer("Password? ", std::string(41, 'y')));
    ASSERT_TRUE(v.See("You are limited to 40 character."));
    // 40 characters with blanks and a semicolon, all of them kept.
    ASSERT_TRUE(v.Answer("Password? ", "The new one; with blanks, forty chars!!!"));
    // ENTER leaves the general editor, not SLEDIT, so the main menu must follow.
    ASSERT_TRUE(v.Answer("[ENTER] quits? ", ""));
    ASSERT_TRUE(AtMenu(v));
    ExitToDos(v);
  }
  EXPECT_FALSE(EditorPasswordMatches(game.Data().GetGeneral().EditorPassword, kEditorPassword));
  Visit v(game, Sledit());
  // The old password is tried first. LogIn can only succeed if the prompt then appears again,
  // which proves the old one was refused.
  ASSERT_TRUE(v.Answer("Password please: ", kEditorPassword));
  ASSERT_TRUE(LogIn(v, "The new one; with blanks, forty chars!!!"));
  ExitToDos(v);
}

TEST(EditorNews, DeletingTheListLeavesOnlyTheEntryLine) {
  GameDirectory game;
  game.WriteFile("SLMESG.DAT", "first line\r\nsecond line\r\n");
  Visit v(game, Sledit());
  // The login is spelled out here because LogIn answers the delete question with ENTER, which
  // keeps the list.
  ASSERT_TRUE(v.Answer("Password please: ", kEditorPassword));
  ASSERT_TRUE(v.See("Here's a list of the messages to SL sysop:"));
  ASSERT_TRUE(v.See("first line"));
  ASSERT_TRUE(v.See("second line"));
  ASSERT_TRUE(v.Answer("Delete this list (Y/[N])? ", "y"));
  ASSERT_TRUE(AtMenu(v));
  ExitToDos(v);
  const std::string news = game.ReadFile("SLMESG.DAT");
  // Both seeded lines contain the word "line" and the entry line does not, so one search shows
  // that both are gone.
  EXPECT_EQ(news.find("line"), std::string::npos) << news;
  // The first line end must also be the last two characters of the file, which holds only when
  // there is exactly one line.
  EXPECT_EQ(news.find("\r\n"), news.size() - 2) << "one line: " << news;
  EXPECT_NE(news.find(": John Smith  *** Editor entered ***"), std::string::npos) << news;
}

TEST(EditorMenu, RefusesWhatTheStartDoesNotAllow) {
  GameDirectory game;
  Visit v(game, Sledit());
  ASSERT_TRUE(LogIn(v));
  // A bare ENTER gets the short hint, while an unknown letter gets the longer refusal below.
  v.Type("");
  ASSERT_TRUE(v.See("(? = Help)"));
  ASSERT_TRUE(AtMenu(v));
  v.Type("q");  // after a start with /L there is no monitor to quit to
  ASSERT_TRUE(v.See("Invalid command.  Enter ? for Help"));
  // Waiting for the menu after each refusal shows that the loop goes on, and keeps the next key
  // from being typed too early.
  ASSERT_TRUE(AtMenu(v));
  v.Type("?");
  ASSERT_TRUE(v.See("S - [S]ector editor        T - Return to Starlane ]["));
  ASSERT_TRUE(v.See("               X - e[X]it to DOS"));
  ASSERT_TRUE(AtMenu(v));
  v.Type("Z");
  // The default is no, so the instructions appear only after an explicit y.
  ASSERT_TRUE(v.Answer("Do you want SLEDIT instructions (Y/[N])? ", "y"));
  ASSERT_TRUE(v.See("The Starlane ][ Data Editor"));
  ASSERT_TRUE(AtMenu(v));
  ExitToDos(v);
}

TEST(EditorMenu, ARemoteSysopCannotExitToDosButQuitsToTheBoard) {
  GameDirectory game;
  game.WriteDoor32("John Smith", true, false);
  VisitOptions options = Sledit();
  // With a remote caller the two exits change places compared with the /L start: X is refused and
  // Q is accepted.
  options.local = false;
  Visit v(game, options);
  ASSERT_TRUE(LogIn(v));
  v.Type("X");
  ASSERT_TRUE(v.See("Invalid command.  Enter ? for Help"));
  ASSERT_TRUE(AtMenu(v));
  v.Type("Q");
  ASSERT_TRUE(v.See("[Return to Monitor]"));
  // The board's name comes from the drop file, so this also shows that SLEDIT read it.
  ASSERT_TRUE(v.See("Returning to Test Board..."));
  EXPECT_EQ(v.Exit(), 0);
}

TEST(EditorHandover, TheGamesEditorCommandAndTBack) {
  GameDirectory game;
  game.WriteDoor32("John Smith", true, false);
  // The record carries the caller's name from the drop file, so the game can greet a known player
  // both before and after the editor.
  game.AddPlayer(2, "John Smith", game.Today());
  VisitOptions options = Caller();
  options.args = {"3"};
  Visit v(game, options);
  ASSERT_TRUE(v.See("Main Command"));
  v.Type("E");
  ASSERT_TRUE(v.Answer("Do you wish to use the editor (Y/[N])? ", "Y"));
  ASSERT_TRUE(v.See("Running Starlane ][ Editor..."));
  ASSERT_TRUE(v.See("Starlane DATA Editor"));
  // Coming from the game does not replace the login: the editor password is asked here as well.
  ASSERT_TRUE(LogIn(v));
  v.Type("T");
  ASSERT_TRUE(v.See("[Starlane]"));
  ASSERT_TRUE(v.See("Returning to Starlane..."));
  ASSERT_TRUE(v.See("Starlane Version 2"));
  // The game starts afresh after T and must recognise the caller again without asking for the
  // name.
  ASSERT_TRUE(v.See("Welcome John Smith!"));
  ASSERT_TRUE(v.See("Main Command"));
  v.HangUp();
  // Only checks that the program ends after the line drops; the exit status is left open.
  EXPECT_TRUE(v.Exit().has_value());
}

// Under a BBS the sysop's E hands the caller's connection to SLEDIT with the
// game's command line, and T hands it back, whatever the drop file: a
// DOOR.SYS or DORINFO port "COM1" that "/F" (or the DORINFO FOSSIL line)
// makes standard I/O, or the socket a DOOR32.SYS names. No serial device
// may be opened in its place (there is none here).
TEST(EditorHandover, TheCallersLineUnderEveryDropFile) {
  struct Case {
    const char* name;
    int bbsType;
    std::vector<std::string> args;
    LineKind line;
    // -1 stands for no socket. Only the DOOR32.SYS row sets a handle, and the telnet check at the
    // end depends on that.
    int handle = -1;
  } cases[] = {
      {"DOOR.SYS COM1: with /F", 9, {"1", "/F"}, LineKind::kTerminal},
      {"DORINFO COM1 with /F", 3, {"1", "/F"}, LineKind::kPipes},
      {"DORINFO COM1, FOSSIL line -1", 3, {"1"}, LineKind::kTerminal},
      {"DOOR32.SYS socket handle", 8, {"1"}, LineKind::kSocket, 6},
  };
  for (const Case& c : cases) {
    // Each case gets its own directory, so an ERRORS.DOR found at the end belongs to that case.
    GameDirectory game;
    // The type decides which drop file the game looks for, and the three ifs below write the
    // matching one: 9 DOOR.SYS, 8 DOOR32.SYS, 3 DORINFO1.DEF.
    game.ChangeConfig([&](GameConfig& config) { config.bbsType = c.bbsType; });
    game.AddPlayer(2, "John Smith", game.Today());
    if (c.bbsType == 9) game.WriteDoorSys("COM1:", "John Smith", true);
    if (c.bbsType == 8) game.WriteDoor32("John Smith", true, false, "DOOR32.SYS", c.handle);
    if (c.bbsType == 3) {
      // A single argument means that /F is absent, so the file gets a 13th line of -1 to say the
      // same thing. With /F that line is left out, so each DORINFO row tests one way alone.
      const bool fossilLine = c.args.size() == 1;
      game.WriteFile("DORINFO1.DEF", std::string("Test Board\r\nJOHN\r\nSMITH\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n") +
                                         "JOHN\r\nSMITH\r\nTOWN\r\n0\r\n100\r\n60\r\n" + (fossilLine ? "-1\r\n" : ""));
    }
    VisitOptions options = Caller();
    options.args = c.args;
    options.line = c.line;
    // The descriptor the program is given must be the number written in DOOR32.SYS, here 6, or the
    // game would look for the caller on the wrong one.
    options.lineDescriptor = c.handle;
    // COM1 points to a path that does not exist, so an attempt to open it would fail and show up
    // in the two checks near the end.
    options.env = {{"STARLANE_COM1", game.Path() + "/no-such-port"}};
    Visit v(game, options);
    ASSERT_TRUE(v.See("Main Command")) << c.name << "\n" << v.Shown();
    v.Type("E");
    ASSERT_TRUE(v.Answer("Do you wish to use the editor (Y/[N])? ", "Y")) << c.name;
    ASSERT_TRUE(v.See("Running Starlane ][ Editor...")) << c.name;
    ASSERT_TRUE(LogIn(v)) << c.name << "\n" << v.Shown();
    v.Type("T");
    ASSERT_TRUE(v.See("Returning to Starlane...")) << c.name;
    // After two hand-overs the output still reaches the same caller, so the connection survived
    // both program starts.
    ASSERT_TRUE(v.See("Welcome John Smith!")) << c.name << "\n" << v.Shown();
    ASSERT_TRUE(v.See("Main Command")) << c.name << "\n" << v.Shown();
    v.Type("Q");
    // ENTER takes the default Y, so the game ends normally with status 0.
    ASSERT_TRUE(v.Answer("Are you sure ([Y]/N)? ", "")) << c.name;
    EXPECT_EQ(v.Exit(), 0) << c.name;
    EXPECT_EQ(v.Shown().find("cannot be opened"), std::string::npos) << c.name;
    EXPECT_FALSE(game.Exists("ERRORS.DOR")) << c.name << ": " << game.ReadFile("ERRORS.DOR");
    if (c.handle >= 0) {
      // Telnet commands begin with the byte 255. On a socket that the BBS owns none may be sent,
      // so the raw output is searched, not the shown text.
      EXPECT_EQ(v.Raw().find('\xff'), std::string::npos) << c.name << ": telnet on the BBS's socket";
    }
  }
}

// SLEDIT run from a folder without SL2: both ways back to the game end with
// the failed hand-over in ERRORS.DOR.
TEST(EditorHandover, AMissingGameIsLoggedOnEitherWayBack) {
  const struct {
    const char* name;
    bool logIn;  // T from the menu; else four wrong passwords
  } cases[] = {{"T", true}, {"four wrong passwords", false}};
  for (const auto& c : cases) {
    GameDirectory game;
    const std::string alone = game.Path() + "/alone";
    std::filesystem::create_directory(alone);
    // Only SLEDIT is copied, so the folder it runs from holds no SL2. The expected message names
    // that folder, which shows that the game is looked for beside the editor.
    std::filesystem::copy_file(SleditPath(), alone + "/SLEDIT");
    VisitOptions options = Sledit();
    options.program = alone + "/SLEDIT";
    Visit v(game, options);
    if (c.logIn) {
      ASSERT_TRUE(LogIn(v)) << c.name;
      v.Type("T");
    } else {
      // The refused login takes the same way back as T, so the checks below serve both cases.
      for (int i = 0; i < 4; ++i) ASSERT_TRUE(v.Answer("Password please: ", "guess" + std::to_string(i))) << c.name;
    }
    ASSERT_TRUE(v.See("Returning to Starlane...")) << c.name;
    EXPECT_TRUE(v.See("Cannot start " + alone + "/SL2: No such file or directory")) << c.name;
    EXPECT_TRUE(v.See("An untrapped error has been recorded to ERRORS.DOR.")) << c.name;
    // The failed start must end SLEDIT with status 1; it may not fall back to its own menu.
    EXPECT_EQ(v.Exit(), 1) << c.name;
    // The last line of the log must be the same for both ways back, with the full path of the
    // program that could not be started.
    EXPECT_EQ(game.LastLineOf("ERRORS.DOR"),
              "Untrapped SLE(SUB1) Error>  53 Line>  64008  " + alone + "/SL2: No such file or directory")
        << c.name;
  }
}

}  // namespace
}  // namespace starlane::testing
