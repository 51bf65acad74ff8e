// Several real processes sharing one game directory, as nodes of a BBS do.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>

#include "gamedb/messages.h"
#include "gamedb/names.h"
#include "gamedb/testing.h"

namespace starlane {
namespace {

// Runs `work(i)` in `count` child processes and expects each to exit 0.
void RunNodes(int count, const std::function<int(int)>& work) {
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(work(i));
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

TEST(NetworkMode, LockedReadModifyWritesLoseNoUpdate) {
  testing::TempDir dir;
  testing::MakeBlankGame(dir.Options(), 2);
  constexpr int kNodes = 16;
  constexpr int kUpdates = 2000;
  RunNodes(kNodes, [&](int) {
    GameData data = GameData::Open(dir.Options(true));
    for (int i = 0; i < kUpdates; ++i) data.UpdatePlayer(2, [](PlayerRecord& p) { p.Credits += 1; });
    return 0;
  });
  EXPECT_EQ(GameData::Open(dir.Options()).GetPlayer(2).Credits, kNodes * kUpdates);
}

// Credits moved between two players in one step, named in either order by
// different nodes: no node waits for another forever and no move is lost.
TEST(NetworkMode, RecordsUpdatedTogetherLoseNothing) {
  testing::TempDir dir;
  testing::MakeBlankGame(dir.Options(), 3);
  constexpr int kNodes = 8;
  constexpr int kMoves = 500;
  RunNodes(kNodes, [&](int node) {
    GameData data = GameData::Open(dir.Options(true));
    for (int i = 0; i < kMoves; ++i) {
      auto move = [](PlayerRecord& from, PlayerRecord& to) {
        from.Credits -= 1;
        to.Credits += 1;
      };
      if (node % 2 == 0) {
        data.UpdateTogether(move, PlayerRef(2), PlayerRef(3));
      } else {
        data.UpdateTogether([&](PlayerRecord& to, PlayerRecord& from) { move(from, to); }, PlayerRef(3), PlayerRef(2));
      }
    }
    return 0;
  });
  GameData data = GameData::Open(dir.Options());
  EXPECT_EQ(data.GetPlayer(2).Credits, -kNodes * kMoves);
  EXPECT_EQ(data.GetPlayer(3).Credits, kNodes * kMoves);
}

TEST(NetworkMode, ReadersNeverSeeATornRecord) {
  testing::TempDir dir;
  {
    GameData data = testing::MakeBlankGame(dir.Options(), 2);
    DataRecord uniform;
    uniform.bytes.fill(0x55);
    data.PutRecord(5, uniform);
  }
  RunNodes(4, [&](int node) {
    GameData data = GameData::Open(dir.Options(true));
    for (int i = 0; i < 3000; ++i) {
      if (node == 0) {
        DataRecord r;
        r.bytes.fill(static_cast<std::uint8_t>(i % 2 ? 0xAA : 0x55));
        data.PutRecord(5, r);
      } else {
        DataRecord r = data.GetRecord(5);
        for (std::uint8_t b : r.bytes) {
          if (b != r.bytes[0]) return 1;
        }
      }
    }
    return 0;
  });
}

// Credits move between the first and the last player slot in one locked step
// while other nodes read all slots at once: each range read sees the run as
// it stood between two steps, never one record written and the other not.
TEST(NetworkMode, ARangeReadSeesTheRunBetweenTwoLockedSteps) {
  testing::TempDir dir;
  testing::MakeBlankGame(dir.Options(), 40);
  RunNodes(3, [&](int node) {
    GameData data = GameData::Open(dir.Options(true));
    const int last = data.Map().lastPlayerRecord;
    for (int i = 0; i < 3000; ++i) {
      if (node == 0) {
        data.UpdateTogether(
            [](PlayerRecord& a, PlayerRecord& b) {
              a.Credits -= 1;
              b.Credits += 1;
            },
            PlayerRef(2), PlayerRef(last));
        continue;
      }
      const std::vector<PlayerRecord> players = data.GetPlayers();
      if (players.size() != static_cast<std::size_t>(last + 1)) return 2;
      if (players[2].Credits + players[static_cast<std::size_t>(last)].Credits != 0) return 1;
    }
    return 0;
  });
}

TEST(NetworkMode, RadioMessagesFromManyNodesNeverShareARecord) {
  testing::TempDir dir;
  CreateRadioMessageFile(dir.Options());
  constexpr int kNodes = 8;
  constexpr int kEach = 40;
  RunNodes(kNodes, [&](int node) {
    ClockReading now;
    for (int i = 0; i < kEach; ++i) {
      SendRadioMessage(dir.Options(true), 2, node + 2, std::to_string(node * 1000 + i), "text", now, 1);
    }
    return 0;
  });
  RecordFile f = RecordFile::Open(dir.Options(), kRadioMessageFile, kRadioMessageLength);
  int last = DecodeRadioMessage(f.Get(1)).Active;
  std::set<std::string> subjects;
  for (int n = 2; n <= last; ++n) subjects.insert(DecodeRadioMessage(f.Get(n)).Subject);
  EXPECT_EQ(last, kNodes * kEach + 1);
  EXPECT_EQ(subjects.size(), static_cast<std::size_t>(kNodes * kEach));
}

// One node records fighter losses while the victim's node reads them: each
// lost fighter is reported exactly once, never merged into a message the
// victim has just read.
TEST(NetworkMode, FighterLossesAreReportedOnceWhileTheVictimReads) {
  testing::TempDir dir;
  CreatePlayerMessageFile(dir.Options());
  constexpr int kLosses = 800;
  const std::string takenFile = dir.File("taken");
  RunNodes(2, [&](int node) {
    if (node == 0) {
      for (int i = 0; i < kLosses; ++i) RecordFighterLoss(dir.Options(true), 5, 3, 1);
      return 0;
    }
    long long taken = 0;
    for (int i = 0; i < kLosses; ++i) {
      for (const PlayerMessage& m : TakePlayerMessages(dir.Options(true), 5)) taken += m.Count;
    }
    std::ofstream(takenFile) << taken;
    return 0;
  });
  long long taken = 0;
  std::ifstream(takenFile) >> taken;
  for (const PlayerMessage& m : TakePlayerMessages(dir.Options(), 5)) taken += m.Count;
  EXPECT_EQ(taken, kLosses);
}

TEST(NetworkMode, NamesAddedFromManyNodesAreAllKept) {
  testing::TempDir dir;
  CreateNameFile(dir.Options());
  constexpr int kNodes = 8;
  constexpr int kEach = 40;
  RunNodes(kNodes, [&](int node) {
    for (int i = 0; i < kEach; ++i) {
      const std::string name = "Caller " + std::to_string(node * 1000 + i);
      AddName(dir.Options(true), name, name);
    }
    return 0;
  });
  EXPECT_EQ(RecordFile::Open(dir.Options(), kNameFile, kNameRecordLength).RecordCount(), kNodes * kEach + 1);
  for (int node = 0; node < kNodes; ++node) {
    for (int i = 0; i < kEach; ++i) {
      const std::string name = "Caller " + std::to_string(node * 1000 + i);
      EXPECT_EQ(LookUpAlias(dir.Options(), name), name);
    }
  }
}

TEST(NetworkMode, WithoutTheFlagNoLockIsTaken) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), 2);
  CreatePlayerMessageFile(dir.Options());
  long before = LockCallCount();
  data.UpdatePlayer(2, [](PlayerRecord& p) { p.Fighters = 3; });
  data.GetSector(1);
  data.GetPlayers();
  data.GetSectors();
  RecordFighterLoss(dir.Options(), 2, 3, 4);
  EXPECT_EQ(LockCallCount(), before);

  GameData shared = GameData::Open(dir.Options(true));
  before = LockCallCount();
  shared.UpdatePlayer(2, [](PlayerRecord& p) { p.Fighters = 4; });
  EXPECT_EQ(LockCallCount(), before + 2);  // one lock, one unlock around the whole update
  before = LockCallCount();
  shared.GetSectors();
  EXPECT_EQ(LockCallCount(), before + 2);  // one read lock over all 1000 sectors
}

}  // namespace
}  // namespace starlane
