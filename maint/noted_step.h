// Steps of the daily run that survive a kill between their writes.
//
// A locked update of two records (GameData::UpdateTogether) writes them one
// after the other; a run killed in between would leave the step half done:
// fighters in flight lost, or plunder both taken and left. (A step of one
// record whose outcome the run keeps only in memory, a pirate fleet under
// way, is torn the same way between its write and the next record of
// progress.) While the locks are held the step notes in the journal, under
// its kind ("move", "attack", "bombing", "plunder", "launch", ...): each
// record's number, the fields it changes before and after, a checksum of
// the whole record before and after, and the step's outcome (what its news
// lines, loss reports and the run's own bookkeeping need).
// The note is forgotten once the step and its reports are done.
//
// A resumed run first finishes the noted step (FinishNotedStep): when one
// record was written, the other gets its noted fields, provided it is still
// exactly as before (else another node played it since, and it is left);
// when neither was written the note is forgotten and the run makes the step
// afresh. A written step is not made again: when the resumed run comes back
// to it (the same kind and identity), TakeNotedOutcome hands over the noted
// outcome, and the reports follow once, as in a run never killed. A note the
// run does not come back to is dropped at its next record of progress.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gamedb/game_data.h"
#include "maint/maintenance.h"

namespace starlane {

// Named whole numbers of a step: who and where (its identity) and what came
// of it, kept in the journal as "<kind>.<name>".
using StepValues = std::map<std::string, long long>;

// A field a noted step may change; its journal keys are "<kind>.<side>.was"
// and ".now" followed by `suffix`.
template <class Record>
struct NotedField {
  const char* suffix;
  std::int16_t Record::*member;
};

// How the notes reach each kind of record.
template <class Record>
struct NotedRecord;

template <>
struct NotedRecord<SectorRecord> {
  static constexpr NotedField<SectorRecord> kFields[] = {
      {"", &SectorRecord::Fighters}, {"Owner", &SectorRecord::FighterOwner}, {"Planet", &SectorRecord::Planet}};
  static bool Exists(const GameData& data, int n) { return data.Map().IsSector(n); }
  static SectorRecord Get(const GameData& data, int n) { return data.GetSector(n); }
  static void Put(GameData& data, int n, const SectorRecord& r) { data.PutSector(n, r); }
  static void Update(GameData& data, int n, const std::function<void(SectorRecord&)>& change) {
    data.UpdateSector(n, change);
  }
};

template <>
struct NotedRecord<PlayerRecord> {
  static constexpr NotedField<PlayerRecord> kFields[] = {{"", &PlayerRecord::Fighters},
                                                         {"AttackedBy", &PlayerRecord::AttackedBy}};
  static bool Exists(const GameData& data, int n) { return data.Map().IsPlayer(n); }
  static PlayerRecord Get(const GameData& data, int n) { return data.GetPlayer(n); }
  static void Put(GameData& data, int n, const PlayerRecord& r) { data.PutPlayer(n, r); }
  static void Update(GameData& data, int n, const std::function<void(PlayerRecord&)>& change) {
    data.UpdatePlayer(n, change);
  }
};

template <>
struct NotedRecord<PlanetRecord> {
  static constexpr NotedField<PlanetRecord> kFields[] = {{"", &PlanetRecord::FactoryFighters},
                                                         {"Owner", &PlanetRecord::Owner},
                                                         {"Ore", &PlanetRecord::ProdOre},
                                                         {"Organics", &PlanetRecord::ProdOrganics},
                                                         {"Equipment", &PlanetRecord::ProdEquipment}};
  static bool Exists(const GameData& data, int n) { return data.Map().IsPlanet(n); }
  static PlanetRecord Get(const GameData& data, int n) { return data.GetPlanet(n); }
  static void Put(GameData& data, int n, const PlanetRecord& r) { data.PutPlanet(n, r); }
  static void Update(GameData& data, int n, const std::function<void(PlanetRecord&)>& change) {
    data.UpdatePlanet(n, change);
  }
};

// A kind of two-record step: its journal prefix and its two records' names
// there; "<kind>.<side>" holds the record's number.
template <class A, class B = void>
struct StepKind {
  const char* kind;
  const char* sideA;
  const char* sideB;
};
// A step of one record, noted with the journal's progress that goes with
// it (a fleet setting out from the sector it empties, say).
template <class A>
struct StepKind<A, void> {
  const char* kind;
  const char* sideA;
};

// One record of a step being noted: its number and its state before and
// after the change.
template <class Record>
struct StepRecord {
  int number;
  const Record& before;
  const Record& after;
};

// A checksum of a record's bytes as they are written.
long long RecordChecksum(const DataRecord& record);

namespace noted_detail {

std::string Key(const char* kind, const std::string& name);
void EraseKind(StepValues& cursor, const char* kind);

template <class Record>
void NoteRecord(StepValues& cursor, const std::string& side, const StepRecord<Record>& r) {
  cursor[side] = r.number;
  cursor[side + ".wasSum"] = RecordChecksum(r.before.Encode());
  cursor[side + ".nowSum"] = RecordChecksum(r.after.Encode());
  for (const auto& field : NotedRecord<Record>::kFields) {
    const long long was = r.before.*field.member, now = r.after.*field.member;
    if (was == now) continue;
    cursor[side + ".was" + field.suffix] = was;
    cursor[side + ".now" + field.suffix] = now;
  }
}

// A noted record as the resumed run finds it.
enum class Found { kBefore, kAfter, kOther };

template <class Record>
struct NotedSide {
  const StepValues& cursor;
  std::string side;

