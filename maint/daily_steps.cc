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
#include <optional>
#include <string>
#include <vector>

#include "gamedb/clock.h"
#include "gamedb/daily_figures.h"
#include "gamedb/messages.h"
#include "gamedb/name_index.h"
#include "gamedb/news.h"
#include "gamedb/planets.h"
#include "gamedb/players.h"
#include "gamedb/random.h"
#include "gamedb/session_lock.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"
#include "maint/maintenance.h"
#include "maint/maintenance_random.h"

namespace starlane {
namespace {

constexpr long long kInterestCeiling = 50'000'000;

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

// The day's deletions are chosen with one read of the player slots, their
// list kept in the journal's block; then each slot is freed with its news
// line, and one pass over each file removes the traces of them all. The
// cursor holds the block's checksum, the next slot to free and the next
// pass over the traces.
namespace {

constexpr const char* kDeletions = "deletions";
constexpr const char* kNextDeletion = "deletions.next";
constexpr const char* kNextPass = "deletions.pass";

std::string EncodeDeletions(const std::vector<DeletedPlayer>& list) {
  std::string out;
  for (const DeletedPlayer& d : list) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<char>((static_cast<std::uint32_t>(d.record) >> (8 * i)) & 0xFF));
    const DataRecord raw = d.before.Encode();
    out.append(reinterpret_cast<const char*>(raw.bytes.data()), raw.bytes.size());
  }
  return out;
}

std::optional<std::vector<DeletedPlayer>> DecodeDeletions(const std::string& bytes, const RecordMap& map) {
  constexpr std::size_t kEntry = 4 + kDataRecordLength;
  if (bytes.size() % kEntry != 0) return std::nullopt;
  std::vector<DeletedPlayer> list;
  for (std::size_t at = 0; at < bytes.size(); at += kEntry) {
    std::uint32_t record = 0;
    for (int i = 3; i >= 0; --i)
      record = (record << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    if (record > static_cast<std::uint32_t>(map.lastPlayerRecord) || !map.IsPlayer(static_cast<int>(record))) {
      return std::nullopt;
    }
    DataRecord raw;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4), kDataRecordLength, raw.bytes.begin());
    list.push_back({static_cast<int>(record), PlayerRecord::Decode(raw)});
  }
  return list;
}

bool Inactive(const Maintenance& m, int limit, int nameLength, int lastDayOn) {
  return nameLength > 0 && static_cast<long long>(lastDayOn) <= static_cast<long long>(m.today) - limit;
}

// The players in use from record `from` on and last on `limit` days ago or
// earlier, as one read of the slots (a run at a time) finds them.
std::vector<DeletedPlayer> ChooseInactive(const Maintenance& m, int limit, int from) {
  std::vector<DeletedPlayer> chosen;
  constexpr int kRun = 2048;
  const int last = m.data.Map().lastPlayerRecord;
  for (int first = std::max(from, 2); first <= last; first += kRun) {
    const RecordRun run = m.data.GetRecords(first, std::min(kRun, last - first + 1));
    for (std::size_t i = 0; i < run.size(); ++i) {
      if (Inactive(m, limit, run.Int(i, PlayerRecord::kNameLengthSlot), run.Int(i, PlayerRecord::kLastDayOnSlot))) {
        chosen.push_back({first + static_cast<int>(i), PlayerRecord::Decode(run[i])});
      }
    }
  }
  return chosen;
}

// A journal left by a run that deleted the players one at a time names the
// one it was deleting ("deleting", its team in "team") and the next record
// to look at ("player"): that deletion is finished, and the choice starts
// there. The record where the choice starts.
int FinishSingleDeletion(Maintenance& m) {
  const int pending = static_cast<int>(m.state.Get("deleting"));
  if (m.data.Map().IsPlayer(pending)) {
    const auto session = PlayerSessionLock::TryLock(m.files, pending);
    const PlayerRecord before = m.data.GetPlayer(pending);
    const bool freed = !before.InUse();
    if (freed) {
      const DeletedPlayer gone{pending, before};
      m.InSmallFiles([&] { RemoveDeletedPlayersTraces(m.files, m.config, m.data, std::span(&gone, 1)); });
    } else if (session) {
      m.InSmallFiles([&] { DeletePlayer(m.files, m.config, m.data, pending); });
    }
    // The team may have lost its member or not when the run was killed.
    RecountTeamMembers(m.files, m.data, static_cast<int>(m.state.Get("team")));
    if (freed || session) {
      m.News("  - " + before.TrimmedName() + " deleted from game");
      ++m.state.cursor[kDeletedTally];
    }
  }
  const int from = static_cast<int>(m.state.Get("player", 2));
  for (const char* key : {"deleting", "team", "player"}) m.state.cursor.erase(key);
  return from;
}

}  // namespace

