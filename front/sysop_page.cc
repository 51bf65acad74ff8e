/*
 * Reads a hosted game into one SysopView and turns that view into HTML. ReadSysopView does the
 * file reading for the tables, news and charts; the section builders see only the view, so the
 * same view gives the same markup. SysopViewHtml joins the sections and SysopPageHtml wraps them
 * in main with the style and script, which lets the script swap in the former's output on a
 * refresh. The picture and the password check take no view and open the game data themselves.
 */
#include "front/sysop_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <regex>

#include "door/cp437.h"
#include "front/front_door.h"
#include "front/node_lock.h"
#include "gamedb/byte_lock.h"
#include "gamedb/game_data.h"
#include "gamedb/name_index.h"
#include "gamedb/news.h"
#include "gamedb/players.h"
#include "gamedb/secrets.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"
#include "picture/galaxy_picture.h"

namespace starlane {
namespace {

constexpr std::size_t kRankingRows = 100;
constexpr std::size_t kChartDays = 60;

// Text from the game's files (CP437) as HTML text.
std::string Html(const std::string& text) { return XmlEscaped(Cp437ToUtf8(text)); }

// The nodes 1 .. nodes whose byte of SLNODES.LCK a process holds now.
std::vector<int> NodesInUse(const std::string& directory, int nodes) {
  std::vector<int> used;
  const int fd = ::open((directory + "/" + kNodeLockFile).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return used;  // no front door has run yet
  for (int node = 1; node <= nodes; ++node) {
    // The lock alone decides: a drop file left by an ended call does not list its node.
    if (FindHeldByteLock(fd, node, 1).held) used.push_back(node);
  }
  ::close(fd);
  return used;
}

std::string FileTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  std::tm local{};
  ::localtime_r(&st.st_mtime, &local);
  // tm counts years from 1900 and months from 0, so 130 and 0 become 2030 and 1.
  const ClockReading when{
      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0};
  return DateTimeText(when);
}

// The lines of the newspaper stamped today, with the unstamped lines that
// follow them.
std::vector<std::string> TodaysNews(const FileOptions& files, const ClockReading& now) {
  static const std::regex stamp("^[0-9]{2}:[0-9]{2}:[0-9]{2} ([0-9]{2}-[0-9]{2}-[0-9]{4})");
  const std::string today = DateText(now);
  std::vector<std::string> lines;
  // Carries the verdict of the last stamped line over to the unstamped lines under it. It starts
  // false, so lines before the first stamp are left out.
  bool todays = false;
  for (const std::string& line : ReadTextLines(files.PathOf(kNewsFile)).value_or(std::vector<std::string>{})) {
    std::smatch m;
    // m[1] is the date in the stamp: with today 01-02-2030, a line starting "23:59:00 01-01-2030"
    // turns the flag off and one starting "00:05:00 01-02-2030" turns it on.
    if (std::regex_search(line, m, stamp)) todays = m[1] == today;
    if (todays) lines.push_back(line);
  }
  return lines;
}

// --- the page ---

std::string Cell(const std::string& text) { return "<td>" + text + "</td>"; }
std::string NumberCell(long long value) { return "<td class=\"n\">" + std::to_string(value) + "</td>"; }

std::string NodesHtml(const SysopView& view) {
  std::string out = "<section id=\"nodes\"><h2>Nodes in use</h2>";
  if (view.nodes.empty()) return out + "<p class=\"none\">No caller is on.</p></section>";
  out += "<table><thead><tr><th>Node</th><th>Player</th><th>Since</th><th>Sector</th></tr></thead><tbody>";
  for (const SysopNode& n : view.nodes) {
    out += "<tr>" + NumberCell(n.node) + Cell(Html(n.player)) + Cell(Html(n.since)) +
           (n.sector > 0 ? NumberCell(n.sector) : Cell("")) + "</tr>";
  }
  return out + "</tbody></table></section>";
}

std::string NewsHtml(const SysopView& view) {
  std::string out = "<section id=\"news\"><h2>Today's news</h2>";
  if (view.news.empty()) return out + "<p class=\"none\">Nothing yet today.</p></section>";
  out += "<pre>";
  for (const std::string& line : view.news) out += Html(line) + "\n";
  return out + "</pre></section>";
}

std::string RankingsHtml(const SysopView& view) {
  std::string out = "<section id=\"rankings\"><h2>Rankings</h2>";
  if (view.rankings.empty()) return out + "<p class=\"none\">No players.</p></section>";
  out += "<table><thead><tr><th>#</th><th>Player</th><th>Team</th><th>Worth</th><th>Sector</th></tr></thead><tbody>";
  int place = 0;
  for (const SysopRank& r : view.rankings) {
    // Places just count rows, so equal worths get different numbers. A worth of 0 is shown, while
    // a negative one, like team 0 or sector 0, leaves its cell empty.
    out += "<tr>" + NumberCell(++place) + Cell(Html(r.name)) + (r.team > 0 ? NumberCell(r.team) : Cell("")) +
           (r.value >= 0 ? NumberCell(r.value) : Cell("")) + (r.sector > 0 ? NumberCell(r.sector) : Cell("")) + "</tr>";
  }
  return out + "</tbody></table></section>";
}

// One small line chart of a figure over the days of the file.
std::string Chart(const std::vector<DailyFigures>& days, const std::string& title, long long DailyFigures::*field) {
  constexpr double kWidth = 240, kHeight = 90, kLeft = 4, kTop = 18, kBottom = 14;
  // Starting from 0 and 1 keeps zero on the scale and makes span at least 1, so the division below
  // cannot be by zero even when every figure is 0. Figures 3, 4 and 5 give low 0, high 5 and span
  // 5.
  long long low = 0, high = 1;
  for (const DailyFigures& d : days) high = std::max(high, d.*field), low = std::min(low, d.*field);
  std::string points;
  char last[64] = "";
  const double span = static_cast<double>(high - low);
  for (std::size_t i = 0; i < days.size(); ++i) {
    // Days are spread evenly over 232 units: three days land at x 4, 120 and 236. A single day
    // goes to the middle, 120, which also avoids dividing by size - 1 = 0.
    const double x = kLeft + (days.size() == 1 ? 0.5 : static_cast<double>(i) / static_cast<double>(days.size() - 1)) *
                                 (kWidth - 2 * kLeft);
    // SVG's y grows downwards, hence the 1 minus. The plot is 90 - 18 - 14 = 58 high: with low 0
    // and span 5, a figure of 5 lies at 18.0, 3 at 41.2 and 0 at 76.0.
    const double y = kTop + (1 - static_cast<double>(days[i].*field - low) / span) * (kHeight - kTop - kBottom);
    char pair[48];
    std::snprintf(pair, sizeof pair, "%s%.1f,%.1f", points.empty() ? "" : " ", x, y);
    points += pair;
    // Overwritten on each turn, so after the loop it holds the newest day's point, where the
    // circle goes.
    std::snprintf(last, sizeof last, "cx=\"%.1f\" cy=\"%.1f\"", x, y);
  }
  const std::string latest = days.empty() ? "" : std::to_string(days.back().*field);
  // The literal sizes and text positions here repeat kWidth, kHeight and kLeft; change them
  // together.
  std::string svg = "<svg class=\"chart\" viewBox=\"0 0 240 90\" width=\"240\" height=\"90\" role=\"img\">";
  svg += "<title>" + Html(title) + "</title>";
  svg += "<text x=\"4\" y=\"12\">" + Html(title) + (latest.empty() ? "" : ": " + latest) + "</text>";
  // With no days only the title is drawn: front() and back() need at least one entry.
  if (!days.empty()) {
    svg += "<polyline fill=\"none\" stroke=\"#1565c0\" stroke-width=\"2\" points=\"" + points + "\"/>";
    svg += "<circle r=\"3\" fill=\"#1565c0\" " + std::string(last) + "/>";
    svg += "<text x=\"4\" y=\"86\" class=\"axis\">" + Html(days.front().date) + "</text>";
    svg += "<text x=\"236\" y=\"86\" text-anchor=\"end\" class=\"axis\">" + Html(days.back().date) + "</text>";
  }
  return svg + "</svg>";
}

std::string ChartsHtml(const SysopView& view) {
  std::string out = "<section id=\"charts\"><h2>The days</h2>";
  if (view.figures.empty()) out += "<p class=\"none\">No day's figures yet (SLMAINT writes them).</p>";
  const struct {
    const char* title;
    long long DailyFigures::*field;
  } charts[] = {{"Players", &DailyFigures::players},
                {"Active players", &DailyFigures::active},
                {"Deleted", &DailyFigures::deleted},
                {"Credits on board", &DailyFigures::credits},
                {"Credits in the bank", &DailyFigures::bank},
                {"Fighters in sectors", &DailyFigures::fighters},
                {"Planets owned", &DailyFigures::planets},
                {"The Cabal's fighters", &DailyFigures::cabal},
                {"Teams", &DailyFigures::teams}};
  out += "<div class=\"charts\">";
  for (const auto& c : charts) out += Chart(view.figures, c.title, c.field);
  return out + "</div></section>";
}

constexpr const char* kStyle = R"(
body{font-family:Helvetica,Arial,sans-serif;margin:0;background:#fafafa;color:#212121}
#stamp{grid-column:1/-1;margin:0;color:#616161}
header{background:#1565c0;color:#fff;padding:8px 16px}header h1{margin:0;font-size:20px}
main{display:grid;grid-template-columns:minmax(320px,1fr) minmax(320px,1fr);gap:16px;padding:16px}
section{background:#fff;border:1px solid #ddd;border-radius:4px;padding:8px 12px;overflow:auto}
h2{font-size:16px;margin:4px 0 8px}table{border-collapse:collapse;font-size:13px}
td,th{border-bottom:1px solid #eee;padding:2px 8px;text-align:left}td.n{text-align:right}
pre{font-size:12px;margin:0;white-space:pre-wrap}.none{color:#757575}
#galaxy-section{grid-column:1/-1}#galaxy{width:100%;height:auto;border:1px solid #eee}
.charts{display:flex;flex-wrap:wrap;gap:8px}.chart{background:#f5f5f5}.chart text{font-size:11px}
.chart .axis{font-size:9px;fill:#757575}
)";

// Fetches the view and the picture again every 30 seconds, in place
// (window.starlaneSysop.refresh() does it at once).
constexpr const char* kScript = R"(
(function () {
  function refresh() {
    return fetch('/sysop/view', {credentials: 'same-origin', cache: 'no-store'}).then(function (r) {
      if (!r.ok) throw new Error(r.status);
      return r.text();
    }).then(function (html) {
      document.querySelector('main').innerHTML = html;
      var picture = document.getElementById('galaxy');
      if (picture) picture.src = '/sysop/galaxy.svg?at=' + Date.now();
    }).catch(function () {
      var stamp = document.getElementById('stamp');
      if (stamp) stamp.textContent += ' (the refresh failed)';
    });
  }
  window.starlaneSysop = {refresh: refresh};
  setInterval(refresh, 30000);
})();
)";

}  // namespace

SysopView ReadSysopView(const FileOptions& files, int nodes, const ClockReading& now) {
  SysopView view;
  view.now = DateTimeText(now);
  const GameData data = GameData::Open(files);
  // Read once, so the callers' sectors and the rankings come from the same records. The vector is
  // indexed by record number.
  const std::vector<PlayerRecord> players = data.GetPlayers();
  // IsPlayer guards the index: a record number that is no player's gives sector 0.
  const auto sectorOf = [&](int record) {
    return data.Map().IsPlayer(record) ? players[static_cast<std::size_t>(record)].Sector : 0;
  };

  for (const int node : NodesInUse(files.directory, nodes)) {
    const std::string drop = files.PathOf(NodeDropFileName(node));
    const auto lines = ReadTextLines(drop);
    SysopNode n;
    n.node = node;
    // The caller's name is the sixth line. With a missing or shorter file the node is still
    // listed, without name or sector, because its lock is held.
    if (lines && lines->size() >= 6) n.player = (*lines)[5];
    n.since = FileTime(drop);
    if (!n.player.empty()) n.sector = sectorOf(FindPlayerNamed(files, data, n.player));
    view.nodes.push_back(std::move(n));
  }

  view.news = TodaysNews(files, now);

  // Records are taken in rising order, which the stable sort below relies on for ties.
  for (int n = 2; n <= data.Map().lastPlayerRecord; ++n) {
    const PlayerRecord& p = players[static_cast<std::size_t>(n)];
    if (p.InUse()) view.rankings.push_back(SysopRank{n, p.TrimmedName(), p.Team, p.RankValue, p.Sector});
  }
  // Stable, so equal worths stay in record order: records 2, 3 and 4 worth 500, 9000 and 500 come
  // out as 3, 2, 4.
  std::stable_sort(view.rankings.begin(), view.rankings.end(),
                   [](const SysopRank& a, const SysopRank& b) { return a.value > b.value; });
  if (view.rankings.size() > kRankingRows) view.rankings.resize(kRankingRows);

  view.figures = ReadDailyFigures(files);
  // Entries at the front go, so 75 entries lose the first 15. The size test is needed: with fewer
  // than 60, end() - 60 would lie before begin().
  if (view.figures.size() > kChartDays) {
    view.figures.erase(view.figures.begin(), view.figures.end() - static_cast<std::ptrdiff_t>(kChartDays));
  }
  return view;
}

std::string SysopViewHtml(const SysopView& view) {
  // The stamp is part of the view, so a refresh renews it too. The picture's address is plain
  // here; the script adds the time to it on each refresh, so that the browser loads it anew.
  return "<p id=\"stamp\">As of " + Html(view.now) + "</p>" + NodesHtml(view) + RankingsHtml(view) + NewsHtml(view) +
         ChartsHtml(view) +
         "<section id=\"galaxy-section\"><h2>The galaxy</h2><img id=\"galaxy\" alt=\"The galaxy as it is now\" src=\"" +
         std::string(kSysopGalaxyPath) + "\"></section>";
}

std::string SysopPageHtml(const SysopView& view) {
  // Style and script stay outside main, so replacing main's content leaves the running timer
  // alone.
  return std::string(
             "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Starlane: the sysop's "
             "page</title><style>") +
         kStyle + "</style></head><body><header><h1>Starlane: the sysop's page</h1></header><main>" +
         SysopViewHtml(view) + "</main><script>" + kScript + "</script></body></html>";
}

std::string SysopGalaxySvg(const FileOptions& files) {
  // Opened afresh for each picture, so it can be newer than the tables beside it.
  const GameData data = GameData::Open(files);
  const GalaxyPicture picture = ReadGalaxyPicture(files, data, true);
  return DrawGalaxySvg(picture);
}

bool SysopPasswordMatches(const FileOptions& files, const std::string& typed) {
  const GameData data = GameData::Open(files);
  return EditorPasswordMatches(data.GetGeneral().EditorPassword, typed);
}

}  // namespace starlane
