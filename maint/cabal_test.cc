/*
 * Checks the Cabal's day against game records that each test lays out for itself. Some tests load
 * a Cabal, set a group's location and size by hand and call one step such as MoveGroup; others
 * write the records first and let RunCabal go through the day. Results are read back from the
 * records, the newspaper, the shown lines and the message files as well as from the Cabal struct,
 * which holds only what the run believes. Battle rounds are random draws, so the expectations
 * compare counts with each other or use very uneven odds. The resume tests kill a run inside a
 * noted step, run it again and look for a step done and reported once.
 */
#include "maint/cabal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "gamedb/messages.h"
#include "gamedb/planets.h"
#include "gamedb/players.h"
#include "gamedb/rankings.h"
#include "gamedb/text.h"
#include "maint/maint_fixture.h"

namespace starlane {
namespace {

using testing::MaintFixture;

// Strength 3, headquarters 20, secondary 30, on a line of sectors 1 .. 60.
struct CabalFixture : MaintFixture {
  // Two wanderers and two attackers make 2 + 2 + 2 = 6 groups: 1 is the headquarters force, 2 the
  // secondary force, 3 and 4 wander, 5 and 6 attack, and 6, being the last, is the hunter. The
  // tests below rely on these numbers.
  CabalFixture() {
    m.data.UpdateGeneral([](GeneralRecord& g) {
      g.CabalStrength = 3;
      g.CabalHQ = 20;
      g.CabalSecondary = 30;
      for (int i = 1; i <= 6; ++i) g.CabalBase(i) = static_cast<std::int16_t>(40 + i);
      g.CabalWanderers = 2;
      g.CabalAttackers = 2;
    });
    Line(1, 60);
  }
  // LoadCabal reads the records once, so a record changed afterwards does not reach the returned
  // Cabal; tests that call this first set location and size by hand. The result keeps a reference
  // to m, so the fixture has to outlive it.
  Cabal Loaded() {
    Cabal c(m);
    LoadCabal(c);
    return c;
  }
  SectorRecord Sector(int s) const { return m.data.GetSector(s); }
};

TEST(CabalLoad, SecondGroupInASectorIsLostAndLocationsOutsideRefused) {
  CabalFixture f;
  f.Fighters(50, 300, kCabal);
  // Groups 3 and 4 claim the same sector, and the lower number keeps it. Group 5's 4000 lies
  // beyond the map and loads as 0, which means no location.
  for (auto [k, at] : {std::pair{3, 50}, {4, 50}, {5, 4000}}) {
    f.m.data.UpdateCabalGroup(k, [at](CabalGroup& g) { g.Location = static_cast<std::int16_t>(at); });
  }
  const Cabal c = f.Loaded();
  EXPECT_EQ(c.groups, 6);
  EXPECT_EQ(c.location[3], 50);
  // A group is loaded with all the Cabal fighters of its sector, here 300, because no record used
  // by the load holds a group's size.
  EXPECT_EQ(c.size[3], 300);
  EXPECT_EQ(c.location[4], 0) << "a later group in the same sector";
  EXPECT_EQ(c.location[5], 0) << "beyond the sectors";
}

TEST(CabalLoad, SettingsClamped) {
  // Wanderers are clamped first and attackers get what is left of the limit of 50. In the second
  // case 30 wanderers fit, so the 40 attackers are cut to 50 - 2 - 30 = 18; in the third, -4
  // wanderers count as 0 and the groups are 2 + 0 + 5 = 7.
  struct Case {
    int strength, wanderers, attackers;
    int expectStrength, expectGroups;
  } cases[] = {{0, 6, 12, 1, 20}, {11, 30, 40, 10, 50}, {3, -4, 5, 3, 7}};
  for (const auto& c : cases) {
    CabalFixture f;
    f.m.data.UpdateGeneral([&](GeneralRecord& g) {
      g.CabalStrength = static_cast<std::int16_t>(c.strength);
      g.CabalWanderers = static_cast<std::int16_t>(c.wanderers);
      g.CabalAttackers = static_cast<std::int16_t>(c.attackers);
    });
    const Cabal cabal = f.Loaded();
    EXPECT_EQ(cabal.strength, c.expectStrength) << c.strength;
    EXPECT_EQ(cabal.groups, c.expectGroups) << c.wanderers << "/" << c.attackers;
  }
}

TEST(CabalMove, OccupiesEmptyMergesIntoCabalAndFightsOthers) {
  CabalFixture f;
  Cabal c = f.Loaded();
  f.Fighters(10, 100, kCabal);
  f.Fighters(12, 40, kCabal);
  c.location[3] = 10;
  // The group owns 60 of the 100 fighters in sector 10. The other 40 stand for another group's
  // share, which a move must leave behind.
  c.size[3] = 60;
  MoveGroup(c, 3, 10, 11);  // empty: occupied
  EXPECT_EQ(f.Sector(10).Fighters, 40);
  EXPECT_EQ(f.Sector(11).Fighters, 60);
  EXPECT_EQ(f.Sector(11).FighterOwner, kCabal);
  MoveGroup(c, 3, 11, 12);  // the Cabal's: merged
  // The last fighter to leave also clears the owner, so an emptied sector does not go on counting
  // as the Cabal's.
  EXPECT_EQ(f.Sector(11).Fighters, 0);
  EXPECT_EQ(f.Sector(11).FighterOwner, 0);
  EXPECT_EQ(f.Sector(12).Fighters, 100);
  EXPECT_EQ(c.location[3], 12);
  // The sector now holds 40 + 60 = 100, but the group still counts only its own 60. Taking over
  // the merged total would make the next move carry off the other 40 as well.
  EXPECT_EQ(c.size[3], 60);

  f.AddPlayer(2, "Guard");
  f.Fighters(13, 5000, 2);  // far stronger: the group is lost
  MoveGroup(c, 3, 12, 13);
  // Losing the battle sets the location to 0, the mark of a group without a place; a wanderer or
  // attacker found so at the start of its turn is equipped again.
  EXPECT_EQ(c.location[3], 0);
  EXPECT_EQ(f.Sector(12).Fighters, 40) << "the other group's share stays";
  const SectorRecord guarded = f.Sector(13);
  EXPECT_EQ(guarded.FighterOwner, 2);
  EXPECT_GT(guarded.Fighters, 4800);
  // How many guards fall depends on the draws, so the number is taken from the sector and then
  // expected in both the news and the loss report. The group's own loss is exact: a repelled group
  // has fought until all its 60 fighters were gone.
  const int destroyed = 5000 - guarded.Fighters;
  EXPECT_NE(
      f.News().find("      Group 3 in Sctr 13(Guard): lost 60, dstrd" + NumberText(destroyed) + " (Cabal ftrs dstrd)"),
      std::string::npos)
      << f.News();
  // A loss report is written only when the owner is a player and lost at least one fighter, so
  // this also shows that the guard was treated as a player.
  const PlayerMessage loss = DecodePlayerMessage(RecordFile::Open(f.m.files, kPlayerMessageFile, 8).Get(2));
  EXPECT_EQ(loss.To, 2);
  EXPECT_EQ(loss.ByWhom, kCabal);
  EXPECT_EQ(loss.Count, destroyed);
}

TEST(CabalMove, BattleLinesNameThePiratesOrNobody) {
  // Owner 77 is neither the Pirates nor a player in use, so OwnerName falls through to its last
  // answer.
  for (auto [owner, name] : {std::pair{kPirates, "the Pirates"}, {77, "nobody"}}) {
    CabalFixture f;
    Cabal c = f.Loaded();
    f.Fighters(10, 500, kCabal);
    // A single defender against 500 survives only if the group loses 500 rounds in a row, so the
    // sector can be expected to change hands.
    f.Fighters(11, 1, owner);
    c.location[3] = 10;
    c.size[3] = 500;
    MoveGroup(c, 3, 10, 11);
    EXPECT_NE(f.News().find(std::string("in Sctr 11(") + name + "): lost"), std::string::npos) << f.News();
    EXPECT_EQ(f.Sector(11).FighterOwner, kCabal);
    // The survivors in the sector and the size in memory are worked out separately from the same
    // losses, and they have to agree.
    EXPECT_EQ(f.Sector(11).Fighters, c.size[3]);
  }
}

TEST(CabalMove, AGroupWhoseSectorWasTakenIsDissolved) {
  CabalFixture f;
  Cabal c = f.Loaded();
  f.AddPlayer(2, "Taker");
  // Memory still places group 3 here with 60 fighters, but the record says the sector is player
  // 2's. The record decides: MakeMove returns before it changes either sector, and MoveGroup
  // dissolves the group.
  f.Fighters(10, 80, 2);
  c.location[3] = 10;
  c.size[3] = 60;
  MoveGroup(c, 3, 10, 11);
  EXPECT_EQ(c.location[3], 0);
  EXPECT_EQ(f.Sector(10).Fighters, 80);
  EXPECT_EQ(f.Sector(11).Fighters, 0);
}

TEST(CabalHome, StrengthThreeRebuildsTheHeadquartersAndSetsHomeWeak) {
  CabalFixture f;
  // Without new fighters the total that Split divides is just the rebuilt headquarters, 750 * 3 =
  // 2250.
  f.m.data.UpdateGeneral([](GeneralRecord& g) { g.CabalRegeneration = 0; });
  f.Fighters(20, 599, kCabal);  // below 200 * 3
  f.m.data.UpdateCabalGroup(1, [](CabalGroup& g) { g.Location = 20; });
  // Group 3 has 60 fighters, within the 7 * 3 = 21 to 100 * 3 = 300 that let a wanderer keep its
  // own goal, so 50 has to appear in the shown line.
  f.m.data.UpdateCabalGroup(3, [](CabalGroup& g) {
    g.Location = 45;
    g.Goal = 50;
  });
  f.Fighters(45, 60, kCabal);
  // RunCabal takes a cursor holding cabal.phase for a day cut short; an empty one makes it start
  // from the beginning.
  f.m.state.cursor.clear();
  RunCabal(f.m);
  EXPECT_TRUE(f.Shown("Cabal Defense force in Sector 20 (Cabal HQ) contains 900 fighters")) << "300 * s";
  // x = 2250 + 0 + 0 is not below 900: the home is not weak, and 2250 - 600 leave.
  EXPECT_TRUE(f.Shown("Secondary Defense force in Sector 30  contains 1650 fighters"));
  EXPECT_TRUE(f.Shown("Moving Cabal Group 3 from Sector 45 to Sector 50"));
}

TEST(CabalHome, AWeakHomeCallsTheWanderersBack) {
  CabalFixture f;
  f.m.data.UpdateGeneral([](GeneralRecord& g) {
    g.CabalRegeneration = 0;
    g.CabalStrength = 1;
  });
  // Strength 1: 200 at the headquarters is not rebuilt, and 200 + 0 + 0 is below 300.
  f.Fighters(20, 200, kCabal);
  f.m.data.UpdateCabalGroup(1, [](CabalGroup& g) { g.Location = 20; });
  f.m.data.UpdateCabalGroup(3, [](CabalGroup& g) {
    g.Location = 45;
    g.Goal = 50;
  });
  // At strength 1 a size of 50 lies between 7 and 100, so only the weak home can turn the group
  // away from its goal of 50.
  f.Fighters(45, 50, kCabal);
  RunCabal(f.m);
  EXPECT_TRUE(f.Shown("Moving Cabal Group 3 from Sector 45 to Sector 20"));
  // A wanderer takes one step per turn unless it stands in the Union, so the order to go to 20
  // brings it from 45 to 44.
  EXPECT_EQ(f.m.data.GetCabalGroup(3).Location, 44);
}

TEST(CabalWanderers, ASmallGroupHeadsForTheSecondarySector) {
  CabalFixture f;
  // 5000 fighters keep the home from being weak; that check comes after the size check and would
  // replace the goal with the headquarters.
  f.Fighters(20, 5000, kCabal);
  f.m.data.UpdateCabalGroup(1, [](CabalGroup& g) { g.Location = 20; });
  f.m.data.UpdateCabalGroup(3, [](CabalGroup& g) {
    g.Location = 45;
    g.Goal = 50;
  });
  f.Fighters(45, 20, kCabal);  // below 7 * 3
  RunCabal(f.m);
  EXPECT_TRUE(f.Shown("Moving Cabal Group 3 from Sector 45 to Sector 30"));
  // The changed goal is stored in the record as well, so the group still heads for 30 on the next
  // day.
  EXPECT_EQ(f.m.data.GetCabalGroup(3).Goal, 30);
  EXPECT_EQ(f.m.data.GetCabalGroup(3).Location, 44);
  EXPECT_EQ(f.Sector(44).Fighters, 20);
  EXPECT_EQ(f.Sector(45).Fighters, 0);
}

TEST(CabalTarget, TheTopPlayerIsHuntedFrom125000OutsideTheUnion) {
  struct Case {
    std::int32_t bank;
    int sector;
    bool hunted;
  } cases[] = {{100'000, 55, true}, {99'999, 55, false}, {100'000, 7, false}};
  for (const auto& c : cases) {
    CabalFixture f;
    f.Fighters(20, 5000, kCabal);
    f.m.data.UpdateCabalGroup(1, [](CabalGroup& g) { g.Location = 20; });
    f.AddPlayer(2, "Rich");
    f.m.data.UpdatePlayer(2, [&](PlayerRecord& p) {
      p.Fighters = 100;
      p.Holds = 20;
      p.Credits = 5000;
      p.BankCredits = c.bank;
      p.Sector = static_cast<std::int16_t>(c.sector);
    });
    // Group 6 starts without a location and is equipped at sector 30 with 20 * 3 = 60 fighters.
    // That lies within the 15 to 180 that let an attacker keep its destination, so it heads for
    // the target. Without a target its destination is sector 30 itself, and it attacks nobody.
    RunCabal(f.m);
    // The hunter is group 6; it is equipped at the secondary sector.
    const bool hunting = f.Shown("Moving Cabal Group 6 from Sector 30 to Sector" + NumberText(c.sector));
    EXPECT_EQ(hunting, c.hunted) << c.bank << " in " << c.sector;
    EXPECT_EQ(f.Shown("Cabal Group 6 is attacking Rich"), c.hunted) << c.bank << " in " << c.sector;
    EXPECT_EQ(f.m.data.GetPlayer(2).RankValue, c.bank + 25'000) << "ranked with credits in full";
  }
}

TEST(CabalAttack, APlayerMetOnTheWayIsAttackedWithThreeTimesTheStrength) {
  CabalFixture f;
  Cabal c = f.Loaded();
  f.AddPlayer(2, "Victim");
  f.m.data.UpdatePlayer(2, [](PlayerRecord& p) {
    p.Fighters = 1000;
    p.Sector = 11;
  });
  // 200 of the 300 fighters belong to group 5, so an attack that wrote the group's size back to
  // the sector would show up as a loss of the other 100.
  f.Fighters(11, 300, kCabal);
  c.location[5] = 11;
  c.size[5] = 200;
  // 9 is 3 * 3, the strength AfterStep passes for a ship met on the way. The rounds stop after 9
  // Cabal losses, or once the player has lost 1001, one more than the fighters carried.
  AttackPlayer(c, 2, 9, 5);
  const PlayerRecord after = f.m.data.GetPlayer(2);
  const int cabalLost = 200 - c.size[5];
  EXPECT_EQ(cabalLost, 9) << "the rounds end when the strength is spent";
  // The line break straight after the number shows that no outcome was added: neither the group
  // nor the ship was destroyed.
  EXPECT_NE(f.News().find("      Group 5 --> Victim: lost 9, dstrd" + NumberText(1000 - after.Fighters) + "\n"),
            std::string::npos)
      << f.News();
  EXPECT_EQ(f.Sector(11).Fighters, 300 - cabalLost) << "only the group's losses leave the sector";
  EXPECT_TRUE(f.Shown("Cabal Group 5 is attacking Victim"));
  const RadioMessage radio =
      DecodeRadioMessage(RecordFile::Open(f.m.files, kRadioMessageFile, kRadioMessageLength).Get(2));
  EXPECT_EQ(radio.To, 2);
  EXPECT_EQ(radio.From, kCabal);
  EXPECT_EQ(TrimRight(radio.Subject), "USS ATTACK ON THEE HOO-MAN");
}

TEST(CabalAttack, AShipWithoutFightersIsDestroyed) {
  CabalFixture f;
  Cabal c = f.Loaded();
  f.AddPlayer(2, "Easy Prey");
  f.m.data.UpdatePlayer(2, [](PlayerRecord& p) {
    p.Fighters = 0;
    p.Sector = 11;
    // -1 marks the ship as on line, so the attack first sets AttackedBy to the Cabal. The check
    // for 0 further down then proves that the death cleared it again.
    p.OnLine = -1;
  });
  f.Fighters(11, 2000, kCabal);
  // These fighters are far from the battle; they are here to show that the dead player's fighters
  // elsewhere pass to the Pirates.
  f.Fighters(12, 70, 2);
  c.location[5] = 11;
  c.size[5] = 2000;
  // Enough strength that the first round the player loses ends the ship.
  AttackPlayer(c, 2, 2000, 5);
  const PlayerRecord dead = f.m.data.GetPlayer(2);
  EXPECT_EQ(dead.KilledBy, kCabal);
  EXPECT_EQ(dead.Sector, 0);
  EXPECT_EQ(dead.AttackedBy, 0);
  EXPECT_EQ(f.Sector(12).FighterOwner, kPirates);
  EXPECT_TRUE(f.m.data.Occupants(11).empty()) << "the wreck is in no sector";
  EXPECT_NE(f.News().find("  -  The Cabal killed Easy Prey"), std::string::npos);
  EXPECT_NE(f.News().find(" (Player dstrd)"), std::string::npos);
  const RadioMessage radio =
      DecodeRadioMessage(RecordFile::Open(f.m.files, kRadioMessageFile, kRadioMessageLength).Get(2));
  EXPECT_EQ(TrimRight(radio.Subject), "THEE QWIK DEMIZE");
  // The ship counts as one loss beyond its fighters: the losses are 1, the fighters carried 0, and
  // the smaller of the two is reported, so no report is written.
  EXPECT_EQ(DecodePlayerMessage(RecordFile::Open(f.m.files, kPlayerMessageFile, 8).Get(2)).To, 0)
      << "no fighters, no fighter-loss report";
}

// The radio message after an attack with SLRMSG.DAT lost, emptied or
// damaged: the attack and the run go on; a missing or empty file is made
// again for the message, a damaged one is left as it is; ERRORS.DOR says which.
TEST(CabalAttack, ARadioFileMissingEmptyOrDamagedDoesNotStopTheRun) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> spoil;
    const char* logged;
  } cases[] = {
      {"missing", [](const std::string& path) { std::filesystem::remove(path); },
       "SLRMSG.DAT was missing: made again in its empty form"},
      {"empty", [](const std::string& path) { std::filesystem::resize_file(path, 0); },
       "SLRMSG.DAT was empty: made again in its empty form"},
      {"damaged", [](const std::string& path) { std::filesystem::resize_file(path, 300); },
       "SLMAINT: SLRMSG.DAT: damaged: 300 bytes are not whole records of 290 bytes; left as it is, the rest of the "
       "day goes on"},
  };
  for (const auto& k : cases) {
    CabalFixture f;
    Cabal c = f.Loaded();
    f.AddPlayer(2, "Easy Prey");
    f.m.data.UpdatePlayer(2, [](PlayerRecord& p) {
      p.Fighters = 0;
      p.Sector = 11;
    });
    f.Fighters(11, 2000, kCabal);
    c.location[5] = 11;
    c.size[5] = 2000;
    const std::string path = f.m.files.PathOf(kRadioMessageFile);
    // The file is spoiled just before the attack. The radio message is the last thing AttackPlayer
    // does, so the death is already recorded when the bad file is met.
    k.spoil(path);
    AttackPlayer(c, 2, 2000, 5);
    EXPECT_EQ(f.m.data.GetPlayer(2).KilledBy, kCabal) << k.name;
    const std::string log = f.dir.File("ERRORS.DOR");
    ASSERT_TRUE(std::filesystem::exists(log)) << k.name;
    // Only the last line of the log is compared, so the note about the radio file has to be the
    // latest entry.
    EXPECT_NE(ReadTextLines(log)->back().find(k.logged), std::string::npos) << ReadTextLines(log)->back();
    if (std::string(k.name) == "damaged") {
      // 300 bytes are one record of 290 and 10 left over. An unchanged size shows that no message
      // was appended behind the broken record.
      EXPECT_EQ(std::filesystem::file_size(path), 300u);
    } else {
      const RecordFile radio = RecordFile::Open(f.m.files, kRadioMessageFile, kRadioMessageLength);
      EXPECT_EQ(TrimRight(DecodeRadioMessage(radio.Get(2)).Subject), "THEE QWIK DEMIZE") << k.name;
    }
  }
}

TEST(CabalBombing, ADestroyedPlanetKeepsAMergedGroupsFighters) {
  CabalFixture f;
  Cabal c = f.Loaded();
  f.AddPlayer(2, "Farmer");
  f.m.data.UpdatePlanet(1, [](PlanetRecord& p) {
    p.Name = "Tiny";
    p.Owner = 2;
    p.ProdOre = 1;
  });
  f.m.data.UpdateSector(11, [](SectorRecord& s) {
    s.Planet = 1;
    s.Fighters = 1500;  // 1000 of this group, 500 of another
    s.FighterOwner = kCabal;
  });
  c.location[3] = 11;
  c.size[3] = 1000;
  AttackPlanet(c, 3);
  // The losses are read from the group and then expected in the sector: if 30 fighters fell, the
  // group has 970 and the sector 1470. Writing the group's size to the sector would wipe out the
  // other group's 500.
  const int lost = 1000 - c.size[3];
  EXPECT_EQ(f.Sector(11).Planet, 0);
  EXPECT_EQ(f.Sector(11).Fighters, 1500 - lost);
  EXPECT_EQ(f.m.data.GetPlanet(1).Owner, 0);
  EXPECT_NE(f.News().find("Cabal group 3 attacked the planet \"Tiny\""), std::string::npos);
  EXPECT_NE(f.News().find("Planet \"Tiny\" destroyed!"), std::string::npos);
  // The planet has no owner any more at this point; the message still finds player 2 because the
  // bombing result carries the former owner.
  const RadioMessage radio =
      DecodeRadioMessage(RecordFile::Open(f.m.files, kRadioMessageFile, kRadioMessageLength).Get(2));
  EXPECT_EQ(TrimRight(radio.Subject), "USS ATTACK ON THEE PLANET");
}

// Counts the fighters in the sector records, not the groups' sizes or the reserve, which are only
// the run's own accounts. A move written by half or twice changes this sum.
long long CabalFighters(const MaintFixture& f) {
  long long total = 0;
  for (int s = 1; s <= f.m.data.Map().SectorCount(); ++s) {
    const SectorRecord r = f.m.data.GetSector(s);
    if (r.FighterOwner == kCabal) total += r.Fighters;
  }
  return total;
}

// The fighters a player's loss reports name.
int ReportedLosses(const MaintFixture& f, int player) {
  int total = 0;
  // Adding up all the reports lets a loss reported twice show as double the number.
  for (const PlayerMessage& loss : TakePlayerMessages(f.m.files, player)) total += loss.Count;
  return total;
}

// The two numbers after `start` in the newspaper ("lost X, dstrd Y").
std::pair<int, int> LostAndDestroyed(const MaintFixture& f, const std::string& start) {
  const std::string news = f.News();
  const auto at = news.find(start);
  if (at == std::string::npos) return {-1, -1};
  // Both stay -1 when the line is missing or does not parse, a value no real count can have, so
  // the comparison in the calling test fails.
  int lost = -1, destroyed = -1;
  // The caller's start has to end right before the colon, since the format begins there.
  std::sscanf(news.c_str() + at + start.size(), ": lost %d, dstrd %d", &lost, &destroyed);
  return {lost, destroyed};
}

// A run killed inside a group's move or its attack on a ship, with neither
// record written or with either one, then run again: the step is done once,
// every fighter accounted for, its news line and loss report written once.
constexpr int kNeitherWritten = -1;
// -1 kills the run before either record is written; 0 and 1 stand for the one record of the pair
// that was written before the kill.
constexpr int kWrittenCases[] = {kNeitherWritten, 0, 1};

TEST(CabalResume, AMoveKilledBetweenItsWritesIsFinishedOnceAndReportedOnce) {
  for (const int written : kWrittenCases) {
    CabalFixture f;
    f.Fighters(20, 5000, kCabal);
    f.m.data.UpdateCabalGroup(1, [](CabalGroup& g) { g.Location = 20; });
    f.m.data.UpdateCabalGroup(3, [](CabalGroup& g) {
      g.Location = 45;
      g.Goal = 30;
    });
    f.Fighters(45, 20, kCabal);
    f.Fighters(44, 1, kPirates);
    // Sending the secondary force from 20 to 30 also notes a move, earlier in the day. The
    // condition lets that one pass and kills the run at group 3's step out of 45.
    f.KillAtNote("move", written, [&f] { return f.m.state.Get("move.from") == 45; });
    EXPECT_THROW(RunCabal(f.m), MaintFixture::Killed) << written;
    f.Resume();
    RunCabal(f.m);

    const std::string line = "      Group 3 in Sctr 44(the Pirates)";
    EXPECT_EQ(f.NewsCount(line), 1) << "written " << written << "\n" << f.News();
    const auto [lost, destroyed] = LostAndDestroyed(f, line);
    // The one pirate is the whole defence, so a won battle destroys exactly 1, whatever the group
    // lost.
    EXPECT_EQ(destroyed, 1) << written;
    // 5000 at the headquarters, 1000 new ones, group 3's 20, less its losses.
    EXPECT_EQ(CabalFighters(f), 6020 - lost) << "written " << written;
    EXPECT_EQ(f.m.data.GetCabalGroup(3).Location, 44) << "written " << written;
  }
}

TEST(CabalResume, AnAttackOnAShipKilledBetweenItsWritesIsFinishedOnceAndReportedOnce) {
  for (const int written : kWrittenCases) {
    CabalFixture f;
    f.Fighters(20, 5000, kCabal);
    f.m.data.UpdateCabalGroup(1, [](CabalGroup& g) { g.Location = 20; });
    f.AddPlayer(2, "Rich");
    f.m.data.UpdatePlayer(2, [](PlayerRecord& p) {
      p.Fighters = 1000;
      p.Holds = 20;
      // 200000 in the bank alone is above the threshold of 125000, so player 2 is the target and
      // group 6 goes to sector 55.
      p.BankCredits = 200'000;
      p.Sector = 55;
    });
    f.KillAtNote("attack", written);
    EXPECT_THROW(RunCabal(f.m), MaintFixture::Killed) << written;
    // The hunter stands in sector 55; whatever of the sector was not written is as before.
    const long long sectorBefore = f.journal->Load()->Get("attack.sector.was", f.Sector(55).Fighters);
    f.Resume();
    RunCabal(f.m);

    const std::string line = "      Group 6 --> Rich";
    EXPECT_EQ(f.NewsCount(line), 1) << "written " << written << "\n" << f.News();
    const auto [lost, destroyed] = LostAndDestroyed(f, line);
    ASSERT_GT(destroyed, 0) << written;
    // 1001 would mean that the ship itself was lost; up to 1000 it survives, and the subtraction
    // below holds.
    ASSERT_LE(destroyed, 1000) << written;
    EXPECT_EQ(f.m.data.GetPlayer(2).Fighters, 1000 - destroyed) << "written " << written;
    EXPECT_EQ(ReportedLosses(f, 2), destroyed) << "written " << written;
    EXPECT_EQ(f.Sector(55).Fighters, sectorBefore - lost) << "written " << written;
    EXPECT_EQ(f.m.data.GetPlayer(2).AttackedBy, 0) << "not on line: not alerted";
  }
}

TEST(CabalResume, ABombingKilledBetweenItsWritesIsFinishedOnceAndReportedOnce) {
  for (const int written : kWrittenCases) {
    CabalFixture f;
    f.Fighters(20, 5000, kCabal);
    f.m.data.UpdateCabalGroup(1, [](CabalGroup& g) { g.Location = 20; });
    f.m.data.UpdateCabalGroup(3, [](CabalGroup& g) {
      g.Location = 45;
      g.Goal = 30;
    });
    f.Fighters(45, 20, kCabal);
    f.AddPlayer(2, "Farmer");
    f.m.data.UpdatePlanet(1, [](PlanetRecord& p) {
      p.Name = "Tiny";
      p.Owner = 2;
      p.Sector = 44;
      p.ProdOre = p.ProdOrganics = p.ProdEquipment = 1;
    });
    // The planet names its sector and the sector names its planet. Both links are set because the
    // bombing step changes both records, and the checks below compare them.
    f.m.data.UpdateSector(44, [](SectorRecord& s) { s.Planet = 1; });
    f.KillAtNote("bombing", written);
    EXPECT_THROW(RunCabal(f.m), MaintFixture::Killed) << written;
    // Taken from the journal before the second run, which uses up the note when it finishes and
    // reports the step.
    const long long lost = f.journal->Load()->Get("bombing.fightersLost");
    f.Resume();
    RunCabal(f.m);

    EXPECT_EQ(f.NewsCount("Cabal group 3 attacked the planet \"Tiny\""), 1) << written << "\n" << f.News();
    const PlanetRecord planet = f.m.data.GetPlanet(1);
    // Whether the planet fell is read from the sector, and then the planet's owner, its production
    // and the news must tell the same story. A step finished by half would leave the two records
    // in disagreement.
    const bool destroyed = f.Sector(44).Planet == 0;
    EXPECT_EQ(planet.Owner, destroyed ? 0 : 2) << "written " << written;
    EXPECT_EQ(planet.ProdOre + planet.ProdOrganics + planet.ProdEquipment == 0, destroyed) << written;
    EXPECT_EQ(f.NewsCount("Planet \"Tiny\" destroyed!"), destroyed ? 1 : 0) << written;
    // The noted losses are held against the final count only when one of the records had been
    // written; for a bombing killed before both writes the test does not compare them.
    if (written != kNeitherWritten) {
      EXPECT_EQ(CabalFighters(f), 6020 - lost) << "written " << written;
    }
  }
}

TEST(CabalResume, AnOlderMoveNoteIsStillCompleted) {
  // As a run of the previous version noted a move from 45 to 44 and wrote 45 only.
  CabalFixture f;
  f.Fighters(20, 5000, kCabal);
  f.m.data.UpdateCabalGroup(1, [](CabalGroup& g) { g.Location = 20; });
  // Sector 45 already matches its noted new count of 0, while 44 still holds its old 0 instead of
  // 20, so 20 fighters are in neither. Phase 2 is kRecalled, so the run finishes the move and goes
  // on with the headquarters check. The note has no group number and the cursor no locations or
  // sizes, which Restore therefore sets to 0.
  f.m.state.cursor = {{"move.from", 45},
                      {"move.from.was", 20},
                      {"move.from.wasOwner", kCabal},
                      {"move.from.now", 0},
                      {"move.from.nowOwner", 0},
                      {"move.to", 44},
                      {"move.to.was", 0},
                      {"move.to.wasOwner", 0},
                      {"move.to.now", 20},
                      {"move.to.nowOwner", kCabal},
                      {"cabal.phase", 2}};
  RunCabal(f.m);
  EXPECT_EQ(CabalFighters(f), 5000 + 1000 + 20) << "the fighters in flight arrived";
}

TEST(CabalUnion, HeadquartersAndSecondaryInTheUnionDoNotHangTheRun) {
  CabalFixture f;
  // Headquarters, secondary sector and all the hang-outs lie in sectors 1 .. 7, so groups are
  // equipped inside the Union and often sent back there. The limit of kUnionTries ends a turn that
  // would otherwise repeat until its group got out.
  f.m.data.UpdateGeneral([](GeneralRecord& g) {
    g.CabalHQ = 2;
    g.CabalSecondary = 3;
    for (int i = 1; i <= 6; ++i) g.CabalBase(i) = static_cast<std::int16_t>(i);
  });
  RunCabal(f.m);
  for (int k = 1; k <= 6; ++k) {
    const int at = f.m.data.GetCabalGroup(k).Location;
    // Either a group found a way out or its location is stored as 0, since SaveGroupLocations
    // clears those in the Union, the home forces' included.
    EXPECT_TRUE(at == 0 || at > 7) << "group " << k << " in " << at;
  }
}

}  // namespace
}  // namespace starlane
