#include "gamedb/change_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "gamedb/news.h"
#include "gamedb/teams.h"
#include "gamedb/testing.h"

namespace starlane {
namespace {

// A game of four players (records 2 .. 5) in network mode, and a team file
// whose team 1 has player 2 as its one member.
class ChangeJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      GameData data = testing::MakeBlankGame(Options(), 4);
      for (int p = 2; p <= 5; ++p) {
        data.UpdatePlayer(p, [p](PlayerRecord& r) {
          r.Name = "Pilot " + std::to_string(p);
          r.NameLength = static_cast<std::int16_t>(r.Name.size());
          r.Credits = 20'000;
          r.Fighters = 100;
          r.Sector = 1;
          r.DayQuitTeam = 0;
        });
      }
      CreateTeamFile(Options());
      ASSERT_EQ(CreateTeam(Options(), "Hawks", "pw", 2), 1);
      data.UpdatePlayer(2, [](PlayerRecord& r) { r.Team = 1; });
    }
  }
  FileOptions Options() const { return dir_.Options(true); }

  // Runs `change` on a fresh opening in a child process that is killed
  // once `killAt` writes of a journalled change are done (0: its intent
  // alone); returns true when the child was killed there.
  bool KilledAt(int killAt, const std::function<void(GameData&)>& change) {
    const pid_t child = ::fork();
    if (child == 0) {
      ChangeJournal::AfterRecordWritten() = [killAt](int written) {
        if (written == killAt) ::raise(SIGKILL);
      };
      GameData data = GameData::Open(Options());
      change(data);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  int TeamMembersCounted(GameData& data, int team) {
    int members = 0;
    for (const PlayerRecord& r : data.GetPlayers()) members += r.InUse() && r.Team == team ? 1 : 0;
    return members;
  }

  std::string News() const {
    std::ifstream in(dir_.File(kNewsFile));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testing::TempDir dir_;
};

std::vector<std::uint8_t> Bytes(const PlayerRecord& r) {
  const DataRecord d = r.Encode();
  return {d.bytes.begin(), d.bytes.end()};
}

void Transfer(GameData& data, int amount) {
  data.UpdateTogether(
      [amount](PlayerRecord& giver, PlayerRecord& taker) {
        giver.Credits -= amount;
        taker.Credits += amount;
      },
      PlayerRef(2), PlayerRef(3));
}

// Killed after the intent, after the first record and after both (before
// the slot is cleared), the transfer is whole at the next opening.
TEST_F(ChangeJournalTest, AKilledTransferIsCompletedByTheNextOpening) {
  for (int killAt : {0, 1, 2}) {
    SetUp();
    ASSERT_TRUE(KilledAt(killAt, [](GameData& d) { Transfer(d, 1'000); })) << killAt;
    GameData data = GameData::Open(Options());
    EXPECT_EQ(data.GetPlayer(2).Credits, 19'000) << killAt;
    EXPECT_EQ(data.GetPlayer(3).Credits, 21'000) << killAt;
    // The slot was cleared: another opening applies nothing again.
    data.UpdatePlayer(3, [](PlayerRecord& r) { r.Credits = 20'000; });
    GameData again = GameData::Open(Options());
    EXPECT_EQ(again.GetPlayer(3).Credits, 20'000) << killAt;
  }
}

TEST_F(ChangeJournalTest, AOneRecordChangeWritesNoIntent) {
  int calls = 0;
  ChangeJournal::AfterRecordWritten() = [&](int) { ++calls; };
  GameData data = GameData::Open(Options());
  data.UpdatePlayer(2, [](PlayerRecord& r) { r.Credits = 5; });
  // A change of two records that leaves one as it was is a one-record change.
  data.UpdateTogether([](PlayerRecord& a, PlayerRecord&) { a.Credits = 6; }, PlayerRef(2), PlayerRef(3));
  EXPECT_EQ(calls, 0);
  Transfer(data, 1);
  EXPECT_EQ(calls, 3);  // the intent and two records
  ChangeJournal::AfterRecordWritten() = nullptr;
}

// A record that another node changed after the kill is left as it is, and
// the sysop's log says so; the record still as before gets its change.
TEST_F(ChangeJournalTest, ARecordChangedSinceIsLeftAndReported) {
  ASSERT_TRUE(KilledAt(1, [](GameData& d) { Transfer(d, 1'000); }));
  // Another node's write, before any program opened the game again.
  RecordFile file = RecordFile::Open(Options(), kGameDataFile, kDataRecordLength);
  DataRecord raw;
  const auto bytes = file.Get(3);
  std::copy(bytes.begin(), bytes.end(), raw.bytes.begin());
  PlayerRecord taker = PlayerRecord::Decode(raw);
  taker.Credits = 500;
  file.Put(3, Bytes(taker));
  GameData data = GameData::Open(Options());
  EXPECT_EQ(data.GetPlayer(2).Credits, 19'000);
  EXPECT_EQ(data.GetPlayer(3).Credits, 500);
  EXPECT_NE(News().find("SLDATA.DAT record 3 was changed before an interrupted change was completed"),
            std::string::npos)
      << News();
}

// An intent whose writer is still at work (its slot locked) is not touched;
// once the writer is gone the next opening completes it.
TEST_F(ChangeJournalTest, ALiveWritersIntentIsLeftToIt) {
  GameData data = GameData::Open(Options());
  PlayerRecord giver = data.GetPlayer(2), taker = data.GetPlayer(3);
  PlayerRecord giverAfter = giver, takerAfter = taker;
  giverAfter.Credits -= 7;
  takerAfter.Credits += 7;
  RecordFile& records = data.File();
  const JournalledWrite writes[] = {
      {&records, 2, Bytes(giver), Bytes(giverAfter)},
      {&records, 3, Bytes(taker), Bytes(takerAfter)},
  };
  RecordFile writer = RecordFile::Open(Options(), kChangeJournalFile, ChangeJournal::kSlotSize);
  ASSERT_TRUE(writer.TryLockRange(5));
  writer.WriteUnlocked(5, ChangeJournal::EncodeIntent(writes));
  records.WriteUnlocked(2, giverAfter.Encode().bytes);
  {
    GameData other = GameData::Open(Options());
    EXPECT_EQ(other.GetPlayer(3).Credits, 20'000);
  }
  writer.Close();  // the writer dies: its lock goes with it
  GameData next = GameData::Open(Options());
  EXPECT_EQ(next.GetPlayer(2).Credits, 19'993);
  EXPECT_EQ(next.GetPlayer(3).Credits, 20'007);
}

// A torn or damaged intent is no intent: nothing of it is applied.
TEST_F(ChangeJournalTest, ADamagedIntentIsIgnored) {
  GameData data = GameData::Open(Options());
  PlayerRecord before = data.GetPlayer(3), after = before;
  after.Credits = 1;
  const JournalledWrite writes[] = {{&data.File(), 3, Bytes(before), Bytes(after)},
                                    {&data.File(), 4, Bytes(before), Bytes(after)}};
  std::vector<std::uint8_t> intent = ChangeJournal::EncodeIntent(writes);
  ASSERT_TRUE(ChangeJournal::DecodeIntent(intent, nullptr));
  struct Damage {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
  } damages[] = {
      {"a byte of a record", [](auto& s) { s[s.size() - 3] ^= 1; }},
      {"cut short", [](auto& s) { s.resize(s.size() - 40); }},
      {"its length",
       [](auto& s) {
         s[4] = 0xff;
         s[5] = 0xff;
       }},
  };
  for (const Damage& d : damages) {
    std::vector<std::uint8_t> slot = intent;
    d.apply(slot);
    EXPECT_FALSE(ChangeJournal::DecodeIntent(slot, nullptr)) << d.what;
    RecordFile journal = RecordFile::Open(Options(), kChangeJournalFile, ChangeJournal::kSlotSize);
    journal.WriteUnlocked(1, slot);
    GameData next = GameData::Open(Options());
    EXPECT_EQ(next.GetPlayer(3).Credits, 20'000) << d.what;
    EXPECT_EQ(next.GetPlayer(4).Credits, 20'000) << d.what;
  }
}

// A join, a quit and a new team, killed at each of their writes: the
// team's count equals the players who carry its number.
TEST_F(ChangeJournalTest, TeamChangesKilledAtEachWriteKeepTheCountRight) {
  struct Case {
    const char* what;
    int team;
    std::function<void(GameData&)> change;
  } cases[] = {
      {"join", 1,
       [this](GameData& d) {
         JoinTeam(Options(), d, 3, 1, JoinRules{"pw", 10});
       }},
      {"quit", 1, [this](GameData& d) { LeaveTeam(Options(), d, 2, 10); }},
      {"form", 2, [this](GameData& d) { FormTeam(Options(), d, "Comets", "pw", 4); }},
  };
  for (const Case& c : cases) {
    for (int killAt : {0, 1, 2}) {
      SetUp();
      ASSERT_TRUE(KilledAt(killAt, c.change)) << c.what << " " << killAt;
      GameData data = GameData::Open(Options());
      ASSERT_GE(TeamCount(Options()), c.team) << c.what << " " << killAt;
      const TeamRecord team = GetTeam(Options(), c.team);
      EXPECT_EQ(team.Members, TeamMembersCounted(data, c.team)) << c.what << " " << killAt;
      EXPECT_EQ(team.Members, std::string(c.what) == "quit"   ? 0
                              : c.what == std::string("join") ? 2
                                                              : 1)
          << c.what << " " << killAt;
    }
  }
}

// A new game made over an old one drops the old game's intents.
TEST_F(ChangeJournalTest, ANewGameStartsWithoutTheOldIntents) {
  ASSERT_TRUE(KilledAt(0, [](GameData& d) { Transfer(d, 1'000); }));
  { GameData fresh = testing::MakeBlankGame(Options(), 4); }
  GameData data = GameData::Open(Options());
  EXPECT_EQ(data.GetPlayer(2).Credits, 0);
  EXPECT_EQ(data.GetPlayer(3).Credits, 0);
}

}  // namespace
}  // namespace starlane
