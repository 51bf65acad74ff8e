// The report: every player in the editor's ranking order, the stationed
// fighters, planets, mines and active teams; on the screen and, at the
// sysop's choice, on the printer and in SLRPT.DAT.
#include <sys/wait.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "editor/editor.h"
#include "gamedb/rankings.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

// Opens the outputs the sysop chose, ranks the players and writes the sections one after the
// other. The sections only call Say; a sink set on the editor hands their lines to the file and
// the printer. The ranking has to come first, because the player list walks from the head it
// returns. Before each data row the sections call back to hold off paging while a printer runs,
// and the first two tell whether the sysop ended the listing. The sink is removed before the
// outputs it refers to are closed.
constexpr const char* kReportFile = "SLRPT.DAT";
constexpr std::size_t kNameWidth = 20;

// The printer: plain lines piped to `lpr`, or to the sysop's command in
// STARLANE_PRINTER. A printer that cannot be started or stops taking lines
// ends the printing with a message; the report goes on.
class Printer {
 public:
  explicit Printer(Editor& ed) : ed_(ed) {
    const char* command = std::getenv("STARLANE_PRINTER");
    // An empty variable counts as unset. The command is kept because the failure message names it.
    command_ = command != nullptr && *command != '\0' ? command : "lpr";
    // The command's error output would land on the sysop's screen, in the
    // middle of a line; its exit status tells what went wrong.
    pipe_ = ::popen(("exec 2>/dev/null; " + command_).c_str(), "we");
    // Only a failure to start the shell shows here. A command that does not exist still gives a
    // pipe, and its status 127 comes out in Close.
    if (pipe_ == nullptr) Fail(std::strerror(errno));
  }
  ~Printer() {
    if (pipe_ != nullptr) ::pclose(pipe_);
  }
  // The object owns the pipe; a copy would close it a second time.
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  void Print(std::string_view line) {
    if (pipe_ == nullptr) return;
    const std::string text = std::string(line) + "\r\n";
    // Output is buffered, so a dead command may be noticed some lines late, or only when Close
    // flushes the rest.
    if (std::fwrite(text.data(), 1, text.size(), pipe_) != text.size()) {
      Close();
    }
  }
  bool On() const { return pipe_ != nullptr; }
  void Close() {
    if (pipe_ == nullptr) return;
    const int status = ::pclose(pipe_);
    // Cleared at once, so that later Print and Close calls do nothing and the destructor does not
    // close the pipe again.
    pipe_ = nullptr;
    // The exit code has to be taken out of the wait status: a command ending with `exit 3` gives
    // 768, shown as 3. The -1 of a failed pclose is shown as it is.
    if (status != 0) Fail("it ended with status " + std::to_string(status == -1 ? -1 : WEXITSTATUS(status)));
  }

 private:
  void Fail(const std::string& why) {
    if (failed_) return;
    failed_ = true;
    SendLine(ed_.session, "The printer (" + command_ + ") failed: " + why + ". Printing stopped.");
  }
  Editor& ed_;
  std::string command_;
  std::FILE* pipe_ = nullptr;
  bool failed_ = false;
};

std::string NameOf(const Editor& ed, int record) { return ed.data.GetPlayer(record).TrimmedName(); }

// A player's name and record number, or `unknown` for a value naming no player.
std::string PlayerText(const Editor& ed, int record, const char* unknown) {
  if (!ed.Map().IsPlayer(record)) return unknown;
  return NameOf(ed, record) + "  (" + std::to_string(record) + ")";
}

// Makes a field of exactly 20 characters, so the columns after it stay in line. A longer name
// keeps its end, not its beginning.
std::string NameColumn(const std::string& name) {
  if (name.size() > kNameWidth) return name.substr(name.size() - kNameWidth);
  return PadText(name, kNameWidth);
}

