// The user editor on the real SLEDIT: every field with its range, the
// locked update of just the edited field, create, delete and teams.
#include <gtest/gtest.h>

#include <functional>

#include "editor/editor_testing.h"
#include "gamedb/name_index.h"
#include "gamedb/names.h"
#include "gamedb/session_lock.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"

namespace starlane::testing {
namespace {

// Drives the user editor through its own prompts in SLEDIT and compares the records of a test game
// directory with what was typed. A test first prepares records through GameDirectory, then opens
// one of them with UserEditorRun, which logs in, answers questions and leaves again; the stored
// fields are read back afterwards. The scripts depend on the order of the editor's questions, so a
// prompt that is added, dropped or reworded there has to be followed here. The text below is the
// prompt for a record in use; a free slot shows only "User Editor Command (A)? ".
constexpr const char* kCommandPrompt = "User Editor Command (A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,!,?=List)? ";

// SLEDIT at the user editor's command prompt for player `record`.
class UserEditorRun {
 public:
  // Uses EXPECT and not ASSERT, because a fatal googletest assertion returns from its function and
  // cannot stand in a constructor. A failed login is therefore reported, but the test goes on.
  UserEditorRun(const GameDirectory& game, int record) : v_(game, Sledit()) {
    EXPECT_TRUE(LogIn(v_));
    v_.Type("U");
    EXPECT_TRUE(v_.Answer("[ENTER] - Exit User Editor: ", std::to_string(record)));
    // The editor prints "User:" followed by NumberText, which puts a space before a number that
    // isn't negative. The same space explains "sector 0" and "Team [ 1]" in the expected texts.
    EXPECT_TRUE(v_.See("User: " + std::to_string(record)));
  }
  Visit& v() { return v_; }
  // Runs a command: its key, then each answer after its prompt.
  void Command(char key, std::initializer_list<std::pair<std::string, std::string>> answers) {
    // Waits for the full command list, so this works only on a record in use. Tests on a free slot
    // answer the shorter prompt themselves.
    EXPECT_TRUE(v_.See(kCommandPrompt));
    v_.Type(std::string(1, key));
    for (const auto& [prompt, answer] : answers) EXPECT_TRUE(v_.Answer(prompt, answer)) << prompt;
  }
  // Expects the editor to be waiting at the command prompt. The first empty answer ends
  // EditPlayer, the second ends UserEditor and brings back the main menu. After a deletion the
  // editor is already back at the search question, so this can't be used there.
  void Leave() {
    EXPECT_TRUE(v_.Answer("User Editor Command (", ""));  // a player or a free slot
    EXPECT_TRUE(v_.Answer("[ENTER] - Exit User Editor: ", ""));
    EXPECT_TRUE(AtMenu(v_));
    ExitToDos(v_);
  }

