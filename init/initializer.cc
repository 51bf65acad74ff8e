#include "init/initializer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "gamedb/config.h"
#include "gamedb/errors.h"
#include "gamedb/game_data.h"
#include "gamedb/messages.h"
#include "gamedb/name_index.h"
#include "gamedb/names.h"
#include "gamedb/news.h"
#include "gamedb/secrets.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"
#include "init/galaxy.h"
#include "init/port_list.h"
#include "init/questions.h"
#include "picture/galaxy_picture.h"

namespace starlane {
namespace {

// Filled by CheckInputs before the old game is touched and used after the new SLDATA.DAT has been
// created, so a bad template or port list is found while stopping still costs nothing.
struct Inputs {
  GalaxyTemplate galaxy;
  std::vector<PortEntry> ports;
};

void Introduce(Console& console, bool nonDestructive) {
  console.Title("Starlane Random Data File Engine", "            Starlane ][  Rand-Initialization program ");
  console.Line("This program will initialize Starlane Ver. 2 (6.2 and above)");
  console.Line("   In the non-destructive mode, the galaxy will be re-started, but");
  console.Line("the user records will be retained along with the current message");
  console.Line("files. To run in this mode, the SL data files MUST already exist");
  console.Line("and the program should be run like this:   SLRI /N");
  console.Line("   In normal mode this program will destroy all the old files,");
  console.Line("thus very effectively reinitializing the entire game.");
  console.Line();
  if (nonDestructive) {
    console.Line("You have chosen the Non-Destructive mode with the /N option.");
  } else {
    console.Line("You have chosen normal mode of operation. I you wish for the");
    console.Line("program to run in Non-Destructive mode, hit Ctrl-Break and ");
    console.Line("restart the program with the /N parameter");
  }
  console.Line();
}

// Checks everything the run reads before anything is written.
bool CheckInputs(const InitOptions& options, Inputs* inputs, std::string* error) {
  const FileOptions& files = options.files;
  if (options.nonDestructive) {
    if (!RecordFile::Exists(files, kGameDataFile)) {
      *error = "SLDATA.DAT was not found. The non-destructive mode needs the data files of an earlier run.";
      return false;
    }
    // RunInitializer renames SLDATA.DAT to this name, and on POSIX systems a rename silently
    // replaces an existing target. Without this check an earlier backup could be lost.
    if (RecordFile::Exists(files, kBackupFile)) {
      *error = "SLDATA.BAK already exists. Move it away, then run SLRI /N again.";
      return false;
    }
    try {
      // Opening the file here finds a damaged one before it is renamed. The object lives only
      // inside this block, so it is gone by the time RunInitializer does the rename.
      GameData old = GameData::Open(files);
      // The new galaxy goes after the old player slots; the last planet
      // record must stay within 16 bits.
      if (old.Map().PlayerCount() > kMaxPlayers) {
        *error = "SLDATA.DAT has " + std::to_string(old.Map().PlayerCount()) + " player slots; at most " +
                 std::to_string(kMaxPlayers) + " fit beside a new galaxy.";
        return false;
      }
    } catch (const GameError& e) {
      *error = std::string("SLDATA.DAT can't be used: ") + e.what();
      return false;
    }
  }
  files.TraceOpening(kTemplateFile);
  if (!LoadTemplate(files.PathOf(kTemplateFile), &inputs->galaxy, error)) return false;
  files.TraceOpening(kPortListFile);
  return ReadPortList(files.PathOf(kPortListFile), &inputs->ports, error);
}

// Builds the general record of a new game. The three last-record numbers are not set here;
// WriteNewGame, WritePorts and WritePlanetsAndCabal each store theirs later through UpdateGeneral.
GeneralRecord NewGeneralRecord(const std::string& password, const ClockReading& now) {
  GeneralRecord g;
  g.EditorPassword = HashEditorPassword(password);
  // This is the length of the stored hash, not of the password as typed.
  g.EditorPasswordLength = static_cast<std::int16_t>(g.EditorPassword.size());
  g.StartYear = static_cast<std::int16_t>(TwoDigitYear(now));
  g.TurnsPerDay = 30;
  g.InitialFighters = 20;
  g.InitialCredits = 200;
  g.InitialHolds = 20;
  g.MaxInactiveDays = 21;
  // Day numbers count from StartYear, so that field must be set first. The last maintenance is
  // dated to the day before the run.
  g.LastMaintenanceDay = static_cast<std::int16_t>(DayNumber(now, g.StartYear) - 1);
  g.NewsKeepDays = 7;
  g.CabalRegeneration = 1000;
  g.SysopMessagesOff = 0;
  g.MaxHolds = 50;
  g.MaxPlanetOre = g.MaxPlanetOrganics = g.MaxPlanetEquipment = 20;
  g.CabalWanderers = 6;
  g.CabalAttackers = 12;
  g.CabalStrength = 3;
  return g;
}

void ShowDefaults(Console& console, const GeneralRecord& g) {
  console.Line("SL2 Rand-Init DEFAULT Info");
  console.Line("       Starting year:" + NumberText(g.StartYear));
  console.Line("Starting player info:");
  console.Line("   Fighters at start:" + NumberText(g.InitialFighters));
  console.Line("    Credits at start:" + NumberText(g.InitialCredits));
  console.Line("Cargo holds at start:" + NumberText(g.InitialHolds));
  console.Line("  Days of inactivity:" + NumberText(g.MaxInactiveDays));
  console.Line("       Turns per day:" + NumberText(g.TurnsPerDay));
  console.Line("   Max holds allowed:" + NumberText(g.MaxHolds));
}

// The old general record carried over: the editor password and its length,
// Int3 .. Int29, Long1, Long2 and the Cabal's group counts and strength, and
// the start year too: every day number kept in the players and the general
// record counts from it, so a new start year would lock the players out.
// Every other slot is 0.
DataRecord CarriedGeneralRecord(const DataRecord& old) {
  // Starting from a blank record makes every slot not copied below 0, whatever the old file held
  // there.
  DataRecord r = DataRecord::Blank();
  r.SetText(0, 41, old.Text(0, 41));
  r.SetInt(1, old.Int(1));
  r.SetInt(2, old.Int(2));
  for (int k = 3; k <= 29; ++k) r.SetInt(k, old.Int(k));
  r.SetLong(1, old.Long(1));
  r.SetLong(2, old.Long(2));
  // Int30 and Int33 are left out on purpose and stay 0.
  for (int k : {31, 32, 34}) r.SetInt(k, old.Int(k));
  return r;
}

// A player slot carried over: text, Int1 .. Int29 and Long1 .. Long3; the
// slots no program uses in a player record are written as 0.
DataRecord CarriedPlayerRecord(const DataRecord& old) {
  DataRecord r = DataRecord::Blank();
  r.SetText(0, 41, old.Text(0, 41));
  for (int k = 1; k <= 29; ++k) r.SetInt(k, old.Int(k));
  for (int k = 1; k <= 3; ++k) r.SetLong(k, old.Long(k));
  return r;
}

// Gives the last record number of each section; a section starts right after the one before it.
// With 150 player slots the last player record is 151, so sectors end at 1151, ports at 1471 and
// planets at 1571.
RecordMap MapFor(int lastPlayerRecord) {
  return RecordMap{lastPlayerRecord, lastPlayerRecord + kSectorCount, lastPlayerRecord + kSectorCount + kPortCount,
                   lastPlayerRecord + kSectorCount + kPortCount + kPlanetCount};
}

// Steps 5-6 of a normal run: the general record with the defaults shown, and
// free player slots. The file is emptied only once the player count is
// answered, so answers that end early leave the old game in place.
GameData WriteNewGame(Console& console, const FileOptions& files, const ClockReading& now,
                      const std::string& password) {
  GeneralRecord g = NewGeneralRecord(password, now);
  ShowDefaults(console, g);
  const int players = AskPlayerCount(console);
  // Record 1 is the general record, so the players start at record 2: 150 players fill records 2
  // to 151.
  const int lastPlayerRecord = players + 1;
  GameData data = GameData::Create(files);
  data.PutGeneral(g);
  data.SetMap(MapFor(lastPlayerRecord));
  console.Line("  Allocating player space");
  for (int n = 2; n <= lastPlayerRecord; ++n) data.PutRecord(n, DataRecord::Blank());
  // UpdateGeneral changes this one field of the record stored above, so the defaults written by
  // PutGeneral stay as they are.
  data.UpdateGeneral([&](GeneralRecord& r) { r.LastPlayerRecord = static_cast<std::int16_t>(lastPlayerRecord); });
  return data;
}

// Steps 5-6 of a non-destructive run: the old general record and every
// player slot come over from the backup.
GameData CarryOverGame(Console& console, const FileOptions& files, GameData& backup) {
  // The old SLDATA.DAT must already have been renamed to the backup, or this call would work on
  // the very file the players are to be copied from.
  GameData data = GameData::Create(files);
  data.PutRecord(1, CarriedGeneralRecord(backup.GetRecord(1)));
  // The number of player slots comes from the old game and is not asked for. Each player keeps the
  // same record number, while the sections behind them are laid out anew by MapFor.
  const int lastPlayerRecord = backup.Map().lastPlayerRecord;
  data.SetMap(MapFor(lastPlayerRecord));
  console.Line("  Allocating player space");
  for (int n = 2; n <= lastPlayerRecord; ++n) data.PutRecord(n, CarriedPlayerRecord(backup.GetRecord(n)));
  data.UpdateGeneral([&](GeneralRecord& r) { r.LastPlayerRecord = static_cast<std::int16_t>(lastPlayerRecord); });
  backup.Close();
  return data;
}

void WritePorts(Console& console, GameData& data, const std::vector<PortEntry>& ports, const GalaxyScan& scan,
                const ClockReading& now) {
  console.Line("INIT-ing 320 ports...");
  console.Line("Ports started producing" + NumberText(kPortsStartedDaysAgo) + " days ago...");
  data.UpdateGeneral(
      [&](GeneralRecord& g) { g.LastPortRecord = static_cast<std::int16_t>(data.Map().lastPortRecord); });
  const int today = DayNumber(now, data.GetGeneral().StartYear);
  for (int n = 1; n <= kPortCount; ++n) {
    const PortEntry& e = ports[static_cast<std::size_t>(n - 1)];
    PortRecord p;
    p.Name = e.name;
    p.NameLength = static_cast<std::int16_t>(e.name.size());
    for (int k = 0; k < 4; ++k) {
      if (n > kPortClasses[k].first) p.Class = static_cast<std::int16_t>(k);
    }
    p.UpdateDay = static_cast<std::int16_t>(today - kPortsStartedDaysAgo);
    p.ProdOre = static_cast<std::int16_t>(e.production[0]);
    p.ProdOrganics = static_cast<std::int16_t>(e.production[1]);
    p.ProdEquipment = static_cast<std::int16_t>(e.production[2]);
    p.MaxChangeOre = static_cast<std::int16_t>(e.maxChange[0]);
    p.MaxChangeOrganics = static_cast<std::int16_t>(e.maxChange[1]);
    p.MaxChangeEquipment = static_cast<std::int16_t>(e.maxChange[2]);
    data.PutPort(n, p);
  }
  for (int k = 0; k < 4; ++k) {
    console.Line("Assigning Class " + std::to_string(k) + " ports");
    const std::vector<int>& sectors = scan.portSectors[static_cast<std::size_t>(k)];
    for (int i = 1; i <= kPortClasses[k].count && i <= static_cast<int>(sectors.size()); ++i) {
      data.UpdateSector(sectors[static_cast<std::size_t>(i - 1)],
                        [&](SectorRecord& s) { s.Port = static_cast<std::int16_t>(kPortClasses[k].first + i); });
    }
  }
}

void WritePlanetsAndCabal(Console& console, GameData& data, const GalaxyScan& scan) {
  console.Line("Initializing planets...");
  console.Line("Maximum number of planets:" + NumberText(kPlanetCount));
  data.UpdateGeneral(
      [&](GeneralRecord& g) { g.LastPlanetRecord = static_cast<std::int16_t>(data.Map().lastPlanetRecord); });
  for (int n = 1; n <= kPlanetCount; ++n) data.PutPlanet(n, PlanetRecord{});
  console.Line("Initializing the Cabal...");
  if (scan.headquarters == 0) return;  // a template without headquarters leaves the Cabal homeless
  data.UpdateSector(scan.headquarters, [](SectorRecord& s) {
    s.Fighters = kHeadquartersFighters;
    s.FighterOwner = kCabal;
  });
  data.UpdateSector(1, [&](SectorRecord& s) { s.GroupLocation = static_cast<std::int16_t>(scan.headquarters); });
}

// NEWMAP.SVG beside NEWMAP.SL2: the new galaxy as a picture. A picture that
// cannot be drawn is reported and the run goes on; the game needs none.
void WriteGalaxyPicture(Console& console, const FileOptions& files, const GameData& data) {
  try {
    WriteGalaxySvg(files.PathOf(kNewGalaxyPicture), DrawGalaxySvg(ReadGalaxyPicture(files, data, false)));
    console.Line("NEWMAP.SVG (the galaxy's picture) has been written");
  } catch (const std::exception& e) {
    console.Line(std::string("NEWMAP.SVG could not be drawn: ") + e.what());
  }
}

void WriteMessageFiles(Console& console, const FileOptions& files) {
  console.Line("Setting up messages to SL Sysop");
  // The clock is read again because the questions may have taken a while. The news line carries
  // the time the data file was finished, not the time the run began.
  const ClockReading now = ReadClock();
  AppendNewsUnconditionally(files, NewsStamp(now) + " *** Starlane initialized ***");
  console.Line("Creating a player message file");
  CreatePlayerMessageFile(files);
}

void WriteConfiguration(Console& console, const FileOptions& files) {
  console.Line("Creating SL2.DAT");
  GameConfig config = AskConfiguration(console);
  console.Line("Writing SL2.DAT");
  WriteConfig(files, config);
  // The name file is made only when the answers just given call for aliases.
  if (config.UsesAliases()) CreateNameFile(files);
  console.Line("Creating SLRMSG.DAT  (Radio message file)");
  CreateRadioMessageFile(files);
  console.Line("Creating SLTEAM.DAT");
  CreateTeamFile(files);
}

// The new game is made in a directory of its own inside the game directory
// and moved into place only once every file of it is written, so answers
// that end early or an error on the way leave the game directory as it was
// (the old game, or none). A run killed meanwhile leaves only this directory,
// which the next run removes.
class StagedGame {
 public:
  explicit StagedGame(const FileOptions& game) : game_(game), staged_(game) {
    namespace fs = std::filesystem;
    staged_.directory = game.PathOf(kStagingDirectory);
    fs::remove_all(staged_.directory);
    fs::create_directory(staged_.directory);
    // The newspaper is added to, not made anew.
    if (fs::exists(game.PathOf(kNewsFile))) fs::copy_file(game.PathOf(kNewsFile), staged_.PathOf(kNewsFile));
  }
  ~StagedGame() {
    if (!committed_) {
      std::error_code ignored;
      std::filesystem::remove_all(staged_.directory, ignored);
    }
  }
  StagedGame(const StagedGame&) = delete;
  StagedGame& operator=(const StagedGame&) = delete;

