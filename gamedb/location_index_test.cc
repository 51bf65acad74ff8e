// The location index SLLOC.DAT: what a sector's list shows, its upkeep by
// every write of a player record, a kill at each of its writes, damage, and
// nodes moving ships while another rebuilds it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gamedb/game_data.h"
#include "gamedb/players.h"
#include "gamedb/testing.h"

namespace starlane {
namespace {

constexpr int kPlayers = 60;

std::vector<int> Listed(const GameData& data, int sector) {
  std::vector<int> records;
  for (const Occupant& o : data.Occupants(sector)) records.push_back(o.record);
  return records;
}

void Place(GameData& data, int record, int sector, const std::string& name = "Pilot") {
  data.UpdatePlayer(record, [&](PlayerRecord& p) {
    p.Name = name;
    p.NameLength = static_cast<std::int16_t>(name.size());
    p.Sector = static_cast<std::int16_t>(sector);
  });
}

// Every sector that lists `record`, by a walk over all of them.
std::vector<int> SectorsListing(const GameData& data, int record) {
  std::vector<int> sectors;
  for (int s = 1; s <= data.Map().SectorCount(); ++s) {
    const std::vector<int> here = Listed(data, s);
    if (std::find(here.begin(), here.end(), record) != here.end()) sectors.push_back(s);
  }
  return sectors;
}

std::uintmax_t IndexSize(const testing::TempDir& dir) {
  return std::filesystem::file_size(dir.File(kLocationIndexFile));
}

TEST(LocationIndex, ListsTheShipsTheRecordsPutInTheSector) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), kPlayers);
  Place(data, 9, 500);
  Place(data, 3, 500);
  Place(data, 4, 501);
  Place(data, 5, 500);
  data.UpdatePlayer(5, [](PlayerRecord& p) { p.NameLength = 0; });  // deleted
  Place(data, 6, 500);
  data.UpdatePlayer(6, [](PlayerRecord& p) { p.Sector = 0; });  // destroyed
  Place(data, 7, 1001);                                         // no sector of the map
  EXPECT_EQ(Listed(data, 500), (std::vector<int>{3, 9})) << "in record order";
  EXPECT_EQ(Listed(data, 501), (std::vector<int>{4}));
  EXPECT_TRUE(Listed(data, 0).empty());
  EXPECT_TRUE(Listed(data, 1001).empty());
  EXPECT_EQ(data.Occupants(500).front().player.TrimmedName(), "Pilot") << "the record comes with it";
  // A second handle on the same files sees the same.
  const GameData other = GameData::Open(dir.Options());
  EXPECT_EQ(Listed(other, 500), (std::vector<int>{3, 9}));
  // Put, an update of two players at once and a plain record write all keep it.
  PlayerRecord moved = data.GetPlayer(3);
  moved.Sector = 501;
  data.PutPlayer(3, moved);
  data.UpdateTogether(
      [](PlayerRecord& a, PlayerRecord& b) {
        a.Sector = 502;
        b.Sector = 502;
      },
      PlayerRef(9), PlayerRef(4));
  DataRecord raw = data.GetRecord(3);
  raw.SetInt(PlayerRecord::kSectorSlot, 503);
  data.PutRecord(3, raw);
  EXPECT_TRUE(Listed(other, 500).empty());
  EXPECT_TRUE(Listed(other, 501).empty());
  EXPECT_EQ(Listed(other, 502), (std::vector<int>{4, 9}));
  EXPECT_EQ(Listed(other, 503), (std::vector<int>{3}));
}

// A sector holds more ships than one bucket: the chain grows, and ships
// leaving and coming back reuse its slots instead of growing the file.
TEST(LocationIndex, ACrowdedSectorChainsBucketsAndReusesThem) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), kPlayers);
  std::vector<int> all;
  for (int p = 2; p <= kPlayers + 1; ++p) {
    Place(data, p, 1);
    all.push_back(p);
  }
  EXPECT_EQ(Listed(data, 1), all);
  const std::uintmax_t grown = IndexSize(dir);
  for (int round = 0; round < 3; ++round) {
    for (int p = 2; p <= kPlayers + 1; ++p) Place(data, p, 2 + p % 7);
    EXPECT_TRUE(Listed(data, 1).empty());
    for (int p = 2; p <= kPlayers + 1; ++p) Place(data, p, 1);
    EXPECT_EQ(Listed(data, 1), all);
  }
  EXPECT_LE(IndexSize(dir), grown + 7 * 4 * LocationIndex::kRecordLength) << "each sector's chain at most its crowd";
  // The exact bound: a new bucket only for the 16th ship of a sector.
  testing::TempDir fresh;
  GameData few = testing::MakeBlankGame(fresh.Options(), kPlayers);
  for (int p = 2; p < 2 + LocationIndex::kSlots; ++p) Place(few, p, 1);
  const std::uintmax_t full = IndexSize(fresh);
  Place(few, 2 + LocationIndex::kSlots, 1);
  EXPECT_EQ(IndexSize(fresh), full + LocationIndex::kRecordLength);
  EXPECT_EQ(Listed(few, 1).size(), static_cast<std::size_t>(LocationIndex::kSlots + 1));
}

