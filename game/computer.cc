// C: the ship's computer. It may break down once a run; working, it reports
// on a distant port, plots courses for the autopilot, lists the fighters the
// player has left in sectors, scans a neighbouring sector, and leads to the
// rankings, the radio and the galactic newspaper.
#include <string>
#include <string_view>
#include <vector>

#include "door/local_screen.h"
#include "game/commands.h"
#include "game/dialogue.h"
#include "gamedb/news.h"
#include "gamedb/port_update.h"
#include "gamedb/random.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane {
namespace {

using namespace dialogue;

constexpr double kMalfunctionChance = 0.01;
constexpr int kSectorWidth = 4;
constexpr int kLargestScanAnswer = 2000;
// The caller's screen is 80 columns wide.
constexpr std::size_t kScreenWidth = 80;

// Turns left, less those bought in this run: buying turns does not
// lengthen a repair.
int RepairClock(const Game& game, int turnsLeft) { return turnsLeft - game.repairCounter; }

// Decides the run's one malfunction (never for a ship without turns, which
// could not wait for the repair) and reports a computer still broken.
bool Works(Game& game) {
  DoorSession& s = game.session;
  const int turns = game.data.GetPlayer(game.player).TurnsLeft;
  ReseedFromClock();
  const bool breaks = RandomFraction() > 1 - kMalfunctionChance;
  if (!game.malfunctionSeen && breaks && turns > 0) {
    game.malfunctionSeen = true;
    game.repairedAt = RepairClock(game, turns) - RandomNumber(static_cast<int>(turns * 0.3));
  }
  const int repairs = RepairClock(game, turns) - game.repairedAt;
  if (!game.malfunctionSeen || repairs <= 0) return true;
  s.flow.stackedKeys.clear();
  SendLine(s, game.Screen().Row21 + "** Computer Malfunction **");
  PlaySound(s, 5);
  SendLine(s, game.Screen().Row22 + "Repairs will take" + NumberText(repairs) + " turns");
  PauseWithAnsi(game);
  return false;
}

// A list in a window of the ANSI screen: its first line is placed at the
// window's top, and every line starts one column in.
struct WindowList {
  std::string first;
  std::string lead;
};

WindowList OpenWindow(Game& game, std::string_view title) {
  if (!game.AnsiOn()) return {};
  DrawWindow(game.session, title, 2, 1, 18, 40, 7);
  return {CursorTo(3, 1), "\x1b[1C"};
}

void ShowMenu(Game& game) {
  DoorSession& s = game.session;
  auto [first, lead] = OpenWindow(game, " Computer ");
  if (!game.AnsiOn()) SendLine(s, "Computer commands:");
  const struct {
    const char* text;
    int colour;
  } lines[] = {
      {"1)  Exit computer", 3},
      {"2)  Port report", 4},
      {"3)  Sector finder & Autopilot", 1},
      {"4)  Rank players", 5},
      {"5)  Send Message", 7},
      {"6)  Galactic Newspaper", 2},
      {"7)  Find your dropped fighters", 6},
      {"8)  Review Radio Messages", 3},
      {"9)  Sector Scanner", 4},
  };
  for (const auto& line : lines) {
    SendLine(s, first + lead + line.text, line.colour);
    first.clear();
  }
}

// A sector number typed at `prompt`, asked again while it is outside the
// galaxy; 0 when the answer is empty or too long.
int AskSector(Game& game, const std::string& prompt, const std::string& invalidRow) {
  while (true) {
    const Answer answer = Ask(game, prompt, kSectorWidth);
    if (answer.text.empty() || answer.text.size() > kSectorWidth) return 0;
    const long long sector = WholeAnswer(answer);
    if (sector >= 1 && sector <= game.SectorCount()) return static_cast<int>(sector);
    SendLine(game.session, invalidRow + "Valid sector numbers are from 1 to" + NumberText(game.SectorCount()) + ".");
  }
}

void NoInformation(Game& game) {
  BlankLines(game.session, 1);
  SendLine(game.session, game.Screen().Row22 + "I have no information about that port.");
  PauseWithAnsi(game);
}

// A port the player's scanners can reach: none behind fighters that are not
// the player's own.
void PortReport(Game& game) {
  const int sector = AskSector(game, game.Screen().Row21 + "What sector number is the port in? ", game.Screen().Row21);
  if (sector == 0) return;
  const SectorRecord record = game.data.GetSector(sector);
  if (!game.data.Map().IsPort(record.Port) || (record.Fighters > 0 && record.FighterOwner != game.player)) {
    return NoInformation(game);
  }
  if (game.data.GetPort(record.Port).Class == 0) {
    SpecialPortReport(game, record.Port);
    return;
  }
  UpdatePort(game.data, record.Port, game.today, MinuteNow());
  CommerceReport(game, record.Port);
}

// Lines of the sysop's log stay out of the players' newspaper.
bool SysopLine(const std::string& line) {
  const std::string upper = ToUpper(line);
  for (const char* mark : {"EDITOR", "MAINT", "***"}) {
    if (upper.find(mark) != std::string::npos) return true;
  }
  return false;
}

void Newspaper(Game& game) {
  DoorSession& s = game.session;
  BlankLines(s, 1);
  game.files.TraceOpening(kNewsFile);
  const std::vector<std::string> lines =
      ReadTextLines(game.files.PathOf(kNewsFile)).value_or(std::vector<std::string>{});
  SendLine(s, "<Ctrl X> / <Ctrl K> aborts  <Ctrl S> suspends");
  BlankLines(s, 1);
  s.flow.pageAnswer.clear();
  // On the ANSI screen a long line goes on on the next one: a line that ran
  // past the last column would be wrapped by the terminal, out of the count
  // of lines that the paging prompt keeps.
  for (const std::string& line : lines) {
    if (s.flow.pageAnswer == "E") break;
    if (SysopLine(line)) continue;
    if (!game.AnsiOn()) {
      SendLine(s, line);
      continue;
    }
    for (const std::string& part : WrapLines(line, kScreenWidth - 1)) SendLine(s, part);
  }
  BlankLines(s, 1);
  if (game.AnsiOn()) ShowCommandHelp(s);
}

void DroppedFighters(Game& game) {
  DoorSession& s = game.session;
  const auto [first, lead] = OpenWindow(game, " Dropped Fighters ");
  if (!game.AnsiOn()) SendLine(s);
  SendLine(s, game.Screen().Row21 + "Locating ALL fighters you have dropped...");
  s.flow.pageAnswer.clear();
  bool found = false;
  for (int sector = 1; sector <= game.SectorCount() && s.flow.pageAnswer != "E"; ++sector) {
    const SectorRecord record = game.data.GetSector(sector);
    if (record.FighterOwner != game.player) continue;
    SendLine(s, (found ? "" : first) + lead + RightAligned(record.Fighters, 6) + " in Sector" + NumberText(sector), 4);
    found = true;
  }
  if (!found) {
    SendLine(s, game.Screen().Row22 + "You have no fighters dropped anywhere!", 3);
    PauseWithAnsi(game);
  }
  BlankLines(s, 1);
}

// Only a sector one warp away can be scanned.
void Scanner(Game& game, int here) {
  DoorSession& s = game.session;
  game.sensorMode = false;
  BlankLines(s, 1);
  SendLine(s, game.Screen().Row20 + "Warps lead to:" + WarpListText(game, here, ","), 5);
  const long long target = WholeAnswer(Ask(game, game.Screen().Row21 + "Scan which sector? ", kSectorWidth));
  if (target < 1 || target > kLargestScanAnswer) return;
  bool scanned = false;
  for (const std::int16_t warp : game.warps[static_cast<std::size_t>(here)]) {
    if (warp != target || !game.data.Map().IsSector(warp)) continue;
    scanned = true;
    game.sensorMode = true;
    ShowSectorDisplay(game, warp);
    game.sensorMode = false;
    if (game.data.GetSector(warp).Mine != 0) {
      SendLine(s, (game.AnsiOn() ? CursorTo(20, 43) : "") + "** ALERT ** That Sector contains a mine!");
    }
  }
  if (scanned) return;
  BlankLines(s, 1);
  SendLine(s, game.Screen().Row22 + "You can't Scan that sector from here.", 3);
  PauseWithAnsi(game);
}

std::string CommandPrompt(const Game& game) {
  return game.Screen().ClearLower + game.Screen().Row21 + "Computer Command (1,2,3,4,5,6,7,8,9,?)? ";
}

}  // namespace

