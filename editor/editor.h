// The run state of SLEDIT and the pieces every editor of it shares: the
// report-aware line output, the answers to number and name questions, the
// record search and the one locked update of the edited fields.
//
// Nothing read before a question is written back after it: every accepted
// answer becomes one locked update of just the edited fields, applied to a
// fresh read of the record, with the limits that depend on other fields
// checked again inside the lock. An unchanged value writes nothing.
#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "gamedb/config.h"
#include "gamedb/game_data.h"

namespace starlane {

struct Editor {
  DoorSession& session;
  FileOptions files;
  GameConfig config;
  GameData data;
  GeneralRecord general;  // reloaded by the main menu and by each editor
  // While a report is produced, every line shown is also handed here.
  std::function<void(std::string_view)> reportSink;

  explicit Editor(DoorSession& s) : session(s) {}

  const RecordMap& Map() const { return data.Map(); }
  int Today() const;
  bool StartedWithL() const { return session.caller.localOption; }
};

// Each main-menu command.
void UserEditor(Editor& ed);
void CabalEditor(Editor& ed);
void GeneralEditor(Editor& ed);
void PortEditor(Editor& ed);
void PlanetEditor(Editor& ed);
void SectorEditor(Editor& ed);
void Report(Editor& ed);
// GALAXY.SVG in the game directory: the galaxy as it is now (the report's G).
void WriteLiveGalaxyPicture(Editor& ed);
// `SLEDIT /SVG=<file>`: writes the picture with no one at the keyboard and
// returns the exit status; nothing when the option is not given.
std::optional<int> RunPictureCommand(int argc, const char* const* argv);
void TeamEditor(Editor& ed);
void PlayerMessageEditor(Editor& ed);
void RadioMessageEditor(Editor& ed);

// The start-up, the sysop's login and the newspaper review; false when the
// login failed (the editor then returns to the game).
void StartEditor(Editor& ed);
void EditorMainMenu(Editor& ed);
// Closes the data file and starts SL2 in the editor's place.
[[noreturn]] void ReturnToGame(Editor& ed);

// --- output ---
// One line of an editor (also to the report while one is produced).
void Say(Editor& ed, std::string_view text = {});
void Say(Editor& ed, std::string_view text, int colour);

// Appends `number` (with its sign blank) so that it ends at column
// `column` when the line is short enough, and one blank after it.
void AppendColumn(std::string& line, long long number, std::size_t column);

// --- answers ---
// The first character of an answer, upper-cased; 0 for an empty answer.
char CommandKey(std::string_view answer);
// A text answer with its spaces kept, at most `longest` characters (0 = 128).
std::string AskText(Editor& ed, std::string_view prompt, int longest = 0);
// The leading number of an answer rounded to a whole number (0 when it
// starts with none), kept within +-1e12 so that it compares with any field.
long long AnswerValue(std::string_view answer);
// The answer to a number question: nothing for ENTER, else AnswerValue.
std::optional<long long> AskNumber(Editor& ed, std::string_view prompt);
// "Invalid Number. Valid Numbers are" low " to" high.
std::string RangeMessage(long long low, long long high);
// The range-tested question: ENTER keeps the current value (nothing is
// returned), whatever it is; a typed value outside low..high shows
// `refusal` (RangeMessage when empty) and asks again.
std::optional<long long> AskInRange(Editor& ed, std::string_view prompt, long long low, long long high,
                                    std::string_view refusal = {});
// A question of days ago (0 = today, 1 = yesterday, -1 = tomorrow) for a day
// number field: the day today - answer, refused beyond the 16-bit field.
std::optional<int> AskDaysAgo(Editor& ed, std::string_view prompt);
// A name question (spaces kept) until ENTER (nothing) or low..high
// characters; otherwise `refusal` and the question again. The accepted name
// follows the name case rule.
std::optional<std::string> AskName(Editor& ed, std::string_view prompt, std::size_t low, std::size_t high,
                                   std::string_view refusal);

// --- the record search shared by every editor ---
enum class SearchForm {
  kRecords,  // players: low < v <= high selects record v; the search yields record numbers
  kPorts,    // ports 1 .. count; yields the port number
  kPlanets,  // planets 1 .. count; yields the planet number
};
// FindRecord: an answer whose leading number lies in the form's range selects
// it; an empty answer gives 0; anything else is a search, letter case aside,
// offering each match as name " ([Y]/N)? " (ENTER or Y takes it). Free player
// slots and unnamed records are never offered. Nothing taken: "Not found." and 0.
int FindRecord(Editor& ed, std::string_view answer, SearchForm form, int low, int high);

// A record chosen as "/" + sector: the sector's `link` (Port, Planet), or
// -1 after `invalid` + the sector count (no such sector) or `none` (the
// sector has none).
int ChooseBySector(Editor& ed, std::string_view answer, std::int16_t SectorRecord::*link, const std::string& invalid,
                   const std::string& none);

// --- locked updates of one field ---
template <class Record>
using UpdateOf = Record (GameData::*)(int, const std::function<void(Record&)>&);

// Applies `apply` (a locked update of a fresh read) to set `field` to
// `value`; false, and nothing written, when it already held it. The value
// has passed its question's range, which lies within the field.
template <class Record, class Field, class Apply>
bool StoreIn(Apply apply, Field Record::*field, long long value) {
  if (value < std::numeric_limits<Field>::min() || value > std::numeric_limits<Field>::max()) {
    throw std::out_of_range("a value beyond its record field");
  }
  bool changed = false;
  apply([&](Record& r) {
    if (r.*field == value) return;
    r.*field = static_cast<Field>(value);
    changed = true;
  });
  return changed;
}

// `field` of record n (a player's record number, a sector, port or planet
// number) through `update` (&GameData::UpdatePlayer, ...).
template <class Record, class Field>
bool StoreField(Editor& ed, UpdateOf<Record> update, int n, Field Record::*field, long long value) {
  return StoreIn<Record>([&](const auto& change) { (ed.data.*update)(n, change); }, field, value);
}

template <class Field>
bool StoreGeneralField(Editor& ed, Field GeneralRecord::*field, long long value) {
  return StoreIn<GeneralRecord>([&](const auto& change) { ed.data.UpdateGeneral(change); }, field, value);
}

}  // namespace starlane