  const FileOptions& Files() const { return staged_; }

  // Moves every new file into the game directory, SLDATA.DAT last; in
  // non-destructive mode the old SLDATA.DAT becomes SLDATA.BAK first.
  void Commit(bool keepBackup) {
    namespace fs = std::filesystem;
    if (keepBackup) Move(game_.PathOf(kGameDataFile), game_.PathOf(kBackupFile), kGameDataFile);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(staged_.directory))
      names.push_back(entry.path().filename().string());
    for (const std::string& name : names) {
      if (name != kGameDataFile) Move(staged_.PathOf(name), game_.PathOf(name), name);
    }
    Move(staged_.PathOf(kGameDataFile), game_.PathOf(kGameDataFile), kGameDataFile);
    committed_ = true;
    fs::remove(staged_.directory);
  }

 private:
  static constexpr const char* kStagingDirectory = "SLRI.NEW";

  static void Move(const std::string& from, const std::string& to, const std::string& name) {
    if (std::rename(from.c_str(), to.c_str()) != 0) ThrowFileError(errno, "Rename", name);
  }

  FileOptions game_;
  FileOptions staged_;
  bool committed_ = false;
};

}  // namespace

bool NonDestructiveRequested(int argc, const char* const* argv) {
  // Starts at 1 so that a program path containing "/N" can't switch the mode. The match is on part
  // of an argument: "/NEW" counts as well, "/n" does not.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]).find("/N") != std::string::npos) return true;
  }
  return false;
}

