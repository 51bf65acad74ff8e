// The daily steps before the pirates and the Cabal: the run's news line,
// the message compaction, the newspaper's expiry, the inactive players, the
// on-line marks, the factories, the interest, the fighter price and the
// Cabal bounty.
//
// Each step resumes from its journal cursor: the per-record steps note the
// next record, and the two that must not be applied twice (interest and
// factory production) also stamp each record with the run number inside
// its locked update.
#include <algorithm>

#include "gamedb/clock.h"
#include "gamedb/daily_figures.h"
#include "gamedb/messages.h"
#include "gamedb/news.h"
#include "gamedb/planets.h"
#include "gamedb/players.h"
#include "gamedb/session_lock.h"
#include "gamedb/random.h"
#include "gamedb/text.h"
#include "maint/maintenance.h"
#include "maint/maintenance_random.h"

namespace starlane {
namespace {

constexpr long long kInterestCeiling = 50'000'000;

int Cursor(const Maintenance& m, const char* key, int first) { return static_cast<int>(m.state.Get(key, first)); }

}  // namespace

void WriteRunNewsLine(Maintenance& m) { m.News(NewsStamp() + ":  : Maintenance program ran"); }

void CompactMessageFiles(Maintenance& m) {
  m.Show("Compressing Message Base's");
  // A missing or empty file is made again in its empty form.
  m.InSmallFiles([&] { CompactPlayerMessages(m.files); });
  m.InSmallFiles([&] { CompactRadioMessages(m.files); });
}

void ExpireNews(Maintenance& m) {
  const GeneralRecord general = m.data.GetGeneral();
  if (m.today < general.NewsDeleteDay) return;
  m.Show("Deleting Galactic Newspaper");
  // The next expiry day first: a run killed in between keeps the news a
  // period longer, where the other order would empty it again on the rerun
  // and lose the lines callers added meanwhile.
  m.data.UpdateGeneral([&](GeneralRecord& g) {
    g.NewsDeleteDay = ClampInt16(static_cast<long long>(m.today) + std::max<std::int16_t>(g.NewsKeepDays, 0));
  });
  ClearNews(m.files);
}

void DeleteInactivePlayers(Maintenance& m) {
  m.Show("Deleting inactive players");
  const int limit = m.data.GetGeneral().MaxInactiveDays;
  const int last = m.data.Map().lastPlayerRecord;

  // A deletion that a killed run left half done is finished first.
  if (const int pending = Cursor(m, "deleting", 0); m.data.Map().IsPlayer(pending)) {
    const auto session = PlayerSessionLock::TryLock(m.files, pending);
    PlayerRecord before = m.data.GetPlayer(pending);
    const bool freed = !before.InUse();
    if (freed) {
      m.InSmallFiles([&] { RemoveDeletedPlayerTraces(m.files, m.config, m.data, before, pending); });
    } else if (session) {
      m.InSmallFiles([&] { DeletePlayer(m.files, m.config, m.data, pending); });
    }
    // The team may have lost its member or not when the run was killed.
    RecountTeamMembers(m.files, m.data, static_cast<int>(m.state.Get("team")));
    if (freed || session) {
      m.News("  - " + before.TrimmedName() + " deleted from game");
      ++m.state.cursor[kDeletedTally];
    }
    m.state.cursor.erase("deleting");
  }

  // A limit below one day would delete the players of today: none is deleted.
  if (limit < 1) return;
  for (int p = Cursor(m, "player", 2); p <= last; ++p) {
    const PlayerRecord player = m.data.GetPlayer(p);
    const bool inactive = static_cast<long long>(player.LastDayOn) <= static_cast<long long>(m.today) - limit;
    if (player.InUse() && inactive) {
      // Held while the player is deleted, so that no session begins meanwhile;
      // a player in a session now is not deleted today.
      const auto session = PlayerSessionLock::TryLock(m.files, p);
      if (!session) {
        m.state.cursor["player"] = p + 1;
        continue;
      }
      m.Show("Deleting " + player.TrimmedName() + "...");
      m.state.cursor["deleting"] = p;
      m.state.cursor["team"] = player.Team;
      m.SaveProgress();
      m.InSmallFiles([&] { DeletePlayer(m.files, m.config, m.data, p); });
      m.News("  - " + player.TrimmedName() + " deleted from game");
      ++m.state.cursor[kDeletedTally];
      m.state.cursor.erase("deleting");
    }
    m.state.cursor["player"] = p + 1;
  }
}

void ClearPlayerMarks(Maintenance& m) {
  const std::vector<int> playing = PlayersInSession(m.files, m.data.Map().lastPlayerRecord);
  for (int p = 2; p <= m.data.Map().lastPlayerRecord; ++p) {
    // A ship in a session keeps its marks: the game clears them on its way out.
    if (std::binary_search(playing.begin(), playing.end(), p)) continue;
    m.data.UpdatePlayer(p, [](PlayerRecord& r) {
      r.OnLine = 0;
      r.AttackedBy = 0;
    });
  }
}

void RunFactories(Maintenance& m) {
  m.Show("Calculating Fighter Factory Production");
  const auto run = static_cast<std::int16_t>(m.state.run);
  for (int n = 1; n <= m.data.Map().PlanetCount(); ++n) {
    if (m.data.GetPlanet(n).FactoryActive != 1) continue;
    m.data.UpdatePlanet(n, [run](PlanetRecord& planet) {
      if (planet.FactoryActive != 1 || planet.FactoryRun == run) return;
      planet.FactoryRun = run;
      RunFactoryNight(planet);
    });
  }
}

void PayInterest(Maintenance& m) {
  m.Show("Posting Interest into FIRST INTERGALACTIC savings accounts");
  if (!m.state.cursor.contains("rate")) {
    const int rate = MaintenanceRandom(100) / 10;
    m.data.UpdateGeneral([rate](GeneralRecord& g) { g.InterestRate = rate; });
    m.state.cursor["rate"] = rate;
    m.SaveProgress();
  }
  const int rate = static_cast<int>(m.state.Get("rate"));
  m.Show("Todays interest is" + NumberText(rate) + "%");
  const auto run = static_cast<std::int16_t>(m.state.run);
  for (int p = 2; p <= m.data.Map().lastPlayerRecord; ++p) {
    m.data.UpdatePlayer(p, [&](PlayerRecord& r) {
      if (r.InterestRun == run) return;
      r.InterestRun = run;
      if (r.BankCredits <= 0 || r.BankCredits >= kInterestCeiling) return;
      r.BankCredits = ClampInt32(r.BankCredits + static_cast<long long>(r.BankCredits) * rate / 100);
    });
  }
}

void SetFighterPrice(Maintenance& m) {
  const int price = 90 + MaintenanceRandom(20);
  m.data.UpdateGeneral([price](GeneralRecord& g) { g.FighterPrice = static_cast<std::int16_t>(price); });
}

void SetCabalBounty(Maintenance& m) {
  m.Show("Setting Cabal Bounty for Today");
  const int bounty = 30 + MaintenanceRandom(50);
  m.data.UpdateGeneral([bounty](GeneralRecord& g) { g.CabalBounty = static_cast<std::int16_t>(bounty); });
}

// The day's line of SLDAILY.CSV; a resumed run whose line is written adds none.
void WriteDailyFigures(Maintenance& m) {
  m.Show(std::string("Writing the day's figures to ") + kDailyFiguresFile);
  AppendDailyFigures(m.files,
                     CountDailyFigures(m.files, m.data, m.today, m.state.Get(kDeletedTally), ReadClock()));
}

}  // namespace starlane