 private:
  Visit v_;
};

// One command answered twice: first with a value that must be refused, then with one that must be
// stored.
struct FieldCase {
  char key;
  std::string prompt;
  std::string refused;  // an answer outside the range
  // May be just the beginning of the message, as for the day fields, whose limits move with
  // today's date.
  std::string refusal;  // what it shows
  std::string taken;
  // Reads the edited field from the stored record, widened to int so that fields of different
  // types fit one table.
  std::function<int(const PlayerRecord&)> field;
  int expected;
};

// The rows run in order against one player, and the cargo rows build on each other. Holds become
// 30, ore 10 and organics 12; equipment 9 would make 31 and is refused, while 8 makes exactly 30
// and fits. The second G row then tries 29 holds under 30 units of cargo, which is refused too.
TEST(UserEditor, EachFieldTakesItsRangeAndRefusesWhatLiesOutside) {
  GameDirectory game;
  game.AddPlayer(2, "Ann Trader", game.Today());
  const std::string range = "Invalid Number. Valid Numbers are";
  const std::vector<FieldCase> cases = {
      {'D', "Number of Turns left? ", "256", range + " 0 to 255", "17", [](auto& p) { return p.TurnsLeft; }, 17},
      {'E', "Sector Location? ", "0", range + " 1 to 1000", "5", [](auto& p) { return p.Sector; }, 5},
      {'F', "Number of Fighters? ", "25001", range + " 0 to 25000", "300", [](auto& p) { return p.Fighters; }, 300},
      {'G', "Number of Cargo Holds? ", "51", "Valid Numbers are 0 to 50", "30", [](auto& p) { return p.Holds; }, 30},
      {'H', "Amount of Ore? ", "51", "Valid Numbers are 0 to 50", "10", [](auto& p) { return p.Ore; }, 10},
      {'I', "Amount of Organics? ", "-1", "Valid Numbers are 0 to 50", "12", [](auto& p) { return p.Organics; }, 12},
      {'J', "Amount of Equipment? ", "9", "Total Cargo amount is greater than the number of Holds!", "8",
       [](auto& p) { return p.Equipment; }, 8},
      {'G', "Number of Cargo Holds? ", "29", "Total Cargo amount is greater than the number of Holds!", "30",
       [](auto& p) { return p.Holds; }, 30},
      {'K', "Number of Credits? ", "320000001", range + " 0 to 320000000", "5000", [](auto& p) { return p.Credits; },
       5000},
      {'L', "Last Sector player was in? ", "1001", range + " 1 to 1000", "7", [](auto& p) { return p.LastSector; }, 7},
      {'Q', "Number of Banking Credits? ", "2000001", "*** Must be at least 0 and no more than 2,000,000 ***",
       "1500000", [](auto& p) { return p.BankCredits; }, 1500000},
      {'R', "Number of Sectors Mines? ", "21", range + " 0 to 20", "4", [](auto& p) { return p.Mines; }, 4},
      {'S', "Number of Probes? ", "31", range + " 0 to 30", "3", [](auto& p) { return p.Probes; }, 3},
      // today - answer must fit the day field.
      {'B', "Number of days? ", "99999", range, "2", [](auto& p) { return p.LastDayOn; }, game.Today() - 2},
      {'P', "Number of Days? ", "-40000", range, "-1", [](auto& p) { return p.DayQuitTeam; }, game.Today() + 1},
  };
  UserEditorRun run(game, 2);
  // Done before the table because giving a living ship a killer sets its sector to 0. The E row
  // later puts the ship in sector 5, the value checked at the end.
  run.Command('C', {{"Enter search string or player number: ", "-100"}});
  EXPECT_TRUE(run.v().See("[C] Killed by: [A sector mine]"));
  EXPECT_TRUE(run.v().See("[E] Location: sector 0"));  // the living ship was destroyed
  for (const FieldCase& c : cases) {
    run.Command(c.key, {{c.prompt, c.refused}});
    EXPECT_TRUE(run.v().See(c.refusal)) << c.key;
    // The same prompt has to come back after the refusal, without the command key being typed
    // again.
    EXPECT_TRUE(run.v().Answer(c.prompt, c.taken)) << c.key;
  }
  run.Command('O', {});
  EXPECT_TRUE(run.v().See("User Cloaked: YES"));
  run.Command('T', {});
  EXPECT_TRUE(run.v().See("[T] ANSI Graphics: ON"));
  run.Leave();

  const PlayerRecord p = game.Player(2);
  // Checked only after all the rows have run, so a later command that disturbed an earlier field
  // would show up. The two G rows can share this check because both end at 30.
  for (const FieldCase& c : cases) EXPECT_EQ(c.field(p), c.expected) << c.key;
  EXPECT_EQ(p.CloakDays, -15);  // a real device, as the game counts it
  EXPECT_EQ(p.Ansi, 1);
  EXPECT_EQ(p.KilledBy, kSectorMine);
}

// An empty answer stores nothing, so 10000000 survives although the question accepts at most
// 2000000. For the killer, a search that finds nobody and a typed 0 must stay apart: the first
// leaves the old value, the second clears it to no one.
TEST(UserEditor, EnterKeepsAValueOutsideTheRangeAndAFailedSearchKeepsTheKiller) {
  GameDirectory game;
  game.AddPlayer(2, "Ann Trader", game.Today());
  game.ChangePlayer(2, [](PlayerRecord& p) {
    p.BankCredits = 10000000;  // interest took it past the editor's limit
    p.KilledBy = kCabal;
  });
  UserEditorRun run(game, 2);
  run.Command('Q', {{"Number of Banking Credits? ", ""}});
  EXPECT_TRUE(run.v().See("[Q] Banking credits: 10000000"));
  run.Command('C', {{"Enter search string or player number: ", "nobody"}});
  EXPECT_TRUE(run.v().See("Not found."));
  EXPECT_TRUE(run.v().See("[C] Killed by: [Cabal]"));
  run.Command('C', {{"Enter search string or player number: ", "0"}});
  EXPECT_TRUE(run.v().See("[C] Killed by: [No one]"));
  run.Leave();
  EXPECT_EQ(game.Player(2).BankCredits, 10000000);
  EXPECT_EQ(game.Player(2).KilledBy, 0);
}

// The prompt is left open while the record changes underneath. The editor must write just the
// fighters into the current record; storing a copy read before the question would bring the old
// credits back.
TEST(UserEditor, AChangeMadeOnAnotherNodeWhileTheSysopTypesSurvives) {
  GameDirectory game;
  game.AddPlayer(2, "Ann Trader", game.Today());
  UserEditorRun run(game, 2);
  run.Command('F', {});
  ASSERT_TRUE(run.v().See("Number of Fighters? "));
  // Must come after the prompt has been seen, since only then is the editor known to be waiting
  // for the answer.
  game.ChangePlayer(2, [](PlayerRecord& p) { p.Credits = 12345; });  // a sale in the game meanwhile
  run.v().Type("99");
  EXPECT_TRUE(run.v().See("[K] Trading Credits:  12345"));
  run.Leave();
  EXPECT_EQ(game.Player(2).Fighters, 99);
  EXPECT_EQ(game.Player(2).Credits, 12345);
}

// Covers a slot's whole life: leftovers of an old occupant must not reach the new player, and
// references to a deleted player must be replaced in other records.
TEST(UserEditor, CreateGivesAFreshShipAndDeleteRemovesEveryTrace) {
  GameDirectory game;
  game.AddPlayer(2, "Ann Trader", game.Today());
  game.AddPlayer(4, "Victim Vic", game.Today());
  game.ChangePlayer(4, [](PlayerRecord& p) { p.KilledBy = 2; });
  game.ChangeSector(50, [](SectorRecord& s) {
    s.Fighters = 40;
    s.FighterOwner = 2;
  });
  // What an old occupant left in the free slot 3.
  game.ChangePlayer(3, [](PlayerRecord& p) {
    p.LocalPassword = "oldpass";
    p.CloakDays = -4;
    p.OnLine = -1;
    p.Credits = 999999;
  });
  {
    UserEditorRun run(game, 3);
    EXPECT_TRUE(run.v().See("[Player record not used]"));
    EXPECT_TRUE(run.v().Answer("User Editor Command (A)? ", "A"));
    // One letter is below the minimum of two, yet it is answered with the same message as a name
    // that is too long.
    EXPECT_TRUE(run.v().Answer("New Name? ", "x"));
    EXPECT_TRUE(run.v().See("The name is limited to 32 characters."));
    // The name is stored with its capitals put right, so "new PILOT" becomes "New Pilot".
    EXPECT_TRUE(run.v().Answer("New Name? ", "new PILOT"));
    EXPECT_TRUE(run.v().See("[A] Name: New Pilot"));
    run.Leave();
  }
  const GeneralRecord g = game.Data().GetGeneral();
  const PlayerRecord created = game.Player(3);
  EXPECT_EQ(created.TrimmedName(), "New Pilot");
  EXPECT_EQ(created.Fighters, g.InitialFighters);
  EXPECT_EQ(created.Credits, g.InitialCredits);
  EXPECT_EQ(created.Sector, 1);
  EXPECT_EQ(created.LastDayOn, game.Today());
  // CreatePlayer clears the password and the online mark itself, while the starting credits and
  // the cloak value come from GiveFreshShip.
  EXPECT_EQ(TrimRight(created.LocalPassword), "");
  EXPECT_EQ(created.CloakDays, 0);
  EXPECT_EQ(created.OnLine, 0);

  UserEditorRun run(game, 2);
  run.Command('!', {{"Delete Ann Trader (Y/[N])? ", "Y"}});
  EXPECT_TRUE(run.v().See("Deleting Ann Trader..."));
  // Deleting ends EditPlayer without showing the player again, so the next question is the search
  // and not a command.
  EXPECT_TRUE(run.v().Answer("[ENTER] - Exit User Editor: ", ""));
  EXPECT_TRUE(AtMenu(run.v()));
  ExitToDos(run.v());
  EXPECT_FALSE(game.Player(2).InUse());
  // The deleted player's fighters stay in the sector under a new owner, and the victim's killer
  // becomes the code for a deleted player. Otherwise both would point to whoever gets slot 2 next.
  EXPECT_EQ(game.Data().GetSector(50).FighterOwner, kPirates);
  EXPECT_EQ(game.Player(4).KilledBy, kDeletedPlayer);
}

// The log-on finds a ship by its name: no two ships in use may share one.
// A free slot's old name and the player's own name are no obstacle.
TEST(UserEditor, ANameAnotherShipHasIsRefused) {
  GameDirectory game;
  game.AddPlayer(2, "Ann Trader", game.Today());
  game.AddPlayer(3, "Bob Builder", game.Today());
  game.AddPlayer(5, "Gone Guy", game.Today());
  game.ChangePlayer(5, [](PlayerRecord& p) { p.NameLength = 0; });  // deleted: the name stays
  // Record 2 tests a rename and slot 4 a creation. The first prompt is cut short to match the long
  // command list.
  const struct {
    int record;
    const char* prompt;  // of the slot's command A
  } cases[] = {{2, "User Editor Command ("}, {4, "User Editor Command (A)? "}};
  for (const auto& c : cases) {
    UserEditorRun run(game, c.record);
    EXPECT_TRUE(run.v().Answer(c.prompt, "A"));
    EXPECT_TRUE(run.v().Answer("New Name? ", "bob builder"));
    EXPECT_TRUE(run.v().See("That name is already used by player 3.")) << c.record;
    EXPECT_TRUE(run.v().Answer("New Name? ", "ann TRADER"));
    // "Ann Trader" is player 2's own name and is accepted there, but for slot 4 it belongs to
    // another ship. Slot 4 then takes "Gone Guy", which only the freed slot 5 still holds.
    if (c.record == 2) {
      EXPECT_TRUE(run.v().See("[A] Name: Ann Trader"));
    } else {
      EXPECT_TRUE(run.v().See("That name is already used by player 2.")) << c.record;
      EXPECT_TRUE(run.v().Answer("New Name? ", "gone GUY"));
      EXPECT_TRUE(run.v().See("[A] Name: Gone Guy"));
    }
    run.Leave();
  }
  EXPECT_EQ(game.Player(2).TrimmedName(), "Ann Trader");
  EXPECT_EQ(game.Player(3).TrimmedName(), "Bob Builder");
  EXPECT_TRUE(game.Player(4).InUse());
  EXPECT_EQ(game.Player(4).TrimmedName(), "Gone Guy");
}

// With aliases on, the player record holds the alias, and a separate list maps the BBS name to it.
// A rename has to change both: the entry for "Ace" goes, and "Ann Trader" leads to "Star Blazer".
TEST(UserEditor, WithAliasesARenameMapsTheBbsNameToTheNewAlias) {
  GameDirectory game(WithAliases());
  game.AddPlayer(2, "Ace", game.Today());
  AddName(game.Files(), "Ann Trader", "Ace");
  {
    UserEditorRun run(game, 2);
    EXPECT_TRUE(run.v().See("[A] Name: Ace  (Ann Trader)"));
    run.Command('A', {{"Alias Name? ", "star BLAZER"}, {"Real Name? ", "ann trader"}});
    EXPECT_TRUE(run.v().See("[A] Name: Star Blazer  (Ann Trader)"));
    run.Leave();
  }
  EXPECT_EQ(LookUpAlias(game.Files(), "Ann Trader"), "Star Blazer");
  EXPECT_FALSE(AliasInUse(game.Files(), "Ace"));
  EXPECT_EQ(game.Player(2).TrimmedName(), "Star Blazer");
}

// Deleting and creating both need the slot's session lock, which the test holds here in place of a
// game node. Both locks must live until the end of the test, or the editor would get them.
TEST(UserEditor, APlayerInTheGameIsNeitherDeletedNorCreatedOver) {
  GameDirectory game;
  game.AddPlayer(2, "Ann Trader", game.Today());
  // Ann's visit on another node: this process holds her session.
  const auto visit = PlayerSessionLock::TryLock(game.Files(), 2);
  ASSERT_TRUE(visit.has_value());
  UserEditorRun run(game, 2);
  run.Command('!', {{"Delete Ann Trader (Y/[N])? ", "Y"}});
  EXPECT_TRUE(run.v().See("Ann Trader is playing now and cannot be deleted."));
  run.Leave();
  EXPECT_TRUE(game.Player(2).InUse());

  // A new player of the game taking free slot 3 keeps it from the editor.
  const auto newcomer = PlayerSessionLock::TryLock(game.Files(), 3);
  ASSERT_TRUE(newcomer.has_value());
  UserEditorRun create(game, 3);
  EXPECT_TRUE(create.v().Answer("User Editor Command (A)? ", "A"));
  // The name is asked before the lock is tried, so the refusal appears only after this answer.
  EXPECT_TRUE(create.v().Answer("New Name? ", "Late Comer"));
  EXPECT_TRUE(create.v().See("That slot has just been taken by a new player."));
  create.Leave();
  EXPECT_FALSE(game.Player(3).InUse());
}

TEST(UserEditor, TeamMembersAlwaysMatchThePlayersCarryingTheTeam) {
  GameDirectory game;
  game.AddPlayer(2, "Ann Trader", game.Today());
  game.AddPlayer(3, "Bob Hauler", game.Today());
  game.AddPlayer(5, "Cy Captain", game.Today());
  const FileOptions files = game.Files();
  const int red = CreateTeam(files, "Red", "pw", 3);
  const int blue = CreateTeam(files, "Blue", "pw", 5);
  // The players' own Team fields are set by hand, to agree with the captains given to CreateTeam.
  game.ChangePlayer(3, [&](PlayerRecord& p) { p.Team = static_cast<std::int16_t>(red); });
  game.ChangePlayer(5, [&](PlayerRecord& p) { p.Team = static_cast<std::int16_t>(blue); });
  // Makes Blue look full although only Cy carries it; the count is put back to 1 before the second
  // run.
  UpdateTeam(files, blue, [](TeamRecord& t) { t.Members = 4; });
  {
    UserEditorRun run(game, 2);
    // Ann has no team, so her Team is 0 as well. The answer must still be refused as a number, not
    // taken as keeping her present team.
    run.Command('N', {{"Team Number for this user? ", "0"}});
    EXPECT_TRUE(run.v().See("*** Valid Team Numbers are 1 to"));
    EXPECT_TRUE(run.v().Answer("Team Number for this user? ", "9"));
    EXPECT_TRUE(run.v().See("*** Valid Team Numbers are 1 to"));
    EXPECT_TRUE(run.v().Answer("Team Number for this user? ", std::to_string(blue)));
    EXPECT_TRUE(run.v().See("*** This Team has the maximum amount of members ***"));
    EXPECT_TRUE(run.v().Answer("Team Number for this user? ", std::to_string(red)));
    EXPECT_TRUE(run.v().See("[N] Team [ " + std::to_string(red) + "]"));
    run.Leave();
  }
  EXPECT_EQ(GetTeam(files, red).Members, 2);
  UpdateTeam(files, blue, [](TeamRecord& t) { t.Members = 1; });
  {
    // N on a member leaves the old team first.
    UserEditorRun run(game, 2);
    // Moving to Blue takes Red from 2 members to 1 and Blue from 1 to 2. The first M then drops
    // Blue to 1, and the second asks for a team and brings it back to 2.
    run.Command('N', {{"Team Number for this user? ", std::to_string(blue)}});
    run.Command('M', {});
    EXPECT_TRUE(run.v().See("Team User: NO"));
    run.Command('M', {});
    EXPECT_TRUE(run.v().See("Team User: YES"));
    EXPECT_TRUE(run.v().Answer("Team Number for this user? ", std::to_string(blue)));
    run.Leave();
  }
  EXPECT_EQ(GetTeam(files, red).Members, 1);
  EXPECT_EQ(GetTeam(files, blue).Members, 2);
  EXPECT_EQ(game.Player(2).Team, blue);
}

// The search offers players by their whole names: two whose names share
// their first 33 characters are told apart, and the one taken is shown whole.
TEST(UserEditor, TheSearchShowsWholeNames) {
  GameDirectory game;
  const std::string senior = "Bartholomew Fitzwilliam Montgomery Senior";
  const std::string junior = "Bartholomew Fitzwilliam Montgomery Junior";
  {
    GameData data = game.Data();
    for (const std::string& name : {senior, junior}) {
      ASSERT_GT(ClaimPlayerSlot(
                    game.Files(), data, name, [](int) { return true; }, [](PlayerRecord&) {}),
                0);
    }
  }
  Visit v(game, Sledit());
  ASSERT_TRUE(LogIn(v));
  v.Type("U");
  // Only the junior's name contains this text, so the senior isn't offered.
  ASSERT_TRUE(v.Answer("[ENTER] - Exit User Editor: ", "montgomery j")) << v.Shown();
  ASSERT_TRUE(v.Answer(junior + " ([Y]/N)? ", "Y")) << v.Shown();
  ASSERT_TRUE(v.See("User: 3")) << v.Shown();
  ASSERT_TRUE(v.See("[A] Name: " + junior)) << v.Shown();
  ASSERT_TRUE(v.Answer("User Editor Command (", "")) << v.Shown();
  ASSERT_TRUE(v.Answer("[ENTER] - Exit User Editor: ", "montgomery")) << v.Shown();
  ASSERT_TRUE(v.Answer(senior + " ([Y]/N)? ", "N")) << v.Shown();
  ASSERT_TRUE(v.Answer(junior + " ([Y]/N)? ", "N")) << v.Shown();
  // Turning down both offers counts as finding nobody, and the editor then returns to the main
  // menu without asking again. No empty answer is needed here.
  ASSERT_TRUE(v.See("Not found.")) << v.Shown();
  EXPECT_TRUE(AtMenu(v)) << v.Shown();
  ExitToDos(v);
}

}  // namespace
}  // namespace starlane::testing