void ComputerCommand(Game& game) {
  DoorSession& s = game.session;
  SendLine(s, game.Screen().Row20 + "[Computer]");
  BlankLines(s, 1);
  if (!Works(game)) return;
  PlaySound(s, 4);
  SendLine(s, game.Screen().Row20 + "[Computer activated]", 7);
  ShowMenu(game);
  while (true) {
    const int here = game.data.GetPlayer(game.player).Sector;
    if (!game.data.Map().IsSector(here)) return;
    s.clock.warningArmed = true;
    s.flow.lineCount = 0;
    BlankUnlessAnsi(game);
    s.terminal.colour = 6;
    switch (FirstLetter(Ask(game, CommandPrompt(game), 32).text)) {
      case '1':
        BlankUnlessAnsi(game);
        SendLine(s, game.Screen().Row20 + "[Computer deactivated]", 3);
        return;
      case '2': PortReport(game); break;
      case '3': SectorFinder(game, here); break;
      case '4': RankingsCommand(game); break;
      case '5': ComposeRadioMessage(game); break;
      case '6': Newspaper(game); break;
      case '7': DroppedFighters(game); break;
      case '8':
        ReviewRadioMessages(game);
        // The messages scrolled the ANSI screen: its panel comes back in place.
        if (game.AnsiOn()) ShowCommandHelp(s);
        break;
      case '9': Scanner(game, here); break;
      default: ShowMenu(game); break;
    }
  }
}

}  // namespace starlane
