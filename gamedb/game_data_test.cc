/*
 * Exercises the record file and the typed game data above it on real files in temporary
 * directories: damaged and missing files, single and range reads, locked updates, changes to
 * several records, ships listed by sector and the search for a name. The game tests build a blank
 * game with a given number of player slots, change records and read them back, often by a second
 * route. Slots start at record 2, so a game of n slots ends them at n + 1 and sector 1 is the
 * record after; many expected numbers follow from this.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>

#include "gamedb/errors.h"
#include "gamedb/game_data.h"
#include "gamedb/name_index.h"
#include "gamedb/players.h"
#include "gamedb/testing.h"

namespace starlane {
namespace {

// One way to spoil a good game file; expectedText is a fragment that the error's text must
// contain, not the whole message.
struct DamageCase {
  const char* name;
  std::function<void(testing::TempDir&)> damage;
  const char* expectedText;
};

// Rewrites the bounds in the general record. It opens the game first, which validates the old
// bounds, so the file must still be sound when this is called; the new bounds are judged at the
// next Open.
void SetBounds(testing::TempDir& dir, int player, int sector, int port, int planet) {
  GameData data = GameData::Open(dir.Options());
  GeneralRecord g = data.GetGeneral();
  g.LastPlayerRecord = static_cast<std::int16_t>(player);
  g.LastSectorRecord = static_cast<std::int16_t>(sector);
  g.LastPortRecord = static_cast<std::int16_t>(port);
  g.LastPlanetRecord = static_cast<std::int16_t>(planet);
  data.PutGeneral(g);
}

TEST(DamagedGameFile, IsAClearErrorNamingTheFile) {
  // In a one-slot game the slots end at record 2, sectors at 1002, ports at 1322 and planets at
  // 1422. Records are 143 bytes, so cutting the file to 143 * 500 leaves 500 whole ones. A port
  // bound of 900 falls below the sector bound, and a player bound of -5 lies below the first slot.
  const DamageCase cases[] = {
      {"truncated", [](testing::TempDir& d) { ASSERT_EQ(truncate(d.File("SLDATA.DAT").c_str(), 143 * 500), 0); },
       "claims 1422 records but the file holds 500"},
      {"empty", [](testing::TempDir& d) { ASSERT_EQ(truncate(d.File("SLDATA.DAT").c_str(), 0), 0); },
       "no general record"},
      {"bounds out of order", [](testing::TempDir& d) { SetBounds(d, 2, 1002, 900, 1422); }, "out of order"},
      {"negative bound", [](testing::TempDir& d) { SetBounds(d, -5, 1002, 1322, 1422); }, "no player slots"},
  };
  for (const DamageCase& c : cases) {
    // A new directory for each case, so that one case's damage cannot carry over to the next.
    testing::TempDir dir;
    testing::MakeBlankGame(dir.Options(), 1);
    c.damage(dir);
    try {
      GameData::Open(dir.Options());
      // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the test.
      ADD_FAILURE() << c.name << ": opened a damaged file";
    } catch (const GameError& e) {
      EXPECT_EQ(e.code(), kErrDamagedFile) << c.name;
      EXPECT_NE(std::string(e.what()).find("SLDATA.DAT"), std::string::npos) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expectedText), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

// The directory is empty, so Open must report the absence with its own code, neither creating the
// file nor calling it damaged.
TEST(DamagedGameFile, MissingFileIsFileNotFound) {
  testing::TempDir dir;
  try {
    GameData::Open(dir.Options());
    FAIL();
  } catch (const GameError& e) {
    EXPECT_EQ(e.code(), kErrFileNotFound);
  }
}

TEST(RecordFileTest, ReadingPastTheEndIsADamagedFileNotGarbage) {
  testing::TempDir dir;
  // Records of 8 bytes: after Put(1) the file ends exactly where record 2 would begin.
  RecordFile f = RecordFile::Open(dir.Options(), "X.DAT", 8, RecordFile::Mode::kCreate);
  f.Put(1, std::vector<std::uint8_t>(8, 1));
  EXPECT_EQ(f.RecordCount(), 1);
  try {
    f.Get(2);
    FAIL();
  } catch (const GameError& e) {
    EXPECT_EQ(e.code(), kErrDamagedFile);
    EXPECT_EQ(e.location(), "GetRecord X.DAT");
  }
}

TEST(RecordFileTest, DebugTraceNamesEveryOpening) {
  testing::TempDir dir;
  // Declared before the options because the trace callback holds a reference to it.
  std::vector<std::string> traced;
  FileOptions options = dir.Options();
  options.trace = [&](const std::string& line) { traced.push_back(line); };
  // Creation runs with the traced options too, so the three lines cover both this call and the
  // Open after it.
  testing::MakeBlankGame(options, 1);
  GameData::Open(options);
  ASSERT_EQ(traced.size(), 3u);
  EXPECT_EQ(traced[0], "OPENING SLDATA.DAT");
  EXPECT_EQ(traced[2], "OPENING SLDATA.JNL");
}

TEST(GameDataTest, UpdateChangesOnlyWhatTheCallerChanges) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), 3);
  data.UpdatePlayer(3, [](PlayerRecord& p) {
    p.Credits = 500;
    p.Fighters = 7;
  });
  // The change works on the record as stored, 500 + 25 = 525, and UpdatePlayer returns the record
  // after the change. Fighters, set by the earlier update, must survive.
  PlayerRecord after = data.UpdatePlayer(3, [](PlayerRecord& p) { p.Credits += 25; });
  EXPECT_EQ(after.Credits, 525);
  EXPECT_EQ(data.GetPlayer(3).Fighters, 7);
  data.UpdateCabalGroup(2, [](CabalGroup& g) {
    g.Location = 77;
    g.Goal = 12;
  });
  // Group 2's location is kept in the record of sector 2, so a group update must show through
  // GetSector.
  EXPECT_EQ(data.GetSector(2).GroupLocation, 77);
  EXPECT_EQ(data.GetCabalGroup(2).Goal, 12);
}

TEST(GameDataTest, RangeReadsHoldEachRecordAtItsNumber) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), 6);
  for (int p = 2; p <= 7; ++p) data.UpdatePlayer(p, [p](PlayerRecord& r) { r.Credits = 100 * p; });
  // First warp of the first sector and last warp of the last one: a shift by one record or field
  // would show at either end.
  data.UpdateSector(1, [](SectorRecord& s) { s.Warp1 = 2; });
  data.UpdateSector(1000, [](SectorRecord& s) { s.Warp6 = 999; });

  const std::vector<PlayerRecord> players = data.GetPlayers();
  // Six slots are records 2 to 7, and the index is the record number, hence 8 entries with 0 and 1
  // blank.
  ASSERT_EQ(players.size(), 8u);
  for (int p = 2; p <= 7; ++p) EXPECT_EQ(players[static_cast<std::size_t>(p)].Credits, 100 * p) << p;
  EXPECT_EQ(players[1].Credits, 0);  // not the general record
  const std::vector<PlayerRecord> some = data.GetPlayers(4, 5);
  ASSERT_EQ(some.size(), 2u);
  EXPECT_EQ(some[0].Credits, 400);
  EXPECT_EQ(some[1].Credits, 500);
  const std::vector<SectorRecord> sectors = data.GetSectors();
  ASSERT_EQ(sectors.size(), 1001u);
  EXPECT_EQ(sectors[1].Warp1, 2);
  EXPECT_EQ(sectors[1000].Warp6, 999);
  // A raw run is indexed from its first record: in the run 2 to 4, index 1 is record 3.
  EXPECT_EQ(data.GetRecords(2, 3)[1].bytes, data.GetRecord(3).bytes);
  const int lastPlanet = data.Map().PlanetCount();
  data.UpdatePlanet(lastPlanet, [](PlanetRecord& r) { r.Owner = 3; });
  const std::vector<PlanetRecord> planets = data.GetPlanets();
  ASSERT_EQ(planets.size(), static_cast<std::size_t>(lastPlanet + 1));
  EXPECT_EQ(planets[static_cast<std::size_t>(lastPlanet)].Owner, 3);

  EXPECT_THROW(data.GetPlayers(5, 8), GameError);  // record 8 is sector 1
  try {
    // The run starts at the last record of the game, so its second record lies past the end.
    data.GetRecords(data.Map().lastPlanetRecord, 2);
    FAIL();
  } catch (const GameError& e) {
    EXPECT_EQ(e.code(), kErrDamagedFile);
  }
}

TEST(GameDataTest, PlayerSlotsPlaceEveryShipInUseAndDecodeAnyRecordWhole) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), 4);
  const struct {
    int record;
    const char* name;
    int sector;
    int expected;
  } cases[] = {
      {2, "Ann", 17, 17},  // in use
      {3, "", 40, 0},      // a free slot keeps its old sector
      {4, "Bob", 0, 0},    // destroyed
      {5, "Cy", 999, 999},
  };
  for (const auto& c : cases) {
    data.UpdatePlayer(c.record, [&](PlayerRecord& r) {
      r.Name = c.name;
      // NameLength decides whether a slot is in use; a length of 0 makes it free whatever sector
      // it holds.
      r.NameLength = static_cast<std::int16_t>(std::string(c.name).size());
      r.Sector = static_cast<std::int16_t>(c.sector);
      r.Credits = 1000 + c.record;
    });
  }
  const PlayerSlots slots(data);
  for (const auto& c : cases) {
    // The sector the location table gives the slot lists it, and only that one.
    for (const int s : {17, 40, 999}) {
      const std::vector<Occupant> here = data.Occupants(s);
      const bool listed =
          std::any_of(here.begin(), here.end(), [&](const Occupant& o) { return o.record == c.record; });
      // An expected value of 0 matches none of the sectors tried, so the free slot and the
      // destroyed ship must be absent from all three.
      EXPECT_EQ(listed, s == c.expected) << c.record << " in " << s;
    }
    EXPECT_EQ(slots.Get(c.record).Credits, 1000 + c.record) << c.record;
    EXPECT_EQ(slots.Get(c.record).TrimmedName(), c.name) << c.record;
    // Record 4 is the exception: a destroyed player is in no sector but still owns the slot.
    EXPECT_EQ(slots.InUse(c.record), c.expected != 0 || c.record == 4) << c.record;
    EXPECT_EQ(slots.Name(c.record), data.GetPlayer(c.record).Name) << c.record;
  }
  EXPECT_EQ(slots.LastRecord(), 5);
  // With four slots the last is record 5, so 6 is already sector 1, and 1 is the general record.
  EXPECT_THROW(slots.Get(6), GameError);
  EXPECT_THROW(slots.Get(1), GameError);
}

TEST(GameDataTest, UpdateTogetherWritesEachRecordItsOwnKind) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), 3);
  // The change receives its records in the order of the refs, here planet, player, sector,
  // although the locks are taken in ascending record order.
  data.UpdateTogether(
      [](PlanetRecord& planet, PlayerRecord& player, SectorRecord& sector) {
        planet.Owner = 3;
        player.Credits = 42;
        sector.Planet = 9;
      },
      PlanetRef(9), PlayerRef(3), SectorRef(500));
  EXPECT_EQ(data.GetPlanet(9).Owner, 3);
  EXPECT_EQ(data.GetPlayer(3).Credits, 42);
  EXPECT_EQ(data.GetSector(500).Planet, 9);
  // Planet 9 and sector 9 share a number but not a record, so the planet's change must not land in
  // the sector.
  EXPECT_EQ(data.GetSector(9).Planet, 0);
  // A record named twice, or one outside its range, is refused before any lock.
  auto nothing = [](PlayerRecord&, PlayerRecord&) {};
  EXPECT_THROW(data.UpdateTogether(nothing, PlayerRef(3), PlayerRef(3)), GameError);
  // Three slots end at record 4; 5 is a sector's record and must not be decoded as a player.
  EXPECT_THROW(data.UpdateTogether(nothing, PlayerRef(3), PlayerRef(5)), GameError);
}

}  // namespace
}  // namespace starlane

namespace starlane {
namespace {

// A game of more slots than the name search reads at once: names on either
// side of a run's end and in the last slot are found, a name in two slots
// gives the later, and a freed slot that keeps its name is not found.
TEST(FindPlayerNamedTest, FindsNamesInEveryRunOfSlots) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), 4100);  // slots 2 .. 4101
  // With inUse false the text stays in the record but NameLength is 0, which is how a freed slot
  // looks.
  const auto name = [&](int record, const std::string& text, bool inUse = true) {
    data.UpdatePlayer(record, [&](PlayerRecord& p) {
      p.Name = text;
      p.NameLength = static_cast<std::int16_t>(inUse ? text.size() : 0);
    });
  };
  // Slots 2 to 2049 are the first 2048, so this name and the next sit on either side of that
  // boundary.
  name(2049, "End Of Run");
  name(2050, "Start Of Run");
  name(4101, "Last Slot");
  name(7, "Twice Named");
  // Slot 7 holds the same name on the other side of the boundary, so a search that settled for the
  // first match would return 7.
  name(3000, "Twice Named");
  name(4000, "Gone Player", false);
  const struct {
    const char* name;
    // The record number expected, or 0 when no slot in use has the name.
    int found;
  } cases[] = {{"End Of Run", 2049},  {"Start Of Run", 2050}, {"Last Slot", 4101},
               {"Twice Named", 3000}, {"Gone Player", 0},     {"Nobody", 0}};
  for (const auto& c : cases) EXPECT_EQ(FindPlayerNamed(dir.Options(), data, c.name), c.found) << c.name;
}

}  // namespace
}  // namespace starlane
