// The player and team rankings: on the screen for the computer, and the
// top-ten file that the exit writes for the BBS.
#include <limits>
#include <string>
#include <vector>

#include "game/commands.h"
#include "gamedb/clock.h"
#include "gamedb/rankings.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane {
namespace {

constexpr std::size_t kTopTen = 10;

struct Rankings {
  PlayerRanking players;
  std::vector<RankedTeam> teams;
};

// Progress is sent raw: it never stops for the paging prompt (the exit
// writes it after the closing screen) and is no result that the ANSI screen
// must hold before it is cleared.
void Progress(DoorSession& s, std::string_view text) { SendRaw(s, text, false); }

// Ranks players and teams, with the progress the caller sees meanwhile;
// `named` ranks from the top come with their names.
Rankings RankAll(Game& game, std::size_t named) {
  DoorSession& s = game.session;
  Progress(s, "Ranking players.");
  Rankings r;
  r.players = RankPlayers(
      game.data, RankFormula::kGame, [&s] { Progress(s, "."); }, named);
  SendRaw(s, "", true);
  Progress(s, "Ranking teams...");
  r.teams = RankTeams(game.files, game.data);
  return r;
}

std::string Header() { return "SL2 release 6 Player Rankings: " + DateTimeText(ReadClock()); }

const std::vector<std::string> kPlayerHeadings = {"Rank     Value      Team  Player",
                                                  "==== ============= ====== =================="};
const std::vector<std::string> kTeamHeadings = {"Team Rankings", "Rank     Value      Team",
                                                "==== ============= ======"};

std::string PlayerLine(const PlayerRanking& ranking, std::size_t rank, const RankedPlayer& ranked) {
  const ShownPlayer& p = ranking.shown[rank - 1];
  return RightAligned(std::to_string(rank), 4) +
         RightAligned(ranked.value == 0 ? std::string("Dead") : NumberText(ranked.value), 14) +
         (p.Team != 0 ? RightAligned(std::to_string(p.Team), 5) : std::string(5, ' ')) + "   " + TrimRight(p.Name);
}

std::vector<std::string> TeamLines(const std::vector<RankedTeam>& teams) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < teams.size(); ++i) {
    if (teams[i].total <= 0) continue;
    lines.push_back(RightAligned(std::to_string(i + 1), 4) + RightAligned(NumberText(teams[i].total), 14) +
                    RightAligned(std::to_string(teams[i].team), 4) + "   " + teams[i].name);
  }
  return lines;
}

// The top-ten file of SL2.DAT item 1, relative to the game directory unless
// it names a full path.
void WriteTopTenFile(Game& game, const Rankings& r) {
  std::vector<std::string> lines = {Header(), ""};
  lines.insert(lines.end(), kPlayerHeadings.begin(), kPlayerHeadings.end());
  for (std::size_t k = 0; k < r.players.players.size() && k < kTopTen; ++k) {
    lines.push_back(PlayerLine(r.players, k + 1, r.players.players[k]));
  }
  lines.push_back("");
  lines.insert(lines.end(), kTeamHeadings.begin(), kTeamHeadings.end());
  for (const std::string& line : TeamLines(r.teams)) lines.push_back(line);
  const std::string& name = game.config.topTenFile;
  game.files.TraceOpening(name);
  ReplaceTextLines(game.files.PathOf(name), lines);
}

void ShowOnScreen(Game& game, const Rankings& r) {
  DoorSession& s = game.session;
  BlankLines(s, 2);
  if (game.AnsiOn()) {
    SendText(s, kClearScreen);
  } else {
    SendLine(s, Header());
  }
  BlankLines(s, 1);
  SendLine(s, "<Ctrl X> / <Ctrl K> aborts  <Ctrl S> suspends");
  BlankLines(s, 1);
  auto ended = [&s] { return s.flow.pageAnswer == "E"; };
  for (const std::string& line : kPlayerHeadings) SendLine(s, line);
  for (std::size_t k = 0; k < r.players.players.size(); ++k) {
    SendLine(s, PlayerLine(r.players, k + 1, r.players.players[k]));
    if (ended()) return;
  }
  BlankLines(s, 1);
  for (const std::string& line : kTeamHeadings) SendLine(s, line);
  for (const std::string& line : TeamLines(r.teams)) {
    SendLine(s, line);
    if (ended()) return;
  }
}

}  // namespace

void RankingsCommand(Game& game) {
  DoorSession& s = game.session;
  s.flow.pageAnswer.clear();
  BlankLines(s, 1);
  ShowOnScreen(game, RankAll(game, std::numeric_limits<std::size_t>::max()));
  if (game.AnsiOn()) ShowCommandHelp(s);
}

void WriteTopTen(Game& game) {
  const Rankings r = RankAll(game, kTopTen);
  SendRaw(game.session, "", true);
  WriteTopTenFile(game, r);
}

}  // namespace starlane