// False when the sysop ended the listing at a paging prompt.
bool ListPlayers(Editor& ed, int top, const std::function<void()>& row) {
  if (top == 0) {
    Say(ed, "No players.");
    return true;
  }
  Say(ed, "U # T # Alias Name             Day KB  Trn  Loc Credts Fhtrs Hld Ore Org Eqp");
  Say(ed, "=== === ====================== === === ===  === ====== ===== === === === ===");
  const int today = ed.Today();
  int count = 0;
  for (const int p : WalkRanking(ed.data, top)) {
    const PlayerRecord r = ed.data.GetPlayer(p);
    std::string line;
    // The last argument is the column where the number ends, and one space follows it. Player 4
    // becomes "  4 ", four characters long.
    AppendColumn(line, p, 3);
    if (r.Team != 0) {
      AppendColumn(line, r.Team, 7);
    } else {
      // Four spaces bring the line to the length it has after a team number ending in column 7 and
      // its space, so the names start in the same place.
      line += "    ";
    }
    line += " " + NameColumn(r.TrimmedName());
    AppendColumn(line, today - r.LastDayOn, 34);
    // Nothing is added for the living; the next number is padded up to column 42 either way.
    if (r.KilledBy != 0) AppendColumn(line, r.KilledBy, 38);
    AppendColumn(line, r.TurnsLeft, 42);
    AppendColumn(line, r.Sector, 46);
    AppendColumn(line, r.Credits, 55);
    AppendColumn(line, r.Fighters, 61);
    AppendColumn(line, r.Holds, 65);
    AppendColumn(line, r.Ore, 69);
    AppendColumn(line, r.Organics, 73);
    AppendColumn(line, r.Equipment, 77);
    row();
    Say(ed, line);
    ++count;
    // Checked after the row has been shown and counted, since it is Say that may have raised the
    // paging prompt.
    if (ed.session.flow.pageAnswer == "E") return false;
  }
  Say(ed, "Number of players:" + NumberText(count));
  return true;
}

bool ListFighters(Editor& ed, const std::function<void()>& row) {
  Say(ed);
  Say(ed, "Fighters Sector     Who");
  Say(ed, "======== ====== ===========");
  for (int s = 1; s <= ed.Map().SectorCount(); ++s) {
    const SectorRecord r = ed.data.GetSector(s);
    if (r.Fighters == 0) continue;
    std::string line;
    AppendColumn(line, r.Fighters, 6);
    AppendColumn(line, s, 14);
    // All negative owners are listed as the Cabal, whichever value they hold.
    if (r.FighterOwner < 0) {
      line += "  (Cabal)";
    } else if (ed.Map().IsPlayer(r.FighterOwner)) {
      line += "  (" + NameOf(ed, r.FighterOwner) + ")";
    } else {
      line += "  (Unknown)";
    }
    row();
    Say(ed, line);
    if (ed.session.flow.pageAnswer == "E") return false;
  }
  return true;
}

void ListPlanetsAndMines(Editor& ed, const std::function<void()>& row) {
  Say(ed);
  Say(ed, "Planets in Sectors:");
  Say(ed);
  Say(ed, "Planet Sector     Who");
  Say(ed, "====== ====== ===========");
  for (int s = 1; s <= ed.Map().SectorCount(); ++s) {
    const int planet = ed.data.GetSector(s).Planet;
    if (planet == 0) continue;
    std::string line;
    AppendColumn(line, planet, 4);
    AppendColumn(line, s, 12);
    // A planet number outside the map is not looked up; its owner counts as 0 and is shown as
    // UNKNOWN. Owner 1 stands for the editor, not a player.
    const int owner = ed.Map().IsPlanet(planet) ? ed.data.GetPlanet(planet).Owner : 0;
    line += owner == 1 ? " Created by EDITOR" : "  " + PlayerText(ed, owner, "UNKNOWN");
    row();
    Say(ed, line);
  }
  Say(ed);
  Say(ed, "Mines in Sectors:");
  Say(ed);
  Say(ed, "Sector     Who");
  Say(ed, "====== ===========");
  for (int s = 1; s <= ed.Map().SectorCount(); ++s) {
    const int mine = ed.data.GetSector(s).Mine;
    if (mine == 0) continue;
    std::string line;
    AppendColumn(line, s, 4);
    // A mine laid for a team holds a number that is no player record, so it is listed as UNKNOWN.
    line += ed.Map().IsPlayer(mine) ? PlayerText(ed, mine, "") : "  UNKNOWN";
    row();
    Say(ed, line);
  }
}