  int Number() const { return static_cast<int>(Value(side, 0)); }
  long long Value(const std::string& key, long long otherwise) const {
    const auto at = cursor.find(key);
    return at == cursor.end() ? otherwise : at->second;
  }
  // An older note has no checksums: its fields alone tell.
  bool Matches(const Record& r, const char* state) const {
    const std::string sum = side + "." + state + "Sum";
    if (cursor.contains(sum)) return RecordChecksum(r.Encode()) == cursor.at(sum);
    for (const auto& field : NotedRecord<Record>::kFields) {
      const std::string key = side + "." + state + field.suffix;
      if (cursor.contains(key) && r.*field.member != cursor.at(key)) return false;
    }
    return true;
  }
  bool Changes() const {
    if (cursor.contains(side + ".wasSum")) return Value(side + ".wasSum", 0) != Value(side + ".nowSum", 0);
    for (const auto& field : NotedRecord<Record>::kFields) {
      const std::string was = side + ".was" + field.suffix, now = side + ".now" + field.suffix;
      if (Value(was, 0) != Value(now, 0)) return true;
    }
    return false;
  }
  Found State(const GameData& data) const {
    const Record r = NotedRecord<Record>::Get(data, Number());
    if (Matches(r, "now")) return Found::kAfter;
    return Matches(r, "was") ? Found::kBefore : Found::kOther;
  }
  // Gives a record still exactly as before its noted fields.
  void Complete(GameData& data) const {
    NotedRecord<Record>::Update(data, Number(), [this](Record& r) {
      if (!Matches(r, "was")) return;  // written, or played since
      for (const auto& field : NotedRecord<Record>::kFields) {
        const std::string key = side + ".now" + field.suffix;
        if (cursor.contains(key)) r.*field.member = static_cast<std::int16_t>(cursor.at(key));
      }
    });
  }
  bool Valid(const GameData& data) const { return NotedRecord<Record>::Exists(data, Number()); }
};

}  // namespace noted_detail

// Notes a step inside its locked update, after its change: its values and
// both records, then records the progress (without a flush). Tests may end
// the run here with Maintenance::afterNote.
template <class A, class B>
void NoteStep(Maintenance& m, const StepKind<A, B>& step, const StepValues& values, const StepRecord<A>& a,
              const StepRecord<B>& b) {
  auto& cursor = m.state.cursor;
  noted_detail::EraseKind(cursor, step.kind);
  for (const auto& [name, value] : values) cursor[noted_detail::Key(step.kind, name)] = value;
  cursor[noted_detail::Key(step.kind, "outcome")] = 1;
  noted_detail::NoteRecord(cursor, noted_detail::Key(step.kind, step.sideA), a);
  noted_detail::NoteRecord(cursor, noted_detail::Key(step.kind, step.sideB), b);
  m.SaveProgress();
  if (m.afterNote) {
    m.afterNote(step.kind, [&](int side) {
      if (side == 0) NotedRecord<A>::Put(m.data, a.number, a.after);
      if (side == 1) NotedRecord<B>::Put(m.data, b.number, b.after);
    });
  }
}

template <class A>
void NoteStep(Maintenance& m, const StepKind<A>& step, const StepValues& values, const StepRecord<A>& a) {
  auto& cursor = m.state.cursor;
  noted_detail::EraseKind(cursor, step.kind);
  for (const auto& [name, value] : values) cursor[noted_detail::Key(step.kind, name)] = value;
  cursor[noted_detail::Key(step.kind, "outcome")] = 1;
  noted_detail::NoteRecord(cursor, noted_detail::Key(step.kind, step.sideA), a);
  m.SaveProgress();
  if (m.afterNote) {
    m.afterNote(step.kind, [&](int side) {
      if (side == 0) NotedRecord<A>::Put(m.data, a.number, a.after);
    });
  }
}

// Forgets the note of a step of this kind (kept in the journal until the
// next record of progress).
template <class A, class B>
void ForgetStep(Maintenance& m, const StepKind<A, B>& step) {
  noted_detail::EraseKind(m.state.cursor, step.kind);
}

// On resuming: completes a noted step of which one record was written and
// keeps it for TakeNotedOutcome; forgets one of which neither was written.
template <class A, class B>
void FinishNotedStep(Maintenance& m, const StepKind<A, B>& step) {
  auto& cursor = m.state.cursor;
  using noted_detail::Found;
  const noted_detail::NotedSide<A> a{cursor, noted_detail::Key(step.kind, step.sideA)};
  const noted_detail::NotedSide<B> b{cursor, noted_detail::Key(step.kind, step.sideB)};
  if (!cursor.contains(a.side) || !cursor.contains(b.side)) return;
  if (!a.Valid(m.data) || !b.Valid(m.data)) {
    ForgetStep(m, step);
    return;
  }
  const Found foundA = a.State(m.data), foundB = b.State(m.data);
  const bool written = (a.Changes() && foundA == Found::kAfter) || (b.Changes() && foundB == Found::kAfter);
  if (!written) {
    ForgetStep(m, step);
    return;
  }
  if (foundA == Found::kBefore) a.Complete(m.data);
  if (foundB == Found::kBefore) b.Complete(m.data);
  // An older note holds no outcome to hand over.
  if (!cursor.contains(noted_detail::Key(step.kind, "outcome"))) {
    ForgetStep(m, step);
    return;
  }
  cursor[noted_detail::Key(step.kind, "written")] = 1;
}

// On resuming: keeps a noted one-record step that was written for
// TakeNotedOutcome, and forgets one that was not.
template <class A>
void FinishNotedStep(Maintenance& m, const StepKind<A>& step) {
  auto& cursor = m.state.cursor;
  const noted_detail::NotedSide<A> a{cursor, noted_detail::Key(step.kind, step.sideA)};
  if (!cursor.contains(a.side)) return;
  if (!a.Valid(m.data) || !a.Changes() || a.State(m.data) != noted_detail::Found::kAfter) {
    ForgetStep(m, step);
    return;
  }
  cursor[noted_detail::Key(step.kind, "written")] = 1;
}

// The outcome of a written step of this kind whose values include
// `identity`, without forgetting it; nothing when there is none.
template <class A, class B>
std::optional<StepValues> PeekNotedOutcome(const Maintenance& m, const StepKind<A, B>& step,
                                           const StepValues& identity) {
  const auto& cursor = m.state.cursor;
  if (m.state.Get(noted_detail::Key(step.kind, "written")) != 1) return std::nullopt;
  for (const auto& [name, value] : identity) {
    if (m.state.Get(noted_detail::Key(step.kind, name), value + 1) != value) return std::nullopt;
  }
  StepValues values;
  const std::string prefix = std::string(step.kind) + ".";
  for (auto at = cursor.lower_bound(prefix); at != cursor.end() && at->first.starts_with(prefix); ++at) {
    values[at->first.substr(prefix.size())] = at->second;
  }
  return values;
}

// As PeekNotedOutcome, and forgets the note: the caller reports the step.
template <class A, class B>
std::optional<StepValues> TakeNotedOutcome(Maintenance& m, const StepKind<A, B>& step, const StepValues& identity) {
  auto values = PeekNotedOutcome(m, step, identity);
  if (values) ForgetStep(m, step);
  return values;
}

}  // namespace starlane
