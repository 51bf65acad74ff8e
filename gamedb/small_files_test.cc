/*
 * Runs the game's message, name, team and news operations, the removal of a player and the
 * recording of a death on real files, then reads the stored records back. The file tests each work
 * in a temporary directory of their own, so they share no state and first create the files they
 * need. In both message files record 1 is a header that holds the number of the last record in
 * use, so messages begin at record 2. Erasing a message only clears its record; a compaction
 * closes the gaps and so changes record numbers. The last tests cover file lookup and password
 * storage.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "gamedb/messages.h"
#include "gamedb/names.h"
#include "gamedb/news.h"
#include "gamedb/players.h"
#include "gamedb/secrets.h"
#include "gamedb/teams.h"
#include "gamedb/testing.h"
#include "gamedb/text_file.h"

namespace starlane {
namespace {

// Opens the file by name on every call, because a compaction renames a new file into place and a
// handle opened earlier would still read the old one.
PlayerMessage MessageAt(const FileOptions& o, int n) {
  return DecodePlayerMessage(RecordFile::Open(o, kPlayerMessageFile, kPlayerMessageLength).Get(n));
}

RadioMessage RadioAt(const FileOptions& o, int n) {
  return DecodeRadioMessage(RecordFile::Open(o, kRadioMessageFile, kRadioMessageLength).Get(n));
}

TEST(PlayerMessages, SameAttackerMergesAnotherStartsANewRecord) {
  testing::TempDir dir;
  FileOptions o = dir.Options();
  CreatePlayerMessageFile(o);
  // An empty file already has 100 records, so the record count does not tell how many messages
  // there are; the header's To does.
  EXPECT_EQ(RecordFile::Open(o, kPlayerMessageFile, 8).RecordCount(), 100);
  RecordFighterLoss(o, 5, 3, 10);
  RecordFighterLoss(o, 5, 3, 7);  // merged
  RecordFighterLoss(o, 5, kCabal, 2);
  RecordFighterLoss(o, 5, 3, 1);  // another attacker came between: a new record
  PlayerMessage head = MessageAt(o, 1);
  // Four losses fill three records, 2 to 4, because the second was merged: To is 4, the last
  // record in use. Type is no count of waiting messages, since a compaction sets it to 0 while
  // messages remain.
  EXPECT_EQ(head.To, 4);
  EXPECT_EQ(head.Type, 4);
  EXPECT_EQ(MessageAt(o, 2).Count, 17);
  EXPECT_EQ(MessageAt(o, 3).ByWhom, kCabal);
  EXPECT_EQ(MessageAt(o, 4).Count, 1);

  auto taken = TakePlayerMessages(o, 5);
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].Count, 17);
  EXPECT_TRUE(TakePlayerMessages(o, 5).empty());
}

// Files of many messages, ending just below, at and above the runs the
// search reads at once: every message of the player is taken once, in
// order, and the others stay unread.
TEST(PlayerMessages, EveryMessageOfManyIsTakenOnce) {
  for (const int messages : {1, 511, 512, 513, 1100}) {
    testing::TempDir dir;
    FileOptions o = dir.Options();
    CreatePlayerMessageFile(o);
    // The recipients alternate, so no loss follows another to the same player and nothing merges:
    // each call makes a record of its own. The count is the call's number, which lets the checks
    // below prove the order.
    for (int i = 1; i <= messages; ++i) RecordFighterLoss(o, i % 2 == 0 ? 5 : 6, 3, i);
    const std::vector<PlayerMessage> taken = TakePlayerMessages(o, 5);
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(messages / 2)) << messages;
    // Player 5 gets the even calls, so the counts run 2, 4, 6 and on. With 513 messages that is
    // 256 for player 5 and 257 for player 6, the last one counting 513. With a single message
    // player 5 has none and the result is empty.
    for (std::size_t k = 0; k < taken.size(); ++k) EXPECT_EQ(taken[k].Count, 2 * static_cast<int>(k) + 2) << messages;
    EXPECT_TRUE(TakePlayerMessages(o, 5).empty()) << messages;
    const std::vector<PlayerMessage> others = TakePlayerMessages(o, 6);
    ASSERT_EQ(others.size(), static_cast<std::size_t>((messages + 1) / 2)) << messages;
    EXPECT_EQ(others.back().Count, messages % 2 == 1 ? messages : messages - 1) << messages;
  }
}

TEST(PlayerMessages, MergeNeverOverflowsTheCount) {
  testing::TempDir dir;
  FileOptions o = dir.Options();
  CreatePlayerMessageFile(o);
  RecordFighterLoss(o, 5, 3, 32000);
  // A merge would give 33000, above the 32767 a signed 16-bit field can hold, so the second loss
  // must start record 3 and leave record 2 as it was.
  RecordFighterLoss(o, 5, 3, 1000);
  EXPECT_EQ(MessageAt(o, 2).Count, 32000);
  EXPECT_EQ(MessageAt(o, 3).Count, 1000);
}

TEST(PlayerMessages, Compaction) {
  testing::TempDir dir;
  FileOptions o = dir.Options();
  CreatePlayerMessageFile(o);
  RecordFighterLoss(o, 5, 3, 1);
  RecordFighterLoss(o, 6, 3, 2);
  RecordFighterLoss(o, 7, 3, 3);
  // Frees record 3, between two unread messages. The compaction then moves the message for player
  // 7 from record 4 to 3 and keeps the order.
  TakePlayerMessages(o, 6);
  CompactPlayerMessages(o);
  EXPECT_EQ(MessageAt(o, 1).To, 3);
  EXPECT_EQ(MessageAt(o, 1).Type, 0);
  EXPECT_EQ(MessageAt(o, 2).To, 5);
  EXPECT_EQ(MessageAt(o, 3).To, 7);

  TakePlayerMessages(o, 5);
  TakePlayerMessages(o, 7);
  CompactPlayerMessages(o);
  PlayerMessage head = MessageAt(o, 1);
  // With every message taken, only the header itself is in use, so To is 1 and not 0.
  EXPECT_EQ(head.To, 1);
  EXPECT_EQ(head.Type, 0);
}

TEST(RadioMessages, AMessageMovedByACompactionIsChangedWhereItIsNow) {
  testing::TempDir dir;
  FileOptions o = dir.Options();
  CreateRadioMessageFile(o);
  const ClockReading now{2026, 12, 22, 9, 0, 0, 0};
  SendRadioMessage(o, 4, 3, "Old", "gone", now, 356);    // record 2
  SendRadioMessage(o, 5, 3, "Shown", "read", now, 356);  // record 3
  const RadioMessage shown = RadioAt(o, 3);
  // While the player reads it: record 2 is erased, the file compacted (the
  // message moves to 2) and a new message to the same player takes record 3.
  RecordFile f = RecordFile::Open(o, kRadioMessageFile, kRadioMessageLength);
  RadioMessage old = RadioAt(o, 2);
  old.Active = 0;
  f.Put(2, EncodeRadioMessage(old));
  CompactRadioMessages(o);
  // Both messages to player 5 have the same sender and time and differ only in subject and text.
  // An update that trusted the number 3 would therefore erase this unread one.
  EXPECT_EQ(SendRadioMessage(o, 5, 3, "Newer", "unread", now, 356), 3);

  EXPECT_TRUE(UpdateRadioMessage(o, 3, shown, [](RadioMessage& m) { m.Active = 0; }));
  EXPECT_EQ(RadioAt(o, 2).Active, 0) << "the message shown is erased";
  EXPECT_EQ(RadioAt(o, 3).Active, 1) << "the newer one is not";
  // Record 2 no longer equals the message shown, as its Active is now 0, and record 3 is another
  // message. Nothing matches, so nothing is changed.
  EXPECT_FALSE(UpdateRadioMessage(o, 3, shown, [](RadioMessage& m) { m.Active = 0; })) << "gone";
}

TEST(RadioMessages, ToAllIsActive20AndFreeSlotsAreReused) {
  testing::TempDir dir;
  FileOptions o = dir.Options();
  CreateRadioMessageFile(o);
  ClockReading now;
  now.year = 2026;
  now.month = 12;
  now.day = 22;
  now.hour = 9;
  EXPECT_EQ(SendRadioMessage(o, kRadioToAll, 3, "Hi all", "Hello", now, 356), 2);
  EXPECT_EQ(SendRadioMessage(o, 4, 3, "Hi", "You", now, 356), 3);
  RadioMessage all = RadioAt(o, 2);
  EXPECT_EQ(all.Active, 20);
  EXPECT_EQ(all.To, kRadioToAll);
  EXPECT_EQ(all.Sent, "12-22-2026 at 09:00:00");
  EXPECT_EQ(all.SentDay, 356);
  EXPECT_EQ(RadioAt(o, 3).Active, 1);
  EXPECT_EQ(RadioAt(o, 1).Active, 3);

  RecordFile f = RecordFile::Open(o, kRadioMessageFile, kRadioMessageLength);
  RadioMessage freed = all;
  freed.Active = 0;
  f.Put(2, EncodeRadioMessage(freed));
  // The new message takes the freed record 2 instead of record 4, so the header's last record
  // stays 3.
  EXPECT_EQ(SendRadioMessage(o, 5, 3, "Again", "x", now, 356), 2);
  EXPECT_EQ(RadioAt(o, 1).Active, 3);

  RadioMessage third = RadioAt(o, 2);
  third.Active = 0;
  f.Put(2, EncodeRadioMessage(third));
  // Record 2 is free again, so the message to player 4 moves down from 3 to 2 and the header
  // follows it.
  CompactRadioMessages(o);
  EXPECT_EQ(RadioAt(o, 1).Active, 2);
  EXPECT_EQ(RadioAt(o, 2).To, 4);
}

TEST(NameFile, LookUpAddAndRemoval) {
  testing::TempDir dir;
  FileOptions o = dir.Options();
  CreateNameFile(o);
  AddName(o, "John Smith", "Raven");
  AddName(o, "Raven", "Falcon");  // a caller whose BBS name is another's alias
  AddName(o, "Ann Lee", "Comet");
  EXPECT_EQ(LookUpAlias(o, "John Smith"), "Raven");
  EXPECT_EQ(LookUpAlias(o, "john smith"), std::nullopt);
  EXPECT_TRUE(AliasInUse(o, "Comet"));

  // Removal goes by the alias column alone: the first caller's record goes, while the caller whose
  // real name is Raven keeps the alias Falcon.
  RemoveNameByAlias(o, "Raven");
  EXPECT_EQ(LookUpAlias(o, "John Smith"), std::nullopt);
  EXPECT_EQ(LookUpAlias(o, "Raven"), "Falcon");
  EXPECT_EQ(LookUpAlias(o, "Dummy"), "Dummy");
  EXPECT_TRUE(RecordFile::Exists(o, kNameBackupFile));

  RemoveNamesByRealName(o, "Ann Lee");
  EXPECT_FALSE(AliasInUse(o, "Comet"));
  // Four records less the two removed leaves the Dummy record and Raven's.
  EXPECT_EQ(RecordFile::Open(o, kNameFile, kNameRecordLength).RecordCount(), 2);
}

TEST(Teams, CreateTakesTheFirstFreeSlot) {
  testing::TempDir dir;
  FileOptions o = dir.Options();
  CreateTeamFile(o);
  EXPECT_EQ(CreateTeam(o, "Red Giants", "pw", 3), 1);
  EXPECT_EQ(CreateTeam(o, "Blue Dwarfs", "pw2", 4), 2);
  // A Captain of 0 is what marks a team record as free. The next team therefore takes slot 1
  // again, although slot 2 is in use and the file could grow to 3.
  UpdateTeam(o, 1, [](TeamRecord& t) { t.Captain = 0; });
  EXPECT_EQ(CreateTeam(o, "Novas", "x", 5), 1);
  TeamRecord t = GetTeam(o, 1);
  EXPECT_EQ(t.TeamName.substr(0, 5), "Novas");
  EXPECT_EQ(t.Members, 1);
  EXPECT_EQ(t.Captain, 5);
}

TEST(News, NothingIsAddedWhileSysopMessagesAreOff) {
  testing::TempDir dir;
  FileOptions o = dir.Options();
  GameData data = testing::MakeBlankGame(o, 2);
  EXPECT_TRUE(AppendNews(o, data, "first"));
  // The switch is set between two calls on the same game data, so the second call has to see the
  // new value; it returns false and leaves the file alone.
  data.UpdateGeneral([](GeneralRecord& g) { g.SysopMessagesOff = 1; });
  EXPECT_FALSE(AppendNews(o, data, "second"));
  auto lines = ReadTextLines(dir.File(kNewsFile));
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, std::vector<std::string>{"first"});
}

TEST(DeletePlayerTest, RemovesEveryTrace) {
  testing::TempDir dir;
  FileOptions o = dir.Options();
  GameData data = testing::MakeBlankGame(o, 4);
  CreatePlayerMessageFile(o);
  CreateRadioMessageFile(o);
  CreateTeamFile(o);
  CreateNameFile(o);
  GameConfig config;
  config.aliases = 1;
  const int victim = 3;
  data.UpdatePlayer(victim, [](PlayerRecord& p) {
    p.Name = "Raven";
    p.NameLength = 5;
    // CreateTeam writes only the team file, so the membership is set here by hand. It must be 1,
    // the number the first team created below receives.
    p.Team = 1;
    p.Sector = 10;
  });
  data.UpdatePlayer(4, [](PlayerRecord& p) {
    p.KilledBy = victim;
    p.NameLength = 4;
  });
  data.UpdateSector(10, [](SectorRecord& s) {
    s.Fighters = 50;
    s.FighterOwner = victim;
  });
  CreateTeam(o, "Solo", "pw", victim);
  AddName(o, "John Smith", "Raven");
  // This loss becomes record 2, addressed to the victim, and the next becomes record 3, caused by
  // the victim. The first must be cleared, while the second stays for player 4 with its attacker
  // replaced.
  RecordFighterLoss(o, victim, 4, 5);
  RecordFighterLoss(o, 4, victim, 6);
  ClockReading now;
  SendRadioMessage(o, victim, 4, "s", "t", now, 1);

  DeletePlayer(o, config, data, victim);

  PlayerRecord gone = data.GetPlayer(victim);
  EXPECT_EQ(gone.NameLength, 0);
  EXPECT_EQ(gone.Team, 0);
  EXPECT_EQ(data.GetPlayer(4).KilledBy, kDeletedPlayer);
  EXPECT_EQ(data.GetSector(10).FighterOwner, kPirates);
  EXPECT_EQ(data.GetSector(10).Fighters, 50);
  TeamRecord team = GetTeam(o, 1);
  // The victim was the only member, so the count falls from 1 to 0, which also clears the captain
  // and blanks the password. The name stays in the freed record.
  EXPECT_EQ(team.Members, 0);
  EXPECT_EQ(team.Captain, 0);
  EXPECT_EQ(team.TeamPassword, std::string(8, ' '));
  EXPECT_EQ(team.TeamName.substr(0, 4), "Solo");
  EXPECT_EQ(MessageAt(o, 1).Type, 0);
  PlayerMessage toVictim = MessageAt(o, 2);
  EXPECT_EQ(toVictim.To, 0);
  EXPECT_EQ(toVictim.Type, 0);
  EXPECT_EQ(MessageAt(o, 3).ByWhom, kDeletedPlayer);
  EXPECT_EQ(RadioAt(o, 2).Active, 0);
  EXPECT_EQ(LookUpAlias(o, "John Smith"), std::nullopt);
  EXPECT_TRUE(data.Occupants(10).empty()) << "a deleted player is in no sector";
}

TEST(RecordDeathTest, FightersTurnPirateAndTheNewsNamesTheKiller) {
  testing::TempDir dir;
  FileOptions o = dir.Options();
  GameData data = testing::MakeBlankGame(o, 3);
  data.UpdatePlayer(2, [](PlayerRecord& p) {
    p.Name = "Vega";
    p.NameLength = 4;
    p.Sector = 44;
  });
  data.UpdateSector(12, [](SectorRecord& s) {
    s.Fighters = 9;
    s.FighterOwner = 2;
  });
  // The dead player is in sector 44 and the fighters are in sector 12, so ownership has to change
  // wherever the fighters stand, not just where the player died.
  RecordDeath(o, data, 2, kSectorMine);
  EXPECT_EQ(data.GetPlayer(2).KilledBy, kSectorMine);
  EXPECT_EQ(data.GetPlayer(2).Sector, 0);
  EXPECT_EQ(data.GetSector(12).FighterOwner, kPirates);
  auto lines = ReadTextLines(dir.File(kNewsFile));
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->back(), "  -  a Sector Mine killed Vega");
}

TEST(TextFiles, FindFileIgnoringCaseFindsOnlyFiles) {
  testing::TempDir dir;
  // A directory and a file whose names differ only in case stand side by side here, which needs a
  // file system that tells case apart.
  std::filesystem::create_directory(dir.File("DORINFO1.DEF"));
  WriteTextLines(dir.File("dorinfo1.def"), {"BBS"});
  std::filesystem::create_directory(dir.File("DOOR.SYS"));
  WriteTextLines(dir.File("DOOR32.SYS"), {"2"});
  EXPECT_EQ(FindFileIgnoringCase(dir.path(), "DOOR32.SYS"), dir.File("DOOR32.SYS"));
  EXPECT_EQ(FindFileIgnoringCase(dir.path(), "door32.sys"), dir.File("DOOR32.SYS"));
  // A directory of the exact name does not hide the file in another case.
  EXPECT_EQ(FindFileIgnoringCase(dir.path(), "DORINFO1.DEF"), dir.File("dorinfo1.def"));
  EXPECT_EQ(FindFileIgnoringCase(dir.path(), "DOOR.SYS"), std::nullopt);
  // The 12 characters are the 10 of the real name, a zero byte and an X. Cut at the zero byte, as
  // a C string would be, the name would wrongly find the file.
  EXPECT_EQ(FindFileIgnoringCase(dir.path(), std::string("DOOR32.SYS\0X", 12)), std::nullopt);
  EXPECT_EQ(FindFileIgnoringCase(dir.path(), "PCBOARD.SYS"), std::nullopt);
}

TEST(Secrets, HashedPasswordNeverHoldsTheClearText) {
  std::string stored = HashEditorPassword("Swordfish");
  EXPECT_EQ(stored.size(), 33u);
  EXPECT_TRUE(IsHashedPassword(stored));
  EXPECT_EQ(stored.find("Swordfish"), std::string::npos);
  EXPECT_TRUE(EditorPasswordMatches(stored, "Swordfish"));
  EXPECT_FALSE(EditorPasswordMatches(stored, "swordfish"));
  EXPECT_NE(HashEditorPassword("Swordfish"), stored);  // salted
  // A clear password of an older game file.
  EXPECT_TRUE(EditorPasswordMatches("OldPass" + std::string(34, ' '), "OldPass"));
  // A clear password is padded with spaces to 41 characters; the padding is ignored, but a mere
  // beginning of the password must not match.
  EXPECT_FALSE(EditorPasswordMatches("OldPass" + std::string(34, ' '), "OldPas"));
}

}  // namespace
}  // namespace starlane