void DeleteInactivePlayers(Maintenance& m) {
  m.Show("Deleting inactive players");
  const int from = FinishSingleDeletion(m);
  const int limit = m.data.GetGeneral().MaxInactiveDays;
  std::vector<DeletedPlayer> chosen;
  if (m.state.cursor.contains(kDeletions)) {
    if (auto list = m.journal->ReadBlock(m.state.Get(kDeletions))) {
      chosen = DecodeDeletions(*list, m.data.Map()).value_or(std::vector<DeletedPlayer>{});
    }
  }
  const bool resumed = !chosen.empty();
  const std::size_t next = resumed ? static_cast<std::size_t>(m.state.Get(kNextDeletion)) : 0;
  std::vector<bool> deleted(chosen.size(), false);
  if (resumed) {
    // The slots freed before the run was killed, unless one was given to a
    // new player since.
    for (std::size_t i = 0; i < std::min(next, chosen.size()); ++i) {
      deleted[i] = !m.data.GetPlayer(chosen[i].record).InUse();
    }
  } else {
    std::erase_if(m.state.cursor, [](const auto& entry) { return entry.first.starts_with(kDeletions); });
    // A limit below one day would delete the players of today: none is deleted.
    if (limit < 1) return;
    chosen = ChooseInactive(m, limit, from);
    if (chosen.empty()) return;
    deleted.assign(chosen.size(), false);
    m.state.cursor[kDeletions] = m.journal->WriteBlock(EncodeDeletions(chosen));
  }

  // A group of slots at a time (a few dozen, close together), freed in one
  // change of the name index and one locked update of their records, their
  // news lines appended together; the journal notes the first slot of each
  // group. A resumed run takes a freed slot of its first group as freed
  // before the kill.
  constexpr std::size_t kGroup = 64;
  constexpr int kGroupSpan = 1024;
  for (std::size_t start = next, end = next; start < chosen.size(); start = end) {
    while (end < chosen.size() && end - start < kGroup && chosen[end].record - chosen[start].record < kGroupSpan) ++end;
    m.state.cursor[kNextDeletion] = static_cast<long long>(start);
    m.SaveProgress();
    // Held while the slots are freed, so that no session begins meanwhile; a
    // player in a session now, or back since the choice, is not deleted.
    PlayerSessionLocks sessions(m.files);
    std::vector<bool> held;
    for (std::size_t i = start; i < end; ++i) held.push_back(sessions.TryAdd(chosen[i].record));
    // The group's records read again once their locks are held.
    const int first = chosen[start].record;
    const RecordRun records = m.data.GetRecords(first, chosen[end - 1].record - first + 1);
    std::vector<int> freeing;
    std::vector<std::size_t> at;
    for (std::size_t i = start; i < end; ++i) {
      const DeletedPlayer& d = chosen[i];
      const bool session = held[i - start];
      const PlayerRecord now = PlayerRecord::Decode(records[static_cast<std::size_t>(d.record - first)]);
      if (!now.InUse()) {
        deleted[i] = resumed && start == next;  // else freed by someone else since the choice
        continue;
      }
      if (!session || now.ShipStamp != d.before.ShipStamp || !Inactive(m, limit, now.NameLength, now.LastDayOn))
        continue;
      m.Show("Deleting " + d.before.TrimmedName() + "...");
      freeing.push_back(d.record);
      at.push_back(i);
    }
    // The group's players leave their teams, each team's record written once
    // for those of its members the group holds.
    std::vector<int> inTeams;
    for (std::size_t k = 0; k < freeing.size(); ++k) {
      if (records.Int(static_cast<std::size_t>(freeing[k] - first), PlayerRecord::kTeamSlot) != 0)
        inTeams.push_back(freeing[k]);
    }
    LeaveTeams(m.files, m.data, inTeams, std::nullopt);
    const auto freed = FreePlayerSlots(m.files, m.data, freeing, [&](int p, const PlayerRecord& r) {
      const DeletedPlayer& d =
          chosen[at[static_cast<std::size_t>(std::find(freeing.begin(), freeing.end(), p) - freeing.begin())]];
      return r.InUse() && r.Team == 0 && r.ShipStamp == d.before.ShipStamp &&
             Inactive(m, limit, r.NameLength, r.LastDayOn);
    });
    for (std::size_t k = 0; k < freed.size(); ++k) deleted[at[k]] = freed[k].has_value();
    std::vector<std::string> lines;
    for (std::size_t i = start; i < end; ++i) {
      if (deleted[i]) lines.push_back("  - " + chosen[i].before.TrimmedName() + " deleted from game");
    }
    m.News(lines);
    m.state.cursor[kDeletedTally] += static_cast<long long>(lines.size());
  }
  m.state.cursor[kNextDeletion] = static_cast<long long>(chosen.size());
  m.SaveProgress();

  std::vector<DeletedPlayer> gone;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (deleted[i]) gone.push_back(chosen[i]);
  }
  for (auto pass = static_cast<std::size_t>(m.state.Get(kNextPass)); pass < std::size(kTracePasses); ++pass) {
    m.InSmallFiles([&] { RemoveTraces(kTracePasses[pass], m.files, m.config, m.data, gone); });
    m.state.cursor[kNextPass] = static_cast<long long>(pass + 1);
    m.SaveProgress();
  }
}

void ClearPlayerMarks(Maintenance& m) {
  const std::vector<int> playing = PlayersInSession(m.files, m.data.Map().lastPlayerRecord);
  // The slots read a run at a time; only those that carry a mark are
  // locked and rewritten.
  constexpr int kRun = 2048;
  const int last = m.data.Map().lastPlayerRecord;
  for (int first = 2; first <= last; first += kRun) {
    const RecordRun run = m.data.GetRecords(first, std::min(kRun, last - first + 1));
    for (std::size_t i = 0; i < run.size(); ++i) {
      const int p = first + static_cast<int>(i);
      // A ship in a session keeps its marks: the game clears them on its way out.
      if (std::binary_search(playing.begin(), playing.end(), p)) continue;
      if (run.Int(i, PlayerRecord::kOnLineSlot) == 0 && run.Int(i, PlayerRecord::kAttackedBySlot) == 0) continue;
      m.data.UpdatePlayer(p, [](PlayerRecord& fresh) {
        fresh.OnLine = 0;
        fresh.AttackedBy = 0;
      });
    }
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
  AppendDailyFigures(m.files, CountDailyFigures(m.files, m.data, m.today, m.state.Get(kDeletedTally), ReadClock()));
}

}  // namespace starlane
