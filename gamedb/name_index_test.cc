#include "gamedb/name_index.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "gamedb/config.h"
#include "gamedb/errors.h"
#include "gamedb/players.h"
#include "gamedb/testing.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using testing::MakeBlankGame;
using testing::TempDir;

// Two long names that share their first 33 characters, and names that begin
// one another.
const std::string kLongA = "Bartholomew Fitzwilliam Montgomery Senior";
const std::string kLongB = "Bartholomew Fitzwilliam Montgomery Junior";
const std::vector<std::string> kNames = {"Bob", "Bob Builder", "Ann", "Ann Pilot", kLongA, kLongB};

int Claim(const FileOptions& files, GameData& data, const std::string& name) {
  return ClaimPlayerSlot(
      files, data, name, [](int) { return true; }, [](PlayerRecord&) {});
}

// Players written straight into the records, as a game from before the
// index (or a sysop's tool) leaves them.
void WriteName(GameData& data, int p, const std::string& field) {
  data.UpdatePlayer(p, [&](PlayerRecord& r) {
    r.Name = field;
    r.NameLength = static_cast<std::int16_t>(field.size());
  });
}

TEST(NameIndex, EveryNameFindsItsOwnSlotAndNoOther) {
  TempDir dir;
  const FileOptions files = dir.Options();
  GameData data = MakeBlankGame(files, 10);
  std::vector<int> slots;
  for (const std::string& name : kNames) slots.push_back(Claim(files, data, name));
  ASSERT_EQ(slots, (std::vector<int>{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(TrimRight(data.GetPlayer(6).Name), NameFieldPart(kLongA));
  EXPECT_EQ(data.GetPlayer(6).Name.substr(0, 33), data.GetPlayer(7).Name.substr(0, 33));

  for (std::size_t i = 0; i < kNames.size(); ++i) {
    SCOPED_TRACE(kNames[i]);
    EXPECT_EQ(FindPlayerNamed(files, data, kNames[i]), slots[i]);
    EXPECT_EQ(PlayersNamedLike(files, data, " " + ToUpper(kNames[i]) + " "), std::vector<int>{slots[i]});
    EXPECT_EQ(WholePlayerName(files, data, slots[i]), kNames[i]);
    EXPECT_EQ(WholePlayerNames(files, data)[static_cast<std::size_t>(slots[i])], kNames[i]);
  }
  for (const std::string& stranger :
       {std::string("Bo"), std::string("Bob Build"), NameFieldPart(kLongA), kLongA + " Third", std::string("ann")}) {
    SCOPED_TRACE(stranger);
    EXPECT_EQ(FindPlayerNamed(files, data, stranger), 0);
  }
  // A name already carried is not given a second slot.
  EXPECT_EQ(Claim(files, data, kLongB), -1);
  EXPECT_EQ(Claim(files, data, "Ann"), -1);
  EXPECT_FALSE(CheckNameIndex(files, data));
}

// Names longer than the text an entry keeps are told apart by the hash of
// the whole name, and shown as far as the entry keeps them.
TEST(NameIndex, NamesLongerThanTheKeptTextAreComparedWhole) {
  TempDir dir;
  const FileOptions files = dir.Options();
  GameData data = MakeBlankGame(files, 4);
  const std::string base(150, 'x');
  const std::string first = "Q" + base + " One", second = "Q" + base + " Two";
  EXPECT_EQ(Claim(files, data, first), 2);
  EXPECT_EQ(Claim(files, data, second), 3);
  EXPECT_EQ(FindPlayerNamed(files, data, first), 2);
  EXPECT_EQ(FindPlayerNamed(files, data, second), 3);
  EXPECT_EQ(FindPlayerNamed(files, data, "Q" + base), 0);
  EXPECT_TRUE(first.starts_with(WholePlayerName(files, data, 2)));
  EXPECT_GE(WholePlayerName(files, data, 2).size(), 80u);
}

TEST(NameIndex, DeletionRenameAndReuseFollowTheRecords) {
  TempDir dir;
  const FileOptions files = dir.Options();
  GameData data = MakeBlankGame(files, 4);
  GameConfig config;
  const int a = Claim(files, data, kLongA);
  const int b = Claim(files, data, kLongB);
  const std::int32_t stampA = data.GetPlayer(a).ShipStamp;
  EXPECT_NE(stampA, 0);
  EXPECT_NE(stampA, data.GetPlayer(b).ShipStamp);

  DeletePlayer(files, config, data, a);
  EXPECT_EQ(FindPlayerNamed(files, data, kLongA), 0);
  EXPECT_EQ(FindPlayerNamed(files, data, kLongB), b);
  // The freed slot goes to the next new player, with a stamp of its own.
  EXPECT_EQ(Claim(files, data, "Cid"), a);
  EXPECT_NE(data.GetPlayer(a).ShipStamp, stampA);
  EXPECT_EQ(FindPlayerNamed(files, data, kLongA), 0);

  ChangePlayerNamed(files, data, b, "Dee Vee", [](PlayerRecord& r) { return r.InUse(); });
  EXPECT_EQ(FindPlayerNamed(files, data, kLongB), 0);
  EXPECT_EQ(FindPlayerNamed(files, data, "Dee Vee"), b);
  // A rename of a slot freed meanwhile names nothing.
  DeletePlayer(files, config, data, b);
  ChangePlayerNamed(files, data, b, "Eve", [](PlayerRecord& r) { return r.InUse(); });
  EXPECT_FALSE(data.GetPlayer(b).InUse());
  EXPECT_EQ(FindPlayerNamed(files, data, "Eve"), 0);
  EXPECT_FALSE(CheckNameIndex(files, data));
}

// A game whose records were written without the index: it is built when
// first needed. A name that fills the field may be the cut of a longer one:
// the first caller whose whole name begins with it takes it, and from then
// on a second long name with the same beginning is a new player.
// A group of slots freed at once: those `accept` takes lose their names
// and entries, the others keep theirs; the group must be in record order.
TEST(NameIndex, AGroupOfSlotsFreedTogetherFreesOnlyWhatIsAccepted) {
  TempDir dir;
  const FileOptions files = dir.Options(true);
  GameData data = MakeBlankGame(files, 6);
  const std::vector<std::string> names = {"Ann", "Bob", kLongA, "Cid", kLongB};  // slots 2 .. 6
  for (const std::string& name : names) ASSERT_GT(Claim(files, data, name), 0);
  const int group[] = {2, 4, 5, 6};
  const auto freed = FreePlayerSlots(files, data, group, [](int p, const PlayerRecord&) { return p != 5; });
  ASSERT_EQ(freed.size(), 4u);
  for (std::size_t i = 0; i < freed.size(); ++i) {
    const int p = group[i];
    EXPECT_EQ(freed[i].has_value(), p != 5) << p;
    if (freed[i]) {
      EXPECT_EQ(TrimRight(freed[i]->Name), NameFieldPart(names[static_cast<std::size_t>(p - 2)]))
          << "the record as it was";
    }
    EXPECT_EQ(data.GetPlayer(p).InUse(), p == 5) << p;
    EXPECT_EQ(FindPlayerNamed(files, data, names[static_cast<std::size_t>(p - 2)]), p == 5 ? 5 : 0) << p;
  }
  EXPECT_EQ(FindPlayerNamed(files, data, "Bob"), 3);
  EXPECT_FALSE(CheckNameIndex(files, data)) << "the index agrees with every record";
  const int unordered[] = {3, 2};
  EXPECT_THROW(FreePlayerSlots(files, data, unordered, [](int, const PlayerRecord&) { return true; }), GameError);
  EXPECT_TRUE(data.GetPlayer(3).InUse());
}

TEST(NameIndex, RecordsWrittenWithoutTheIndexAreFoundAndALostWholeNameIsTakenOnce) {
  TempDir dir;
  const FileOptions files = dir.Options();
  GameData data = MakeBlankGame(files, 5);
  WriteName(data, 3, "Zed");
  WriteName(data, 4, NameFieldPart(kLongA));
  EXPECT_EQ(FindPlayerNamed(files, data, "Zed"), 3);
  EXPECT_EQ(FindPlayerNamed(files, data, kLongA), 4);
  EXPECT_EQ(WholePlayerName(files, data, 4), kLongA);
  EXPECT_EQ(FindPlayerNamed(files, data, kLongB), 0);
  EXPECT_EQ(Claim(files, data, kLongB), 2);
  EXPECT_EQ(FindPlayerNamed(files, data, kLongA), 4);
  EXPECT_EQ(FindPlayerNamed(files, data, kLongB), 2);

  // A player added behind the index's back is found all the same.
  WriteName(data, 5, "Late Comer");
  EXPECT_EQ(FindPlayerNamed(files, data, "Late Comer"), 5);
  EXPECT_EQ(PlayersNamedLike(files, data, "late comer"), std::vector<int>{5});
}

// A damaged or missing file is rebuilt from the records; whole names whose
// entries survived are kept.
TEST(NameIndex, ADamagedIndexIsRebuiltKeepingTheWholeNamesItStillHolds) {
  TempDir dir;
  const FileOptions files = dir.Options();
  GameData data = MakeBlankGame(files, 6);
  for (const std::string& name : kNames) Claim(files, data, name);
  const std::string path = files.PathOf(kNameIndexFile);
  {
    // Garbage over the header and over kLongB's entry (slot 7).
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::string junk(40, '\x5a');
    f.seekp(0);
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    f.seekp(128 * 6 + 10);
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  EXPECT_EQ(FindPlayerNamed(files, data, kLongA), 6);
  EXPECT_EQ(FindPlayerNamed(files, data, "Bob"), 2);
  EXPECT_EQ(FindPlayerNamed(files, data, "Bob Builder"), 3);
  EXPECT_FALSE(CheckNameIndex(files, data));

  {
    // The buckets lost, the header and the entries sound.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::string zeros(256, '\0');
    f.seekp(128 * 7);
    f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  EXPECT_EQ(FindPlayerNamed(files, data, kLongB), 7);
  EXPECT_EQ(PlayersNamedLike(files, data, "bob"), std::vector<int>{2});
  EXPECT_FALSE(CheckNameIndex(files, data));

  std::remove(path.c_str());
  EXPECT_EQ(FindPlayerNamed(files, data, "Ann Pilot"), 5);
  EXPECT_FALSE(CheckNameIndex(files, data));
  // An entry that disagrees with its record is caught by the daily check.
  WriteName(data, 4, "Someone Else");
  EXPECT_TRUE(CheckNameIndex(files, data));
  EXPECT_EQ(FindPlayerNamed(files, data, "Ann"), 0);
  EXPECT_EQ(FindPlayerNamed(files, data, "Someone Else"), 4);
}

// A process killed at any write of a change to the index or the record
// leaves every other name finding its own slot, the changed slot found by
// its old or its new name (never another's), and one slot for a name.
TEST(NameIndex, AKillAtAnyWriteNeverPointsANameAtTheWrongShip) {
  struct Change {
    const char* what;
    std::function<void(const FileOptions&, GameData&)> run;
    std::string oldName, newName;  // the names slot 4 may answer to afterwards
  };
  const std::vector<Change> changes = {
      {"new player", [](const FileOptions& f, GameData& d) { Claim(f, d, kLongB); }, "", kLongB},
      {"rename",
       [](const FileOptions& f, GameData& d) {
         ChangePlayerNamed(f, d, 3, "Ann Pilot Two", [](PlayerRecord& r) { return r.InUse(); });
       },
       "Ann Pilot", "Ann Pilot Two"},
      {"deletion", [](const FileOptions& f, GameData& d) { DeletePlayer(f, GameConfig{}, d, 3); }, "Ann Pilot", ""},
      {"a group of slots freed",
       [](const FileOptions& f, GameData& d) {
         const int group[] = {3, 5};  // slot 5 is free already
         FreePlayerSlots(f, d, group, [](int, const PlayerRecord& r) { return r.InUse(); });
       },
       "Ann Pilot", ""},
  };
  for (const Change& change : changes) {
    for (int killAt = 1;; ++killAt) {
      SCOPED_TRACE(std::string(change.what) + ", killed at write " + std::to_string(killAt));
      TempDir dir;
      const FileOptions files = dir.Options(true);
      GameData data = MakeBlankGame(files, 5);
      ASSERT_EQ(Claim(files, data, kLongA), 2);
      ASSERT_EQ(Claim(files, data, "Ann Pilot"), 3);
      data.Close();
      const pid_t child = ::fork();
      if (child == 0) {
        int writes = 0;
        AfterNameIndexWrite() = [&] {
          if (++writes == killAt) ::_exit(9);
        };
        GameData mine = GameData::Open(files);
        change.run(files, mine);
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      data = GameData::Open(files);
      EXPECT_EQ(FindPlayerNamed(files, data, kLongA), 2);
      const int claimedSlot = change.newName == kLongB ? 4 : 3;
      const int byOld = change.oldName.empty() ? 0 : FindPlayerNamed(files, data, change.oldName);
      const int byNew = change.newName.empty() ? 0 : FindPlayerNamed(files, data, change.newName);
      EXPECT_TRUE(byOld == 0 || byOld == claimedSlot) << byOld;
      EXPECT_TRUE(byNew == 0 || byNew == claimedSlot) << byNew;
      EXPECT_FALSE(byOld != 0 && byNew != 0);
      if (change.newName == kLongB) {
        // The name has one slot, however often it is claimed again.
        const int again = Claim(files, data, kLongB);
        EXPECT_TRUE(byNew == 0 ? again > 0 : again == -1) << again;
        EXPECT_EQ(PlayersNamedLike(files, data, kLongB).size(), 1u);
      }
      EXPECT_FALSE(CheckNameIndex(files, data));
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
      ASSERT_LT(killAt, 40);
    }
  }
}

// Nodes that create the same new player at once give the name one slot.
TEST(NameIndex, NodesClaimingOneNameAtOnceGiveItOneSlot) {
  TempDir dir;
  const FileOptions files = dir.Options(true);
  GameData data = MakeBlankGame(files, 20);
  data.Close();
  std::vector<pid_t> children;
  for (int n = 0; n < 8; ++n) {
    const pid_t child = ::fork();
    if (child == 0) {
      GameData mine = GameData::Open(files);
      const int got = Claim(files, mine, n % 2 == 0 ? kLongA : kLongB);
      ::_exit(got > 0 ? 1 : got == -1 ? 2 : 3);
    }
    children.push_back(child);
  }
  int claimed = 0, refused = 0;
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    claimed += WEXITSTATUS(status) == 1;
    refused += WEXITSTATUS(status) == 2;
  }
  EXPECT_EQ(claimed, 2);
  EXPECT_EQ(refused, 6);
  data = GameData::Open(files);
  EXPECT_EQ(PlayersNamedLike(files, data, kLongA).size(), 1u);
  EXPECT_EQ(PlayersNamedLike(files, data, kLongB).size(), 1u);
}

}  // namespace
}  // namespace starlane
