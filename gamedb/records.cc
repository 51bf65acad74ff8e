// Field tables of the record kinds: each kind's Fields() names every field
// with its slot once; decoding and encoding both walk that one table.
#include "gamedb/records.h"

#include <concepts>
#include <type_traits>

#include "gamedb/text.h"

namespace starlane {
namespace {

// Decoding half of a pair with Writer. Both offer the same member names, so one field table serves
// both directions; a new kind of slot needs a member in each.
struct Reader {
  const DataRecord& r;
  void Text(int offset, int width, std::string& v) { v = r.Text(offset, width); }
  void Int(int k, std::int16_t& v) { v = r.Int(k); }
  void Long(int k, std::int32_t& v) { v = r.Long(k); }
  // A 32-bit value in two 16-bit slots, the high half in `high`.
  void IntPair(int high, std::int32_t& v) {
    // Going through uint16_t prevents sign extension. A high slot of 1 and a low slot of -1 give
    // 0x0001FFFF, or 131071; extended as a negative number, the low half would overwrite the high
    // one.
    const auto hi = static_cast<std::uint32_t>(static_cast<std::uint16_t>(r.Int(high)));
    const auto lo = static_cast<std::uint32_t>(static_cast<std::uint16_t>(r.Int(high + 1)));
    v = static_cast<std::int32_t>((hi << 16) | lo);
  }
};

// Takes values where Reader takes references to fill, so the tables also accept a const record.
// The DataRecord it refers to is changed in place.
struct Writer {
  DataRecord& r;
  void Text(int offset, int width, const std::string& v) { r.SetText(offset, width, v); }
  void Int(int k, std::int16_t v) { r.SetInt(k, v); }
  void Long(int k, std::int32_t v) { r.SetLong(k, v); }
  void IntPair(int high, std::int32_t v) {
    // Splitting the unsigned form keeps the bits of negative values: -2 is 0xFFFFFFFE, stored as
    // -1 in the high slot and -2 in the low one, and Reader::IntPair joins them to -2 again.
    const auto u = static_cast<std::uint32_t>(v);
    r.SetInt(high, static_cast<std::int16_t>(static_cast<std::uint16_t>(u >> 16)));
    r.SetInt(high + 1, static_cast<std::int16_t>(static_cast<std::uint16_t>(u & 0xFFFFu)));
  }
};

// The three goods (ore, organics, equipment) of a port or planet figure, in
// three consecutive 16-bit slots from `first`.
template <class Io, class V>
void Goods(Io& io, int first, V& ore, V& organics, V& equipment) {
  // The order ore, organics, equipment is part of the stored layout. A call with first = 13 uses
  // slots 13, 14 and 15, so no other field of that record may use them.
  io.Int(first, ore);
  io.Int(first + 1, organics);
  io.Int(first + 2, equipment);
}

// R is deduced as GeneralRecord when decoding and as const GeneralRecord when encoding, and the
// requires clause picks this table among the overloads of the same name. Int and Long slots are
// numbered separately: Int 1 and Long 1 below hold different fields. Changing a number here moves
// the field for reading and writing alike, so existing data would be misread.
template <class R, class Io>
  requires std::same_as<std::remove_const_t<R>, GeneralRecord>
void Fields(R& g, Io& io) {
  io.Text(0, 41, g.EditorPassword);
  io.Int(1, g.EditorPasswordLength);
  io.Int(2, g.StartYear);
  io.Int(3, g.TurnsPerDay);
  io.Int(4, g.LastPlayerRecord);
  io.Int(5, g.LastSectorRecord);
  io.Int(6, g.LastPortRecord);
  io.Int(7, g.InitialFighters);
  io.Int(8, g.InitialCredits);
  io.Int(9, g.InitialHolds);
  io.Int(10, g.MaxInactiveDays);
  io.Int(11, g.LastMaintenanceDay);
  io.Int(12, g.NewsKeepDays);
  io.Int(13, g.CabalRegeneration);
  io.Int(14, g.LastPlanetRecord);
  io.Int(15, g.SysopMessagesOff);
  io.Int(16, g.NewsDeleteDay);
  io.Int(17, g.CabalBounty);
  io.Long(1, g.InterestRate);
  io.Int(18, g.MaxHolds);
  io.Int(19, g.MaxPlanetOre);
  io.Int(20, g.MaxPlanetOrganics);
  io.Int(21, g.MaxPlanetEquipment);
  io.Int(22, g.LocalPasswordRequired);
  io.Int(23, g.CabalHQ);
  io.Int(24, g.CabalSecondary);
  io.Int(25, g.CabalBase1);
  io.Int(26, g.CabalBase2);
  io.Int(27, g.CabalBase3);
  io.Int(28, g.CabalBase4);
  io.Int(29, g.CabalBase5);
  io.Int(30, g.CabalBase6);
  io.Int(31, g.CabalWanderers);
  io.Int(32, g.CabalAttackers);
  io.Int(33, g.FighterPrice);
  io.Int(34, g.CabalStrength);
  io.Int(35, g.SalesAllowed);
  io.Int(36, g.MaintenanceRun);
}

// The two texts share the 41 bytes without overlap: Name covers 0 to 32 and LocalPassword 33 to
// 40. Number slots 11, 20 and 21 are not named, so their contents pass through from `raw`.
template <class R, class Io>
  requires std::same_as<std::remove_const_t<R>, PlayerRecord>
void Fields(R& p, Io& io) {
  io.Text(PlayerRecord::kNameOffset, PlayerRecord::kNameFieldWidth, p.Name);
  io.Text(33, 8, p.LocalPassword);
  io.Int(PlayerRecord::kLastDayOnSlot, p.LastDayOn);
  io.Int(PlayerRecord::kKilledBySlot, p.KilledBy);
  io.Int(3, p.TurnsLeft);
  io.Int(PlayerRecord::kOnLineSlot, p.OnLine);
  io.Int(PlayerRecord::kSectorSlot, p.Sector);
  io.Int(6, p.Fighters);
  io.Int(7, p.Holds);
  io.Int(8, p.Ore);
  io.Int(9, p.Organics);
  io.Int(10, p.Equipment);
  io.Int(PlayerRecord::kNameLengthSlot, p.NameLength);
  io.Int(PlayerRecord::kTeamSlot, p.Team);
  io.Int(14, p.Ansi);
  io.Int(15, p.Probes);
  io.Int(16, p.LastSector);
  io.Int(PlayerRecord::kRankNextSlot, p.RankNext);
  io.Long(PlayerRecord::kRankValueLongSlot, p.RankValue);
  io.Long(2, p.BankCredits);
  io.Int(18, p.DayQuitTeam);
  io.Int(19, p.Mines);
  io.Int(22, p.CloakDays);
  io.Int(23, p.Cloaked);
  io.Int(PlayerRecord::kAttackedBySlot, p.AttackedBy);
  io.Long(3, p.Credits);
  io.Int(25, p.InterestRun);
  io.Int(26, p.Music);
  // Occupies number slots 27 and 28, so 28 is taken although it does not appear as a number in
  // this table.
  io.IntPair(27, p.ShipStamp);
}

// Slots 8, 9, 10, 13, 15 and 18 and the text area have no field here; an encoded sector carries
// them over from `raw`.
template <class R, class Io>
  requires std::same_as<std::remove_const_t<R>, SectorRecord>
void Fields(R& s, Io& io) {
  io.Int(1, s.Warp1);
  io.Int(2, s.Warp2);
  io.Int(3, s.Warp3);
  io.Int(4, s.Warp4);
  io.Int(5, s.Warp5);
  io.Int(6, s.Warp6);
  io.Int(7, s.Port);
  io.Int(11, s.Fighters);
  io.Int(12, s.FighterOwner);
  io.Int(14, s.Planet);
  io.Int(16, s.GroupGoal);
  io.Int(17, s.GroupLocation);
  io.Int(19, s.Mine);
}

// Number slots 1 to 16 are used without a gap, with the four groups of goods at 3, 6, 9 and 13.
// NameLength sits at 12, between the last two groups.
template <class R, class Io>
  requires std::same_as<std::remove_const_t<R>, PortRecord>
void Fields(R& p, Io& io) {
  io.Text(0, 33, p.Name);
  io.Int(1, p.Class);
  io.Int(2, p.UpdateDay);
  Goods(io, 3, p.Ore, p.Organics, p.Equipment);
  Goods(io, 6, p.ProdOre, p.ProdOrganics, p.ProdEquipment);
  Goods(io, 9, p.MaxChangeOre, p.MaxChangeOrganics, p.MaxChangeEquipment);
  io.Int(12, p.NameLength);
  Goods(io, 13, p.OreFraction, p.OrganicsFraction, p.EquipmentFraction);
  io.Int(16, p.UpdateMinute);
}

// The production figures come before the stock here, the reverse of the port table. Number slots
// 16 and 17 are not named and keep what `raw` holds.
template <class R, class Io>
  requires std::same_as<std::remove_const_t<R>, PlanetRecord>
void Fields(R& p, Io& io) {
  io.Text(0, 33, p.Name);
  io.Int(1, p.UpdateDay);
  Goods(io, 2, p.ProdOre, p.ProdOrganics, p.ProdEquipment);
  Goods(io, 5, p.Ore, p.Organics, p.Equipment);
  Goods(io, 8, p.OreFraction, p.OrganicsFraction, p.EquipmentFraction);
  io.Int(11, p.FactoryActive);
  io.Int(12, p.Owner);
  io.Int(13, p.UpdateMinute);
  io.Int(14, p.Workers);
  io.Int(15, p.Salaries);
  io.Long(1, p.FactoryCash);
  Goods(io, 18, p.FactoryOre, p.FactoryOrganics, p.FactoryEquipment);
  io.Int(21, p.FactoryFighters);
  io.Int(22, p.Sector);
  io.Int(23, p.FactoryRun);
}

template <class Kind>
Kind DecodeKind(const DataRecord& r) {
  Kind k;
  // Keeps the complete source record, including slots without a field, for EncodeKind to start
  // from.
  k.raw = r;
  Reader reader{r};
  Fields(k, reader);
  return k;
}

template <class Kind>
DataRecord EncodeKind(const Kind& k) {
  // Works on a copy, so k.raw still holds the old bytes afterwards. Named fields are written last,
  // so a change made directly to one of their slots in `raw` is lost.
  DataRecord r = k.raw;
  Writer writer{r};
  Fields(k, writer);
  return r;
}

std::string NameUpTo(const std::string& name, int length) {
  // A negative length counts as 0, since converting it to size_t would give a huge number and keep
  // the whole name. A length beyond the text is harmless, as substr stops at the end.
  std::string cut = name.substr(0, static_cast<std::size_t>(length < 0 ? 0 : length));
  return TrimRight(cut);
}

}  // namespace

// Each kind decodes and encodes through its one field table.
#define STARLANE_RECORD_CODING(Kind)                                     \
  Kind Kind::Decode(const DataRecord& r) { return DecodeKind<Kind>(r); } \
  DataRecord Kind::Encode() const { return EncodeKind(*this); }
// A further record kind needs its own Fields overload as well as a line here.
STARLANE_RECORD_CODING(GeneralRecord)
STARLANE_RECORD_CODING(PlayerRecord)
STARLANE_RECORD_CODING(SectorRecord)
STARLANE_RECORD_CODING(PortRecord)
STARLANE_RECORD_CODING(PlanetRecord)
#undef STARLANE_RECORD_CODING

std::int16_t& GeneralRecord::CabalBase(int i) {
  std::int16_t* bases[6] = {&CabalBase1, &CabalBase2, &CabalBase3, &CabalBase4, &CabalBase5, &CabalBase6};
  // The index is clamped, not rejected: 0 selects CabalBase1 and 9 selects CabalBase6. As the
  // result is a reference, assigning through an index out of range changes one of those two
  // fields.
  return *bases[(i < 1 ? 1 : i > 6 ? 6 : i) - 1];
}
// Casting away const is harmless because the other overload modifies nothing and the value is
// copied out on return.
std::int16_t GeneralRecord::CabalBase(int i) const { return const_cast<GeneralRecord*>(this)->CabalBase(i); }

// Without a stored length the whole 33-byte field is used, so a slot that InUse reports as free
// can still yield a name.
std::string PlayerRecord::TrimmedName() const { return NameUpTo(Name, NameLength > 0 ? NameLength : 33); }

std::int16_t& SectorRecord::Warp(int direction) {
  std::int16_t* warps[6] = {&Warp1, &Warp2, &Warp3, &Warp4, &Warp5, &Warp6};
  // A direction outside 1 to 6 lands on the nearest end, so callers that must detect a bad
  // direction have to check it first.
  return *warps[(direction < 1 ? 1 : direction > 6 ? 6 : direction) - 1];
}
std::int16_t SectorRecord::Warp(int direction) const { return const_cast<SectorRecord*>(this)->Warp(direction); }

std::string PortRecord::TrimmedName() const { return NameUpTo(Name, NameLength > 0 ? NameLength : 33); }

// Planets store no name length, so the end of the name is found by trimming alone.
std::string PlanetRecord::TrimmedName() const { return TrimRight(Name); }

std::optional<RecordMap> RecordMap::FromGeneral(const GeneralRecord& g, std::string* error) {
  // The initializers follow the declaration order of RecordMap: player, sector, port, planet.
  // Reordering its members would silently swap the bounds.
  RecordMap m{g.LastPlayerRecord, g.LastSectorRecord, g.LastPortRecord, g.LastPlanetRecord};
  auto fail = [&](const std::string& why) -> std::optional<RecordMap> {
    if (error) *error = why;
    return std::nullopt;
  };
  // Players start at record 2, so a bound of 1 would mean a PlayerCount of 0.
  if (m.lastPlayerRecord < 2)
    return fail("no player slots (LastPlayerRecord " + std::to_string(m.lastPlayerRecord) + ")");
  // At least one sector is required, while ports and planets may be absent, hence <= in the first
  // test and < in the others. Bounds 101, 1101, 1501 and 1701 pass and give 100 players, 1000
  // sectors, 400 ports and 200 planets, with sector 1 in record 102.
  if (m.lastSectorRecord <= m.lastPlayerRecord || m.lastPortRecord < m.lastSectorRecord ||
      m.lastPlanetRecord < m.lastPortRecord) {
    return fail("record bounds out of order (" + std::to_string(m.lastPlayerRecord) + ", " +
                std::to_string(m.lastSectorRecord) + ", " + std::to_string(m.lastPortRecord) + ", " +
                std::to_string(m.lastPlanetRecord) + ")");
  }
  // On success `error` is left untouched, so callers should test the returned optional and not the
  // string.
  return m;
}

}  // namespace starlane