int RunInitializer(Console& console, const InitOptions& options) {
  Introduce(console, options.nonDestructive);
  if (!AskToContinue(console)) {
    console.Line("Have Fun!!");
    return 0;
  }
  Inputs inputs;
  std::string error;
  if (!CheckInputs(options, &inputs, &error)) {
    console.Line(error);
    return 1;
  }
  const ClockReading now = ReadClock();
  StagedGame staged(options.files);
  const FileOptions& files = staged.Files();
  std::string password;
  GameData backup;
  if (options.nonDestructive) {
    // Read where it is; it becomes SLDATA.BAK when the new game is in place.
    backup = GameData::Open(options.files);
  } else {
    password = AskEditorPassword(console);
  }
  console.Line("Creating: SLDATA.DAT");
  GameData data =
      options.nonDestructive ? CarryOverGame(console, files, backup) : WriteNewGame(console, files, now, password);
  GalaxyScan scan = BuildGalaxy(console, files, data, inputs.galaxy);
  WritePorts(console, data, inputs.ports, scan, now);
  WritePlanetsAndCabal(console, data, scan);
  WriteGalaxyPicture(console, files, data);
  data.RebuildLocationIndex();
  // The players' whole names, kept for the slots carried over.
  if (options.nonDestructive && RecordFile::Exists(options.files, kNameIndexFile)) {
    std::filesystem::copy_file(options.files.PathOf(kNameIndexFile), files.PathOf(kNameIndexFile));
  }
  RebuildNameIndex(files, data);
  data.Sync();
  data.Close();
  WriteMessageFiles(console, files);
  if (!options.nonDestructive) WriteConfiguration(console, files);
  staged.Commit(options.nonDestructive);
  console.Line("Rand-Initialization completed");
  console.Tone();
  console.Line("Have Fun!!");
  return 0;
}

}  // namespace starlane
