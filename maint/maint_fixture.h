// A daily run on a temporary game directory for the unit tests: a blank
// galaxy (gamedb/testing.h), the small files, the journal, and the screen
// lines collected in `shown`.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gamedb/clock.h"
#include "gamedb/messages.h"
#include "gamedb/news.h"
#include "gamedb/random.h"
#include "gamedb/teams.h"
#include "gamedb/testing.h"
#include "gamedb/text_file.h"
#include "maint/maintenance.h"

namespace starlane::testing {

// Noon of 1 March 2026: day 60 of start year 26.
inline ClockReading FixtureClock() { return ClockReading{2026, 3, 1, 12, 0, 0, 0}; }
inline constexpr int kFixtureToday = 60;

class MaintFixture {
 public:
  explicit MaintFixture(int players = 10, bool network = false) {
    SetTestClock([] { return FixtureClock(); });
    SeedRandom(12345);
    m.files = dir.Options(network);
    m.data = MakeBlankGame(m.files, players);
    m.data.UpdateGeneral([](GeneralRecord& g) {
      g.MaxInactiveDays = 21;
      g.NewsKeepDays = 7;
      g.LastMaintenanceDay = kFixtureToday - 1;
      g.CabalStrength = 3;
      g.CabalRegeneration = 1000;
    });
    CreatePlayerMessageFile(m.files);
    CreateRadioMessageFile(m.files);
    CreateTeamFile(m.files);
    m.today = kFixtureToday;
    m.show = [this](std::string_view line) { shown.emplace_back(line); };
    journal = std::make_unique<Journal>(m.files);
    m.journal = journal.get();
    m.state = JournalState{kFixtureToday, 1, 0, {}};
  }
  ~MaintFixture() { SetTestClock({}); }

  // A player in slot `record` who played `daysAgo` days ago.
  PlayerRecord& AddPlayer(int record, const std::string& name, int daysAgo = 0) {
    PlayerRecord p = m.data.GetPlayer(record);
    p.Name = name;
    p.NameLength = static_cast<std::int16_t>(name.size());
    p.LastDayOn = static_cast<std::int16_t>(kFixtureToday - daysAgo);
    p.Sector = 10;
    m.data.PutPlayer(record, p);
    players_.push_back(p);
    return players_.back();
  }

  // Two-way warps between a and b (in the first free slots).
  void Link(int a, int b) {
    m.warps.clear();  // loaded again when next needed
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
      m.data.UpdateSector(from, [to](SectorRecord& s) {
        for (int d = 1; d <= 6; ++d) {
          if (s.Warp(d) == 0) {
            s.Warp(d) = static_cast<std::int16_t>(to);
            return;
          }
        }
      });
    }
  }
  // Warps along a line of sectors: first - first+1 - ... - last.
  void Line(int first, int last) {
    for (int s = first; s < last; ++s) Link(s, s + 1);
  }
  void Fighters(int sector, int count, int owner) {
    m.data.UpdateSector(sector, [&](SectorRecord& s) {
      s.Fighters = static_cast<std::int16_t>(count);
      s.FighterOwner = static_cast<std::int16_t>(owner);
    });
  }

  std::string News() const {
    auto lines = ReadTextLines(m.files.PathOf(kNewsFile));
    std::string all;
    for (const std::string& l : lines.value_or(std::vector<std::string>{})) all += l + "\n";
    return all;
  }

  // What KillAtNote throws.
  struct Killed {};
  // Ends the run as a kill would once a two-record step of `kind` is noted
  // (and `when` holds): after writing its record `written` (0 or 1), or
  // with neither written (-1).
  void KillAtNote(const std::string& kind, int written, std::function<bool()> when = {}) {
    m.afterNote = [=](std::string_view noted, const std::function<void(int)>& write) {
      if (noted != kind || (when && !when())) return;
      if (written >= 0) write(written);
      throw Killed{};
    };
  }
  // The run's state as the next run finds it in the journal.
  void Resume() {
    m.state = *journal->Load();
    m.afterNote = {};
  }
  // How often `text` stands in the newspaper.
  int NewsCount(const std::string& text) const {
    const std::string all = News();
    int count = 0;
    for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
    return count;
  }

  bool Shown(const std::string& line) const {
    for (const std::string& s : shown) {
      if (s == line) return true;
    }
    return false;
  }

  TempDir dir;
  Maintenance m;
  std::unique_ptr<Journal> journal;
  std::vector<std::string> shown;

 private:
  std::vector<PlayerRecord> players_;
};

}  // namespace starlane::testing