// The program stops (as a kill would) at each write of a change that moves
// ships: whatever it left, each ship is listed in exactly the sector its
// record names, and the index goes on working.
TEST(LocationIndex, AKillAtAnyWriteNeverShowsAShipInTwoSectorsOrInNone) {
  struct Case {
    const char* what;
    std::function<void(GameData&)> change;
  };
  const Case cases[] = {
      {"a move", [](GameData& d) { d.UpdatePlayer(3, [](PlayerRecord& p) { p.Sector = 20; }); }},
      {"a kill",
       [](GameData& d) {
         d.UpdatePlayer(3, [](PlayerRecord& p) {
           p.Sector = 0;
           p.KilledBy = 4;
         });
       }},
      {"a deletion", [](GameData& d) { d.UpdatePlayer(3, [](PlayerRecord& p) { p.NameLength = 0; }); }},
      {"a new ship", [](GameData& d) { Place(d, 5, 10); }},
      {"two ships at once",
       [](GameData& d) {
         d.UpdateTogether(
             [](PlayerRecord& a, PlayerRecord& b) {
               a.Sector = 0;
               b.Sector = 20;
             },
             PlayerRef(4), PlayerRef(3));
       }},
      {"the 16th ship of a sector", [](GameData& d) { Place(d, 20, 10); }},
  };
  struct Stop {};
  for (const Case& c : cases) {
    for (int stopAt = 1;; ++stopAt) {
      testing::TempDir dir;
      GameData data = testing::MakeBlankGame(dir.Options(), kPlayers);
      Place(data, 3, 10);
      Place(data, 4, 10);
      for (int p = 6; p < 6 + LocationIndex::kSlots - 2; ++p) Place(data, p, 10);  // sector 10 holds 15
      int writes = 0;
      SetWriteObserver([&](const std::string&, std::int64_t) {
        if (++writes == stopAt) throw Stop{};
      });
      bool stopped = false;
      try {
        c.change(data);
      } catch (const Stop&) {
        stopped = true;
      }
      SetWriteObserver({});
      GameData after = GameData::Open(dir.Options());
      for (const int p : {3, 4, 5, 20}) {
        const PlayerRecord r = after.GetPlayer(p);
        const std::vector<int> expected = r.InUse() && r.Sector > 0 ? std::vector<int>{r.Sector} : std::vector<int>{};
        EXPECT_EQ(SectorsListing(after, p), expected) << c.what << ", stopped at write " << stopAt << ", player " << p;
      }
      // Moving on from what was left keeps every list right.
      for (const int p : {3, 4, 5, 20}) Place(after, p, 30 + p);
      for (const int p : {3, 4, 5, 20}) {
        EXPECT_EQ(Listed(after, 30 + p), std::vector<int>{p}) << c.what << ", stopped at write " << stopAt;
      }
      EXPECT_EQ(Listed(after, 10).size(), static_cast<std::size_t>(LocationIndex::kSlots - 2)) << c.what;
      if (!stopped) break;  // every write of the change has had its stop
    }
  }
}

