// SLMAINT: the daily maintenance run.
//
// RunDailyMaintenance takes the run lock, then either resumes today's run
// where a killed one stopped (the journal), or finds today's run done, or
// starts a new run. Each step is one pass of locked read-modify-writes on
// fresh reads, so callers playing on other nodes lose nothing. The day is
// stamped in LastMaintenanceDay only when the last step is done.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gamedb/config.h"
#include "gamedb/game_data.h"
#include "gamedb/route.h"
#include "maint/journal.h"

namespace starlane {

// The steps of a run, in order; the journal names the next one.
enum MaintenanceStep : int {
  kStepNewsLine,
  kStepCompaction,
  kStepNewsExpiry,
  kStepInactivePlayers,
  kStepClearMarks,
  kStepFactories,
  kStepInterest,
  kStepFighterPrice,
  kStepCabalBounty,
  kStepPirates,
  kStepCabal,
  kStepDailyFigures,
  kStepFinished,
};

struct Maintenance {
  FileOptions files;
  GameConfig config;
  GameData data;
  int today = 0;
  // One line of the run's report on the screen.
  std::function<void(std::string_view)> show;
  // The warp table, loaded when first needed (empty until then).
  WarpTable warps;

  Journal* journal = nullptr;
  JournalState state;
  // The news line that a killed run was appending (its offset in SLMESG.DAT
  // then and its checksum): the resumed run's first line is not written
  // again when that one is in the file.
  std::optional<std::pair<long long, long long>> resumedNews;
  // For tests: called when a two-record step is noted (maint/noted_step.h),
  // its locks held and neither record written yet; `write(0)` or `write(1)`
  // writes one of them, as a run killed after that write leaves it.
  std::function<void(std::string_view kind, const std::function<void(int)>& write)> afterNote;

  void Show(std::string_view line) const {
    if (show) show(line);
  }
  // Appends a line to the newspaper (nothing while SysopMessagesOff is set),
  // once: the line is noted in the journal with the progress last recorded
  // before it is written.
  void News(const std::string& line);
  // The same for several lines, appended in one write and noted as one.
  void News(const std::vector<std::string>& lines);
  // Runs `change` of the message or name files; a damaged file is left as
  // it is, logged in ERRORS.DOR and on the screen, and the run goes on.
  // False when it was.
  bool InSmallFiles(const std::function<void()>& change);
  // Records the progress within the current step (kept without a flush).
  void SaveProgress();
  const WarpTable& Warps();
};

enum class RunOutcome { kRan, kAlreadyDone };

// The whole run in the game directory of `files`. `today` is the day number
// the caller computed from the clock.
RunOutcome RunDailyMaintenance(Maintenance& m);

// The steps, each resumable from m.state.cursor.
void WriteRunNewsLine(Maintenance& m);
void CompactMessageFiles(Maintenance& m);
void ExpireNews(Maintenance& m);
void DeleteInactivePlayers(Maintenance& m);
void ClearPlayerMarks(Maintenance& m);
void RunFactories(Maintenance& m);
void PayInterest(Maintenance& m);
void SetFighterPrice(Maintenance& m);
void SetCabalBounty(Maintenance& m);
void MovePirates(Maintenance& m);
void RunCabal(Maintenance& m);
void WriteDailyFigures(Maintenance& m);

// Cursor keys with this prefix are the run's own tallies, kept from step to
// step (the players deleted, for the day's figures).
inline constexpr const char* kRunTallyPrefix = "run.";
inline constexpr const char* kDeletedTally = "run.deleted";

}  // namespace starlane
