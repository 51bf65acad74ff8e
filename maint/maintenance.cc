// The frame of a daily run: the lock, the decision between resuming,
// starting and finding the day done, and the steps in their order.
#include "maint/maintenance.h"

#include "gamedb/name_index.h"
#include "gamedb/news.h"
#include "gamedb/small_file.h"

namespace starlane {
namespace {

// The journal's note of the news line being appended.
constexpr const char* kNewsAt = "news.at";
constexpr const char* kNewsSum = "news.sum";

// All steps done; the day is not stamped yet.
constexpr int kStepStamped = kStepFinished + 1;

using StepFunction = void (*)(Maintenance&);
constexpr StepFunction kSteps[] = {
    WriteRunNewsLine, CompactMessageFiles, ExpireNews,     DeleteInactivePlayers, ClearPlayerMarks, RunFactories,
    PayInterest,      SetFighterPrice,     SetCabalBounty, MovePirates,           RunCabal,         WriteDailyFigures,
};
static_assert(std::size(kSteps) == kStepFinished);

std::int16_t NextRunNumber(std::int16_t run) {
  return run >= 1 && run < 32767 ? static_cast<std::int16_t>(run + 1) : 1;
}

// Decides what this run does; false when today's run is already done.
bool PrepareRun(Maintenance& m) {
  const std::optional<JournalState> saved = m.journal->Load();
  const GeneralRecord general = m.data.GetGeneral();
  if (general.LastMaintenanceDay >= m.today) return false;
  if (saved && saved->day == m.today && saved->step < kStepStamped) {
    m.state = *saved;  // a run of today stopped short: go on from its step
    if (m.state.cursor.contains(kNewsAt)) {
      m.resumedNews = std::pair(m.state.Get(kNewsAt), m.state.Get(kNewsSum));
    }
    m.state.cursor.erase(kNewsAt);
    m.state.cursor.erase(kNewsSum);
    return true;
  }
  const GeneralRecord stamped =
      m.data.UpdateGeneral([](GeneralRecord& g) { g.MaintenanceRun = NextRunNumber(g.MaintenanceRun); });
  // Both on disk before any record is stamped with the new number.
  m.data.Sync();
  m.state = JournalState{m.today, stamped.MaintenanceRun, kStepNewsLine, {}};
  m.journal->Save(m.state, true);
  return true;
}

}  // namespace

void Maintenance::News(const std::string& line) { News(std::vector<std::string>{line}); }

void Maintenance::News(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  // The lines go in one write, so the last one tells whether all were written.
  if (resumedNews) {
    const auto [at, sum] = *resumedNews;
    resumedNews.reset();
    if (NewsHasLine(files, at, static_cast<std::uint64_t>(sum))) return;  // written before the kill
  }
  journal->SaveWithNote({{kNewsAt, NewsSize(files)}, {kNewsSum, static_cast<long long>(Fnv1a(lines.back()))}});
  std::string joined = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i) joined += "\r\n" + lines[i];
  AppendNews(files, data, joined);
}

bool Maintenance::InSmallFiles(const std::function<void()>& change) {
  try {
    change();
    return true;
  } catch (const GameError& e) {
    if (!IsDamagedSmallFile(e)) throw;
    LogForSysop(files, std::string("SLMAINT: ") + e.what() + "; left as it is, the rest of the day goes on");
    return false;
  }
}

void Maintenance::SaveProgress() { journal->Save(state, false); }

const WarpTable& Maintenance::Warps() {
  if (warps.empty()) warps = LoadWarpTable(data);
  return warps;
}

RunOutcome RunDailyMaintenance(Maintenance& m) {
  if (!PrepareRun(m)) return RunOutcome::kAlreadyDone;
  // The location index made anew from the player records each day (and so
  // again when a run is resumed): whatever a crash or a restored file left.
  m.data.RebuildLocationIndex();
  // The name index is checked against every record once a day.
  CheckNameIndex(m.files, m.data);
  while (m.state.step < kStepFinished) {
    kSteps[m.state.step](m);
    ++m.state.step;
    std::erase_if(m.state.cursor, [](const auto& entry) { return !entry.first.starts_with(kRunTallyPrefix); });
    // The records first, then the journal that counts them done, on disk
    // where a power loss must not undo a step: before and after the pirates.
    // The steps before them can be repeated without effect (their records
    // carry the run number), and the last is stamped below.
    const bool durable = m.state.step == kStepPirates || m.state.step == kStepCabal;
    if (durable) m.data.Sync();
    m.journal->Save(m.state, durable);
  }
  m.data.UpdateGeneral([&](GeneralRecord& g) { g.LastMaintenanceDay = static_cast<std::int16_t>(m.today); });
  m.data.Sync();
  m.state.step = kStepStamped;
  m.journal->Save(m.state, true);
  return RunOutcome::kRan;
}

}  // namespace starlane