void ListTeams(Editor& ed, const std::function<void()>& row) {
  Say(ed);
  Say(ed, "Active Teams:");
  Say(ed);
  Say(ed, "Team Users Captain");
  Say(ed, "==== ===== =======");
  // Without a team file there are no teams to read, and only the headings appear.
  const int teams = RecordFile::Exists(ed.files, kTeamFile) ? TeamCount(ed.files) : 0;
  for (int t = 1; t <= teams; ++t) {
    const TeamRecord team = GetTeam(ed.files, t);
    // A team without a captain is inactive.
    if (team.Captain == 0) continue;
    std::string line;
    AppendColumn(line, t, 3);
    AppendColumn(line, team.Members, 8);
    line += ed.Map().IsPlayer(team.Captain) ? "   " + PlayerText(ed, team.Captain, "") : "  UNKNOWN";
    row();
    Say(ed, line);
  }
}

}  // namespace

void Report(Editor& ed) {
  DoorSession& session = ed.session;
  Say(ed, "Where do you want report printed?");
  Say(ed, "(G = the galaxy as it is now, drawn in GALAXY.SVG)");
  const char where =
      CommandKey(InputLine(session, "S = Screen, P = S + Printer, D = S + Disk, A = S + P + D (A,D,P,S)? ").text);
  if (where == 'G') {
    WriteLiveGalaxyPicture(ed);
    return;
  }
  // The report file is written under a new name and renamed when complete.
  const std::string reportPath = ed.files.PathOf(kReportFile);
  const std::string partPath = reportPath + ".NEW";
  std::ofstream file;
  if (where == 'A' || where == 'D') {
    ed.files.TraceOpening(kReportFile);
    file.open(partPath, std::ios::binary | std::ios::trunc);
    if (!file) Say(ed, std::string("SLRPT.DAT cannot be written: ") + std::strerror(errno));
  }
  std::optional<Printer> printer;
  // Built in place, as a Printer cannot be copied.
  if (where == 'A' || where == 'P') printer.emplace(ed);
  // The sink holds references to `file` and `printer`, so it must not outlive this call. A file
  // that failed to open is passed over, and the report still reaches the screen.
  ed.reportSink = [&](std::string_view line) {
    if (file.is_open()) file << line << "\r\n";
    if (printer) printer->Print(line);
  };
  // A printed report is never held up by the paging prompt.
  const auto row = [&] {
    // Once the printer has failed, On() is false and the paging prompts come back.
    if (printer && printer->On()) session.flow.lineCount = 0;
  };

  SendText(session, "Ranking players");
  const PlayerRanking ranking = RankPlayers(ed.data, RankFormula::kEditor, [&] { SendRaw(session, ".", false); });
  Say(ed);
  Say(ed);
  Say(ed, "Starlane ][ report: " + DateText(ReadClock()) + " " + TimeText(ReadClock()));
  Say(ed);
  // An "E" left from an earlier listing would end this one after its first row.
  session.flow.pageAnswer.clear();
  if (ListPlayers(ed, ranking.top, row) && ListFighters(ed, row)) {
    ListPlanetsAndMines(ed, row);
    ListTeams(ed, row);
  }

  ed.reportSink = nullptr;
  if (printer) printer->Close();
  if (file.is_open()) {
    file.close();
    // A stream keeps its error state, so this also catches a write that failed early in the
    // report. The old report is replaced only by a complete file.
    if (!file || std::rename(partPath.c_str(), reportPath.c_str()) != 0) {
      Say(ed, std::string("SLRPT.DAT cannot be written: ") + std::strerror(errno));
      std::remove(partPath.c_str());
    }
  }
}

}  // namespace starlane