// Each kind of damage: the next use finds it, rebuilds the file from the
// records and lists the ships right.
TEST(LocationIndex, ADamagedIndexIsRebuiltFromTheRecords) {
  struct Case {
    const char* what;
    std::function<void(const testing::TempDir&)> damage;
  };
  auto poke = [](const testing::TempDir& dir, long offset, std::int32_t value) {
    std::FILE* f = std::fopen(dir.File(kLocationIndexFile).c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, offset, SEEK_SET);
    std::fwrite(&value, sizeof value, 1, f);
    std::fclose(f);
  };
  const long head10 = (2 + 10 - 1) * LocationIndex::kRecordLength;
  const Case cases[] = {
      {"missing", [](const testing::TempDir& d) { std::filesystem::remove(d.File(kLocationIndexFile)); }},
      {"emptied", [](const testing::TempDir& d) { std::filesystem::resize_file(d.File(kLocationIndexFile), 0); }},
      {"cut short", [](const testing::TempDir& d) { std::filesystem::resize_file(d.File(kLocationIndexFile), 640); }},
      {"a rebuild cut short", [&](const testing::TempDir& d) { poke(d, 16, 0); }},
      {"another player count", [&](const testing::TempDir& d) { poke(d, 8, 99); }},
      {"a chain running back", [&](const testing::TempDir& d) { poke(d, head10, 5); }},
      {"a chain beyond the file", [&](const testing::TempDir& d) { poke(d, head10, 1 << 30); }},
      {"a slot naming no player", [&](const testing::TempDir& d) { poke(d, head10 + 8, 7777); }},
      {"the game file replaced",
       [](const testing::TempDir& d) {
         const std::string path = d.File(kGameDataFile);
         std::filesystem::copy_file(path, path + ".copy");
         std::filesystem::rename(path + ".copy", path);
       }},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    {
      GameData data = testing::MakeBlankGame(dir.Options(), kPlayers);
      Place(data, 3, 10);
      Place(data, 4, 11);
    }
    // What the index cannot know of: a record changed behind its back, as
    // a restored copy of the game file would be.
    {
      GameData raw = GameData::Open(dir.Options());
      DataRecord r = raw.GetRecord(4);
      r.SetInt(PlayerRecord::kSectorSlot, 10);
      raw.File().Put(4, r.bytes);
    }
    c.damage(dir);
    GameData data = GameData::Open(dir.Options());
    // Ship 4 shows in sector 10 only when the index was made again.
    EXPECT_EQ(Listed(data, 10), (std::vector<int>{3, 4})) << c.what << ": rebuilt from the records";
    Place(data, 3, 12);
    EXPECT_EQ(Listed(data, 12), std::vector<int>{3}) << c.what;
    EXPECT_EQ(Listed(data, 10), std::vector<int>{4}) << c.what;
  }
}

// A record changed behind the index's back (a game file restored over the
// old one in place) is shown again once the sysop or the day's run rebuilds
// the index.
TEST(LocationIndex, ARebuildBringsBackWhatTheIndexMissed) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), kPlayers);
  Place(data, 3, 10);
  DataRecord r = data.GetRecord(3);
  r.SetInt(PlayerRecord::kSectorSlot, 11);
  data.File().Put(3, r.bytes);
  EXPECT_TRUE(Listed(data, 11).empty()) << "nothing told the index";
  EXPECT_TRUE(Listed(data, 10).empty()) << "but the record is checked";
  data.RebuildLocationIndex();
  EXPECT_EQ(Listed(data, 11), std::vector<int>{3});
}

// In network mode a display takes no lock of the ships' records: a node
// that holds one (a write under way) neither waits for the display nor
// keeps it waiting, and the display still lists the ship.
TEST(LocationIndex, ADisplayTakesNoLockOfTheShipsItShows) {
  testing::TempDir dir;
  {
    GameData data = testing::MakeBlankGame(dir.Options(), kPlayers);
    Place(data, 3, 10);
    Place(data, 4, 10);
  }
  GameData writer = GameData::Open(dir.Options(true));
  RecordLock held(writer.File(), 3);  // another open file: a lock of another node
  GameData display = GameData::Open(dir.Options(true));
  const long before = LockCallCount();
  EXPECT_EQ(Listed(display, 10), (std::vector<int>{3, 4}));
  EXPECT_EQ(LockCallCount() - before, 2) << "the index header's read lock and its release only";
}

// Nodes moving their own ships all the time while another rebuilds the index
// again and again: no move is lost to a rebuild, and no lock waits forever.
TEST(LocationIndex, NodesMovingShipsBesideRebuildsLoseNoShip) {
  testing::TempDir dir;
  testing::MakeBlankGame(dir.Options(), kPlayers);
  constexpr int kMovers = 6;
  constexpr int kShipsEach = 5;
  constexpr int kMoves = 150;
  std::vector<pid_t> children;
  for (int node = 0; node <= kMovers; ++node) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        GameData data = GameData::Open(dir.Options(true));
        for (int i = 0; i < kMoves; ++i) {
          if (node == kMovers) {
            data.RebuildLocationIndex();
            continue;
          }
          const int ship = 2 + node * kShipsEach + i % kShipsEach;
          Place(data, ship, 1 + (ship * 7 + i) % 40);
          const PlayerRecord r = data.GetPlayer(ship);
          const std::vector<int> here = Listed(data, r.Sector);
          if (std::find(here.begin(), here.end(), ship) == here.end()) status = 2;
        }
      } catch (...) {
        status = 1;
      }
      _exit(status);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  GameData data = GameData::Open(dir.Options(true));
  for (int ship = 2; ship < 2 + kMovers * kShipsEach; ++ship) {
    EXPECT_EQ(SectorsListing(data, ship), std::vector<int>{data.GetPlayer(ship).Sector}) << ship;
  }
}

}  // namespace
}  // namespace starlane
