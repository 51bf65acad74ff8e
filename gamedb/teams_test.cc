/*
 * Runs team joining, leaving and forming against real game files in a temporary directory. The
 * fixture's dir_ and data_ are shared by the steps of a test, and most steps build on what earlier
 * ones left in the files. Two tests fork child processes that open the same files through their
 * own GameData, so that the record locks are tried between real processes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gamedb/players.h"
#include "gamedb/teams.h"
#include "gamedb/testing.h"

namespace starlane {
namespace {

constexpr int kToday = 100;

class TeamMembershipTest : public ::testing::Test {
 protected:
  // Every test starts from players 2 to 9, none waiting, and team 1 with player 2 as captain and
  // one member.
  void SetUp() override {
    data_ = testing::MakeBlankGame(dir_.Options(), 8);
    for (int p = 2; p <= 9; ++p) {
      data_.UpdatePlayer(p, [](PlayerRecord& r) {
        r.Name = "Pilot";
        r.NameLength = 5;
        r.DayQuitTeam = kToday - 1;
      });
    }
    CreateTeamFile(dir_.Options());
    EXPECT_EQ(CreateTeam(dir_.Options(), "Star Hawks", "hawk", 2), 1);
    // CreateTeam leaves the captain's record alone, so the player's side of the membership is
    // written here.
    data_.UpdatePlayer(2, [](PlayerRecord& r) { r.Team = 1; });
  }

  JoinResult Join(int player, int team, const char* password) {
    return JoinTeam(dir_.Options(), data_, player, team, JoinRules{password, kToday});
  }

  // Declared before data_, so it is destroyed after it and the directory outlives the open game.
  testing::TempDir dir_;
  GameData data_;
};

TEST_F(TeamMembershipTest, JoinChecks) {
  // The stored password carries blanks that the typed "hawk" matches without. The typed "hawk " is
  // refused below, as its own blank counts.
  UpdateTeam(dir_.Options(), 1, [](TeamRecord& t) { t.TeamPassword = "hawk  "; });
  CreateTeam(dir_.Options(), "Gone", "x", 9);
  // Team 2 stays within the record count but is a free slot, hence kInactive for it and
  // kNoSuchTeam for team 3.
  UpdateTeam(dir_.Options(), 2, [](TeamRecord& t) { t.Captain = 0; });
  data_.UpdatePlayer(6, [](PlayerRecord& r) { r.DayQuitTeam = kToday; });
  data_.UpdatePlayer(7, [](PlayerRecord& r) { r.Team = 2; });

  // The order of the cases matters: refusals must leave the count at 1, then players 3, 4 and 5
  // raise it to 4, so player 8 finds the team full.
  struct Case {
    int player, team;
    const char* password;
    JoinResult result;
  } cases[] = {
      {3, 0, "hawk", JoinResult::kNoSuchTeam},     {3, 3, "hawk", JoinResult::kNoSuchTeam},
      {3, 2, "x", JoinResult::kInactive},          {3, 1, "Hawk", JoinResult::kWrongPassword},
      {3, 1, "hawk ", JoinResult::kWrongPassword}, {6, 1, "hawk", JoinResult::kMustWait},
      {7, 1, "hawk", JoinResult::kAlreadyMember},  {3, 1, "hawk", JoinResult::kJoined},
      {4, 1, "hawk", JoinResult::kJoined},         {5, 1, "hawk", JoinResult::kJoined},
      {8, 1, "hawk", JoinResult::kFull},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Join(c.player, c.team, c.password), c.result) << c.player << " " << c.team << " " << c.password;
  }
  EXPECT_EQ(GetTeam(dir_.Options(), 1).Members, 4);
  for (int p : {3, 4, 5}) EXPECT_EQ(data_.GetPlayer(p).Team, 1);
  EXPECT_EQ(data_.GetPlayer(8).Team, 0);
  EXPECT_EQ(data_.GetPlayer(7).Team, 2);

  // The editor's join asks no password and knows no wait.
  EXPECT_EQ(JoinTeam(dir_.Options(), data_, 6, 1, JoinRules{}), JoinResult::kFull);
  // Takes the count from 4 to 3, which opens a place for player 6, who left a team today and would
  // have to wait under the player rules.
  LeaveTeam(dir_.Options(), data_, 3, std::nullopt);
  EXPECT_EQ(JoinTeam(dir_.Options(), data_, 6, 1, JoinRules{}), JoinResult::kJoined);
}

TEST_F(TeamMembershipTest, MissingTeamFileHasNoTeams) {
  std::remove(dir_.File(kTeamFile).c_str());
  EXPECT_EQ(Join(3, 1, "hawk"), JoinResult::kNoSuchTeam);
  // With no file left, CreateTeam makes one and numbering starts again at 1.
  EXPECT_EQ(CreateTeam(dir_.Options(), "Novas", "nova", 3), 1);
}

TEST_F(TeamMembershipTest, LeavingFreesTheSlotWithTheLastMember) {
  ASSERT_EQ(Join(3, 1, "hawk"), JoinResult::kJoined);
  EXPECT_EQ(LeaveTeam(dir_.Options(), data_, 2, kToday), 1);
  TeamRecord t = GetTeam(dir_.Options(), 1);
  EXPECT_EQ(t.Members, 1);
  EXPECT_EQ(t.Captain, 2);  // a captain who leaves stays recorded
  EXPECT_EQ(data_.GetPlayer(2).Team, 0);
  EXPECT_EQ(data_.GetPlayer(2).DayQuitTeam, kToday);

  EXPECT_EQ(LeaveTeam(dir_.Options(), data_, 3, std::nullopt), 1);
  t = GetTeam(dir_.Options(), 1);
  EXPECT_EQ(t.Members, 0);
  EXPECT_EQ(t.Captain, 0);
  EXPECT_EQ(t.TeamPassword, std::string(8, ' '));
  EXPECT_EQ(t.TeamName.substr(0, 10), "Star Hawks");
  // With no quitDay the day set by the fixture stays, 99 and not 100.
  EXPECT_EQ(data_.GetPlayer(3).DayQuitTeam, kToday - 1);
  // Leaving without a team returns 0 and must not take the count below 0.
  EXPECT_EQ(LeaveTeam(dir_.Options(), data_, 3, kToday), 0);
  EXPECT_EQ(GetTeam(dir_.Options(), 1).Members, 0);
}

// Two nodes joining a team of three at the same moment: one gets the last place.
TEST_F(TeamMembershipTest, TwoNodesNeverMakeAFifthMember) {
  // A race shows only under some timings, so the same contest is set up anew twenty times.
  for (int round = 0; round < 20; ++round) {
    UpdateTeam(dir_.Options(), 1, [](TeamRecord& t) { t.Members = 3; });
    for (int p : {3, 4}) data_.UpdatePlayer(p, [](PlayerRecord& r) { r.Team = 0; });
    std::vector<pid_t> nodes;
    for (int p : {3, 4}) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        GameData data = GameData::Open(dir_.Options(true));
        const JoinResult r = JoinTeam(dir_.Options(true), data, p, 1, JoinRules{"hawk", kToday});
        // _exit ends the child without running the fixture's teardown or the rest of the test
        // there. The code carries the result: 0 joined, 1 full, 2 any other answer, which the
        // parent rejects.
        _exit(r == JoinResult::kJoined ? 0 : r == JoinResult::kFull ? 1 : 2);
      }
      nodes.push_back(pid);
    }
    int joined = 0;
    for (pid_t pid : nodes) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_LT(WEXITSTATUS(status), 2);
      if (WEXITSTATUS(status) == 0) ++joined;
    }
    EXPECT_EQ(joined, 1);
    EXPECT_EQ(GetTeam(dir_.Options(), 1).Members, 4);
    // Each comparison counts as 0 or 1, so a sum of 1 means exactly one player record names the
    // team, in step with the count of 4.
    EXPECT_EQ((data_.GetPlayer(3).Team == 1) + (data_.GetPlayer(4).Team == 1), 1);
  }
}

// A node forming and leaving teams while another node recounts every team
// (as a deletion or the daily run does): the count never misses the member
// that is being written, so a new team has its one member and a team left
// by its last member has none, never fewer.
TEST_F(TeamMembershipTest, RecountsOnAnotherNodeNeverFallBetweenAPlayerAndItsTeam) {
  constexpr int kRounds = 400;
  const pid_t recounter = fork();
  ASSERT_GE(recounter, 0);
  if (recounter == 0) {
    GameData data = GameData::Open(dir_.Options(true));
    // Runs until the parent kills it. TeamCount is read again at each step, so a team added
    // meanwhile is recounted too.
    for (;;) {
      for (int t = 1; t <= TeamCount(dir_.Options(true)); ++t) RecountTeamMembers(dir_.Options(true), data, t);
    }
  }
  GameData data = GameData::Open(dir_.Options(true));
  int faults = 0;
  // Stops at the first fault. The checks in the loop use ADD_FAILURE, which does not return from
  // the test, so the kill below is still reached and no recounter is left running.
  for (int round = 0; round < kRounds && faults == 0; ++round) {
    const int team = FormTeam(dir_.Options(true), data, "Comets", "pw", 5);
    const TeamRecord formed = GetTeam(dir_.Options(true), team);
    if (formed.Members != 1 || formed.Captain != 5 || data.GetPlayer(5).Team != team) {
      ADD_FAILURE() << "round " << round << ": a new team has " << formed.Members << " members, captain "
                    << formed.Captain;
      ++faults;
    }
    LeaveTeam(dir_.Options(true), data, 5, std::nullopt);
    const TeamRecord left = GetTeam(dir_.Options(true), team);
    if (left.Members != 0 || left.Captain != 0) {
      ADD_FAILURE() << "round " << round << ": a team left by its last member has " << left.Members
                    << " members, captain " << left.Captain;
      ++faults;
    }
  }
  kill(recounter, SIGKILL);
  // Reaps the child, so it is surely gone before the fixture is torn down.
  waitpid(recounter, nullptr, 0);
}

TEST_F(TeamMembershipTest, FormingATeamSeatsItsCaptainOrMakesNothing) {
  const int team = FormTeam(dir_.Options(), data_, "Comets", "pw", 3);
  // Team 1 has a captain and is not free, so the new team gets count + 1.
  EXPECT_EQ(team, 2);
  EXPECT_EQ(data_.GetPlayer(3).Team, 2);
  EXPECT_EQ(GetTeam(dir_.Options(), 2).Members, 1);
  // A captain already in a team (player 2 is in team 1): no team is made.
  EXPECT_EQ(FormTeam(dir_.Options(), data_, "Novas", "pw", 2), 0);
  EXPECT_EQ(data_.GetPlayer(2).Team, 1);
  EXPECT_EQ(TeamCount(dir_.Options()), 2);  // no record was written for it
}

}  // namespace
}  // namespace starlane
