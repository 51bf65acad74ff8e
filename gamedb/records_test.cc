/*
 * Checks that the typed records and the raw bytes behind them agree. FieldCase, ReadAt, Setter and
 * FIELD form a table-driven test: a field is written by name through its kind and read back by
 * offset, so a Decode and an Encode that are wrong in the same way still fail. Further layout
 * tests pin byte order, text widths and the bytes a rewrite must leave alone. The map tests build
 * a one-slot game in a temporary directory and check record numbers, file size and refused ranges.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "gamedb/errors.h"
#include "gamedb/game_data.h"
#include "gamedb/records.h"
#include "gamedb/testing.h"

namespace starlane {
namespace {

// One row of the layout table. The offset counts bytes from 0 at the start of the record, and the
// name is there to identify the row in a failure message.
struct FieldCase {
  const char* name;
  int offset;
  int width;                                  // 2 or 4
  std::function<void(DataRecord&, int)> set;  // sets the field through its kind
};

// Reads the raw bytes without going through a kind, which keeps the check independent of Decode.
// Any width other than 2 is read as four bytes, and the offset is not checked against the record's
// end.
int ReadAt(const DataRecord& r, int offset, int width) {
  return width == 2 ? DecodeInt16(&r.bytes[static_cast<std::size_t>(offset)])
                    : DecodeInt32(&r.bytes[static_cast<std::size_t>(offset)]);
}

// Turns a setter of one kind into one that works on a raw record, so that fields of different
// kinds fit in one table. Kind has to be named at the call, because it cannot be deduced from a
// lambda.
template <class Kind>
std::function<void(DataRecord&, int)> Setter(std::function<void(Kind&, int)> set) {
  // The setter is captured by copy, since the returned function outlives the parameter.
  return [set](DataRecord& r, int v) {
    // The whole record makes the round trip though one field changes, so a slot that Decode or
    // Encode drops or alters shows up too.
    Kind k = Kind::Decode(r);
    set(k, v);
    r = k.Encode();
  };
}

// clang-format off
#define FIELD(Kind, field, offset, width)                                                              \
  FieldCase {                                                                                          \
    #Kind "." #field, offset, width, Setter<Kind>([](Kind& k, int v) { k.field = static_cast<decltype(k.field)>(v); }) \
  }
// clang-format on

TEST(RecordLayout, EveryNamedFieldLandsOnItsOffset) {
  // Some runs are given by their ends: Warp1 at 41 and Warp6 at 51 lie five 2-byte slots apart.
  const FieldCase cases[] = {
      FIELD(GeneralRecord, EditorPasswordLength, 41, 2),
      FIELD(GeneralRecord, StartYear, 43, 2),
      FIELD(GeneralRecord, TurnsPerDay, 45, 2),
      FIELD(GeneralRecord, LastPlayerRecord, 47, 2),
      FIELD(GeneralRecord, LastSectorRecord, 49, 2),
      FIELD(GeneralRecord, LastPortRecord, 51, 2),
      FIELD(GeneralRecord, InitialFighters, 53, 2),
      FIELD(GeneralRecord, InitialCredits, 55, 2),
      FIELD(GeneralRecord, InitialHolds, 57, 2),
      FIELD(GeneralRecord, MaxInactiveDays, 59, 2),
      FIELD(GeneralRecord, LastMaintenanceDay, 61, 2),
      FIELD(GeneralRecord, NewsKeepDays, 63, 2),
      FIELD(GeneralRecord, CabalRegeneration, 65, 2),
      FIELD(GeneralRecord, LastPlanetRecord, 67, 2),
      FIELD(GeneralRecord, SysopMessagesOff, 69, 2),
      FIELD(GeneralRecord, NewsDeleteDay, 71, 2),
      FIELD(GeneralRecord, CabalBounty, 73, 2),
      FIELD(GeneralRecord, InterestRate, 75, 4),
      FIELD(GeneralRecord, MaxHolds, 83, 2),
      FIELD(GeneralRecord, MaxPlanetOre, 85, 2),
      FIELD(GeneralRecord, MaxPlanetOrganics, 87, 2),
      FIELD(GeneralRecord, MaxPlanetEquipment, 89, 2),
      FIELD(GeneralRecord, LocalPasswordRequired, 91, 2),
      FIELD(GeneralRecord, CabalHQ, 93, 2),
      FIELD(GeneralRecord, CabalSecondary, 95, 2),
      FIELD(GeneralRecord, CabalBase1, 97, 2),
      FIELD(GeneralRecord, CabalBase6, 107, 2),
      FIELD(GeneralRecord, CabalWanderers, 109, 2),
      FIELD(GeneralRecord, CabalAttackers, 111, 2),
      FIELD(GeneralRecord, FighterPrice, 113, 2),
      FIELD(GeneralRecord, CabalStrength, 115, 2),
      FIELD(GeneralRecord, SalesAllowed, 117, 2),
      FIELD(PlayerRecord, LastDayOn, 41, 2),
      FIELD(PlayerRecord, KilledBy, 43, 2),
      FIELD(PlayerRecord, TurnsLeft, 45, 2),
      FIELD(PlayerRecord, OnLine, 47, 2),
      FIELD(PlayerRecord, Sector, 49, 2),
      FIELD(PlayerRecord, Fighters, 51, 2),
      FIELD(PlayerRecord, Holds, 53, 2),
      FIELD(PlayerRecord, Ore, 55, 2),
      FIELD(PlayerRecord, Organics, 57, 2),
      FIELD(PlayerRecord, Equipment, 59, 2),
      FIELD(PlayerRecord, NameLength, 63, 2),
      FIELD(PlayerRecord, Team, 65, 2),
      FIELD(PlayerRecord, Ansi, 67, 2),
      FIELD(PlayerRecord, Probes, 69, 2),
      FIELD(PlayerRecord, LastSector, 71, 2),
      FIELD(PlayerRecord, RankNext, 73, 2),
      FIELD(PlayerRecord, RankValue, 75, 4),
      FIELD(PlayerRecord, BankCredits, 79, 4),
      FIELD(PlayerRecord, DayQuitTeam, 83, 2),
      FIELD(PlayerRecord, Mines, 85, 2),
      FIELD(PlayerRecord, CloakDays, 91, 2),
      FIELD(PlayerRecord, Cloaked, 93, 2),
      FIELD(PlayerRecord, AttackedBy, 95, 2),
      FIELD(PlayerRecord, Credits, 121, 4),
      FIELD(SectorRecord, Warp1, 41, 2),
      FIELD(SectorRecord, Warp6, 51, 2),
      FIELD(SectorRecord, Port, 53, 2),
      FIELD(SectorRecord, Fighters, 61, 2),
      FIELD(SectorRecord, FighterOwner, 63, 2),
      FIELD(SectorRecord, Planet, 67, 2),
      FIELD(SectorRecord, GroupGoal, 71, 2),
      FIELD(SectorRecord, GroupLocation, 73, 2),
      FIELD(SectorRecord, Mine, 85, 2),
      FIELD(PortRecord, Class, 41, 2),
      FIELD(PortRecord, UpdateDay, 43, 2),
      FIELD(PortRecord, Ore, 45, 2),
      FIELD(PortRecord, Equipment, 49, 2),
      FIELD(PortRecord, ProdOre, 51, 2),
      FIELD(PortRecord, ProdEquipment, 55, 2),
      FIELD(PortRecord, MaxChangeOre, 57, 2),
      FIELD(PortRecord, MaxChangeEquipment, 61, 2),
      FIELD(PortRecord, NameLength, 63, 2),
      FIELD(PortRecord, OreFraction, 65, 2),
      FIELD(PortRecord, EquipmentFraction, 69, 2),
      FIELD(PortRecord, UpdateMinute, 71, 2),
      FIELD(PlanetRecord, UpdateDay, 41, 2),
      FIELD(PlanetRecord, ProdOre, 43, 2),
      FIELD(PlanetRecord, ProdEquipment, 47, 2),
      FIELD(PlanetRecord, Ore, 49, 2),
      FIELD(PlanetRecord, EquipmentFraction, 59, 2),
      FIELD(PlanetRecord, FactoryActive, 61, 2),
      FIELD(PlanetRecord, Owner, 63, 2),
      FIELD(PlanetRecord, UpdateMinute, 65, 2),
      FIELD(PlanetRecord, Workers, 67, 2),
      FIELD(PlanetRecord, Salaries, 69, 2),
      FIELD(PlanetRecord, FactoryCash, 75, 4),
      FIELD(PlanetRecord, FactoryOre, 83, 2),
      FIELD(PlanetRecord, FactoryEquipment, 87, 2),
      FIELD(PlanetRecord, FactoryFighters, 89, 2),
      FIELD(PlanetRecord, Sector, 91, 2),
  };
  for (const FieldCase& c : cases) {
    // A fresh blank record for each row, so that a difference found below belongs to this field
    // alone.
    DataRecord r = DataRecord::Blank();
    // Negative values show a lost sign, and their bytes all differ, so a swapped order shows as
    // well: -12345 is 0xCFC7 and -1234567890 is 0xB669FD2E.
    const int value = c.width == 2 ? -12345 : -1234567890;
    c.set(r, value);
    EXPECT_EQ(ReadAt(r, c.offset, c.width), value) << c.name;
    // Nothing else changed: the blank record differs only in the field's bytes.
    DataRecord blank = DataRecord::Blank();
    for (int i = 0; i < kDataRecordLength; ++i) {
      // The skipped range excludes its end: Credits, at 121 with width 4, skips bytes 121 to 124,
      // and comparing goes on at 125.
      if (i >= c.offset && i < c.offset + c.width) continue;
      EXPECT_EQ(r.bytes[static_cast<std::size_t>(i)], blank.bytes[static_cast<std::size_t>(i)])
          << c.name << " byte " << i;
    }
  }
}

TEST(RecordLayout, IntegersAreLittleEndianTwosComplement) {
  DataRecord r = DataRecord::Blank();
  // As 16 bits -2 is 0xFFFE, so the low byte FE comes first, at 41, and FF follows at 42.
  r.SetInt(1, -2);
  // Four different bytes tell the possible orders apart: the lowest, 04, belongs at 121 and the
  // highest, 01, at 124.
  r.SetLong(3, 0x01020304);
  EXPECT_EQ(r.bytes[41], 0xFE);
  EXPECT_EQ(r.bytes[42], 0xFF);
  EXPECT_EQ(r.bytes[121], 0x04);
  EXPECT_EQ(r.bytes[124], 0x01);
}

TEST(RecordLayout, TextIsPaddedAndCutToItsWidth) {
  PlayerRecord p;
  p.Name = "Han";
  p.LocalPassword = "secretpassword";
  DataRecord r = p.Encode();
  // Three letters and 30 blanks fill the 33 bytes of the name; the password's 8 bytes follow and
  // end at 40, just before the first integer slot.
  EXPECT_EQ(r.Text(0, 33), "Han" + std::string(30, ' '));
  EXPECT_EQ(r.Text(33, 8), "secretpa");
  PlayerRecord back = PlayerRecord::Decode(r);
  // The length is set by hand here, so the check covers how TrimmedName cuts the padded name, not
  // who fills in the length.
  back.NameLength = 3;
  EXPECT_EQ(back.TrimmedName(), "Han");
}

TEST(RecordLayout, RewritePreservesUnnamedSlotsAndTrailingBytes) {
  DataRecord r;
  // Gives each byte of the record its own value, so that a moved or blanked byte is noticed. The
  // cast wraps at 256: byte 37 gets 260, stored as 4.
  for (int i = 0; i < kDataRecordLength; ++i)
    r.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 1);
  DataRecord original = r;
  PlayerRecord p = PlayerRecord::Decode(r);
  p.Credits = 99;
  DataRecord rewritten = p.Encode();
  // Slots that PlayerRecord has no name for. Slot 11, for example, is bytes 61 and 62, between
  // Equipment at 59 and NameLength at 63.
  const int unnamedPlayerSlots[] = {11, 20, 21, 25, 30, 36};
  for (int k : unnamedPlayerSlots) EXPECT_EQ(rewritten.Int(k), original.Int(k)) << "Int" << k;
  // Credits takes bytes 121 to 124, so the trailing bytes start at 125.
  for (int i = 125; i < kDataRecordLength; ++i)
    EXPECT_EQ(rewritten.bytes[static_cast<std::size_t>(i)], original.bytes[static_cast<std::size_t>(i)]);
  EXPECT_EQ(rewritten.Long(3), 99);

  // The same bytes are now decoded as a sector, which puts the other kind's unnamed text and slots
  // to the same test.
  SectorRecord s = SectorRecord::Decode(original);
  s.Mine = 1003;
  DataRecord sector = s.Encode();
  EXPECT_EQ(sector.Text(0, 41), original.Text(0, 41));
  EXPECT_EQ(sector.Int(8), original.Int(8));
  EXPECT_EQ(sector.Long(1), original.Long(1));
}

TEST(RecordMapTest, OneSlotGameLayout) {
  testing::TempDir dir;
  testing::MakeBlankGame(dir.Options(), 1);
  // Opened again from the directory, so the checks see what was written to disk.
  GameData data = GameData::Open(dir.Options());
  const RecordMap& m = data.Map();
  // The groups follow each other without gaps: one record ahead of the players, player 2, sectors
  // 3 to 1002, ports 1003 to 1322 and planets 1323 to 1422.
  EXPECT_EQ(m.lastPlayerRecord, 2);
  EXPECT_EQ(m.SectorRecordNumber(1), 3);
  EXPECT_EQ(m.PortRecordNumber(1), 1003);
  EXPECT_EQ(m.PlanetRecordNumber(1), 1323);
  EXPECT_EQ(m.SectorCount(), 1000);
  EXPECT_EQ(m.PortCount(), 320);
  EXPECT_EQ(m.PlanetCount(), 100);
  struct stat st {};
  ASSERT_EQ(stat(dir.File("SLDATA.DAT").c_str(), &st), 0);
  // 1 + 1 + 1000 + 320 + 100 gives 1422 records of 143 bytes each.
  EXPECT_EQ(st.st_size, 143 * 1422);

  data.UpdatePort(1, [](PortRecord& p) {
    p.Ore = 12;
    p.OreFraction = 5000;
  });
  // Reads port 1 by its record number, which ties UpdatePort to the map. Slot k of the early
  // integers starts at 41 + 2 * (k - 1): slot 3 at 45 is Ore and slot 13 at 65 is OreFraction.
  DataRecord raw = data.GetRecord(1003);
  EXPECT_EQ(raw.Int(3), 12);
  EXPECT_EQ(raw.Int(13), 5000);
}

TEST(RecordMapTest, RefusesNumbersOutsideTheirRange) {
  testing::TempDir dir;
  GameData data = testing::MakeBlankGame(dir.Options(), 1);
  // GetPlayer takes a record number, and with one slot only record 2 is a player. GetSector and
  // GetPlanet count from 1 within their own group.
  EXPECT_THROW(data.GetPlayer(1), GameError);
  EXPECT_THROW(data.GetPlayer(3), GameError);
  EXPECT_THROW(data.GetSector(0), GameError);
  EXPECT_THROW(data.GetSector(1001), GameError);
  EXPECT_THROW(data.GetPlanet(101), GameError);
  // The last valid planet is accepted, so the refusal of 101 above comes from the limit itself.
  EXPECT_NO_THROW(data.GetPlanet(100));
}

}  // namespace
}  // namespace starlane
