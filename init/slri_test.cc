// Runs the real SLRI in a temporary game directory with its answers on
// standard input, then reads the files it wrote. The date is fixed with
// faketime at 10 March 2025, 12:00: day 69 of the start year 25.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "gamedb/game_data.h"
#include "gamedb/messages.h"
#include "gamedb/name_index.h"
#include "gamedb/secrets.h"
#include "gamedb/teams.h"
#include "gamedb/testing.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"
#include "init/port_list.h"
#include "init/template.h"
#if STARLANE_HARNESS
#include "testing/harness.h"
#include "testing/program_runs.h"
#endif

namespace starlane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const std::string kData = STARLANE_DATA_DIR;
// The leading "@" makes faketime start its clock at this moment and let it run on, which is why
// the checks of written times leave the seconds open.
const char* kFakeDate = "@2025-03-10 12:00:00";
// February counts 28 days because 2025 is not a leap year. This number and the start year 25
// expected below must change together with kFakeDate.
constexpr int kToday = 31 + 28 + 10;
// Has capitals so that a test can show that a lower-case copy doesn't match.
const std::string kPassword = "Open Sesame 7";

// The clock library of faketime, preloaded straight into SLRI (the faketime
// wrapper's semaphore, named after its process number, can be left behind by
// a killed run and trip a later process of the same number).
std::string FaketimeLibrary() {
  // The first path that exists is taken. An empty result means that the library is not installed,
  // and the tests then skip themselves through HaveFaketime.
  for (const char* path :
       {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1", "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
        "/usr/lib/faketime/libfaketime.so.1", "/usr/local/lib/faketime/libfaketime.so.1"}) {
    if (std::filesystem::exists(path)) return path;
  }
  return "";
}

bool HaveFaketime() { return !FaketimeLibrary().empty(); }

// Keeps text with blanks, such as kFakeDate, together as one shell word. The text must not contain
// a single quote, which would end the quoting early.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Binary mode keeps CR LF and zero bytes as they are, which the checks of sizes and contents
// depend on. A file that can't be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

struct SlriRun {
  int status = -1;
  std::string output;
};

// Runs SLRI in `dir` with `args`, one answer per line.
SlriRun RunSlri(const TempDir& dir, const std::string& args, const std::vector<std::string>& answers) {
  // The answers and the output get a directory of their own, so that tests which count the files
  // in `dir` see only the inputs and what SLRI left there.
  TempDir io;
  std::string all;
  for (const auto& a : answers) all += a + "\n";
  WriteFile(io.File("answers"), all);
  // The cd comes first because SLRI looks for its files in the current directory. The variables
  // stand before the program's name, so they apply to SLRI alone and the shell keeps the real
  // clock. The ASAN option turns off the check that the sanitizer's library is loaded first, which
  // a preloaded library would fail. `args` is not quoted, so an empty string adds no argument.
  std::string command = "cd " + Quoted(dir.path()) +
                        " && ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" + Quoted(FaketimeLibrary()) +
                        " FAKETIME=" + Quoted(kFakeDate) + " " + Quoted(SLRI_PATH) + " " + args + " < " +
                        Quoted(io.File("answers")) + " > " + Quoted(io.File("output")) + " 2>&1";
  SlriRun run;
  int raw = std::system(command.c_str());
  // This is the shell's exit status, which is SLRI's own when SLRI ran to its end. It is -1 if the
  // shell itself did not exit normally, a value no exit code can have.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.output = ReadFile(io.File("output"));
  return run;
}

// Either file can be left out to test a run without it. copy_file throws if the target exists, so
// call this once for a directory.
void InstallData(const TempDir& dir, bool withTemplate = true, bool withPorts = true) {
  if (withTemplate) fs::copy_file(kData + "/TEMPLATE.SL2", dir.File("TEMPLATE.SL2"));
  if (withPorts) fs::copy_file(kData + "/PORTINIT.SL2", dir.File("PORTINIT.SL2"));
}

std::vector<std::string> NormalAnswers(const std::string& players, const std::string& aliases) {
  // Twelve answers: consent, password, number of players and nine settings. The BBS type "0"
  // brings the GMon question, which the "y" after "MESSAGES" answers. StoppedRun cuts this list by
  // position, so its cases depend on the order.
  return {"y", kPassword, players, "TOPTEN.DAT", "10", aliases, "45", "0", "MESSAGES", "y", "n", "y"};
}

GalaxyScan ScanWrittenMap(const TempDir& dir) {
  auto lines = ReadTextLines(dir.File("NEWMAP.SL2"));
  EXPECT_TRUE(lines);
  // A missing map has failed the test by now; the empty list only avoids reading through an empty
  // result.
  return ScanMap(ReadMapText(lines ? *lines : std::vector<std::string>{}));
}

// One run of SLRI with three player slots and aliases serves all tests of this fixture. They share
// its directory, so a test must leave the files as it found them.
class NormalRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without faketime both pointers stay null. SetUp then skips each test before they are used,
    // and deleting null at the end does nothing.
    if (!HaveFaketime()) return;
    dir_ = new TempDir;
    InstallData(*dir_);
    run_ = new SlriRun(RunSlri(*dir_, "", NormalAnswers("3", "y")));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete dir_;
  }
  void SetUp() override {
    if (!HaveFaketime()) GTEST_SKIP() << "faketime is not installed";
    // A fatal failure in SetUp keeps the test's body from running, so the tests needn't check
    // again that the game was made.
    ASSERT_EQ(run_->status, 0) << run_->output;
  }
  static GameData Data() { return GameData::Open(dir_->Options()); }

  static TempDir* dir_;
  static SlriRun* run_;
};
TempDir* NormalRun::dir_ = nullptr;
SlriRun* NormalRun::run_ = nullptr;

TEST_F(NormalRun, RecordBoundsAndFileSize) {
  GameData data = Data();
  GeneralRecord g = data.GetGeneral();
  // Record 1 is the general record, so three players end at 4. Then come 1000 sectors up to 1004,
  // 320 ports up to 1324 and 100 planets up to 1424. At 143 bytes each, the file has 203632 bytes.
  EXPECT_EQ(g.LastPlayerRecord, 4);
  EXPECT_EQ(g.LastSectorRecord, 1004);
  EXPECT_EQ(g.LastPortRecord, 1324);
  EXPECT_EQ(g.LastPlanetRecord, 1424);
  EXPECT_EQ(fs::file_size(dir_->File("SLDATA.DAT")), 143u * 1424u);
  EXPECT_NE(run_->output.find("Rand-Initialization completed\nHave Fun!!\n"), std::string::npos);
}

TEST_F(NormalRun, GeneralRecordValues) {
  GameData data = Data();
  GeneralRecord g = data.GetGeneral();
  // Each row carries its field's name so that a failure in the loop tells which value was wrong.
  // The last maintenance day is expected to be the day before the run, 69 - 1 = 68.
  struct Field {
    const char* name;
    long value;
    long expected;
  } fields[] = {
      {"StartYear", g.StartYear, 25},
      {"TurnsPerDay", g.TurnsPerDay, 30},
      {"InitialFighters", g.InitialFighters, 20},
      {"InitialCredits", g.InitialCredits, 200},
      {"InitialHolds", g.InitialHolds, 20},
      {"MaxInactiveDays", g.MaxInactiveDays, 21},
      {"LastMaintenanceDay", g.LastMaintenanceDay, kToday - 1},
      {"NewsKeepDays", g.NewsKeepDays, 7},
      {"CabalRegeneration", g.CabalRegeneration, 1000},
      {"SysopMessagesOff", g.SysopMessagesOff, 0},
      {"NewsDeleteDay", g.NewsDeleteDay, 0},
      {"CabalBounty", g.CabalBounty, 0},
      {"InterestRate", g.InterestRate, 0},
      {"MaxHolds", g.MaxHolds, 50},
      {"MaxPlanetOre", g.MaxPlanetOre, 20},
      {"MaxPlanetOrganics", g.MaxPlanetOrganics, 20},
      {"MaxPlanetEquipment", g.MaxPlanetEquipment, 20},
      {"LocalPasswordRequired", g.LocalPasswordRequired, 0},
      {"CabalWanderers", g.CabalWanderers, 6},
      {"CabalAttackers", g.CabalAttackers, 12},
      {"FighterPrice", g.FighterPrice, 0},
      {"CabalStrength", g.CabalStrength, 3},
      {"SalesAllowed", g.SalesAllowed, 0},
      {"Long2", g.raw.Long(2), 0},
      {"Int36", g.raw.Int(36), 0},
      {"Long3", g.raw.Long(3), 0},
  };
  for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
  EXPECT_NE(run_->output.find("       Starting year: 25\n"), std::string::npos);
}

TEST_F(NormalRun, EditorPasswordIsStoredHashedOnly) {
  GeneralRecord g = Data().GetGeneral();
  EXPECT_TRUE(IsHashedPassword(g.EditorPassword));
  EXPECT_TRUE(EditorPasswordMatches(g.EditorPassword, kPassword));
  EXPECT_FALSE(EditorPasswordMatches(g.EditorPassword, "open sesame 7"));
  // The length is that of the stored hash without its padding, not that of the 13 characters
  // typed.
  EXPECT_EQ(g.EditorPasswordLength, static_cast<int>(TrimRight(g.EditorPassword).size()));
  // The typed password may appear neither in the data file nor in the output.
  EXPECT_EQ(ReadFile(dir_->File("SLDATA.DAT")).find(kPassword), std::string::npos);
  EXPECT_EQ(run_->output.find(kPassword), std::string::npos);
}

TEST_F(NormalRun, PlayerSlotsAndPlanetsAreBlank) {
  GameData data = Data();
  // Comparing whole records also finds stray bytes that no named field covers. Player slots start
  // at record 2, after the general record.
  const DataRecord blank = DataRecord::Blank();
  for (int n = 2; n <= 4; ++n) EXPECT_EQ(data.GetRecord(n).bytes, blank.bytes) << "player " << n;
  for (int n = 1; n <= 100; ++n)
    EXPECT_EQ(data.GetRecord(data.Map().PlanetRecordNumber(n)).bytes, blank.bytes) << "planet " << n;
}

TEST_F(NormalRun, WarpsMatchTheWrittenMap) {
  GameData data = Data();
  // The map is read back from the file SLRI wrote, so this shows that the stored warps and the map
  // agree in direction as well as in target: Warp(d) is entry d - 1 of the scan.
  GalaxyScan scan = ScanWrittenMap(*dir_);
  EXPECT_EQ(scan.sectorsFound, 1000);
  for (int s = 1; s <= 1000; ++s) {
    SectorRecord r = data.GetSector(s);
    for (int d = 1; d <= 6; ++d) {
      // ASSERT stops at the first difference; a galaxy stored wrongly could otherwise print up to
      // 6000 failures.
      ASSERT_EQ(r.Warp(d), scan.warps[static_cast<std::size_t>(s)][static_cast<std::size_t>(d - 1)]) << s << " " << d;
    }
  }
  // The Union as drawn: sector 1 has 2 to the east, 4 north-east, 5 west, 6 south-east.
  SectorRecord one = data.GetSector(1);
  EXPECT_EQ(one.Warp1, 2);
  EXPECT_EQ(one.Warp2, 4);
  EXPECT_EQ(one.Warp4, 5);
  EXPECT_EQ(one.Warp6, 6);
  auto map = ReadTextLines(dir_->File("NEWMAP.SL2"));
  ASSERT_TRUE(map);
  ASSERT_EQ(map->size(), 161u);
  EXPECT_EQ((*map)[1], "          Starlane Version 2 SysOp Galaxy Map");
  EXPECT_TRUE(std::regex_match((*map)[2], std::regex("          Map Created On 03-10-2025 at 12:00:[0-9]{2}")))
      << (*map)[2];
}

TEST_F(NormalRun, PortsArePlacedInScanOrderByClass) {
  GameData data = Data();
  GalaxyScan scan = ScanWrittenMap(*dir_);
  std::vector<PortEntry> entries;
  std::string error;
  ASSERT_TRUE(ReadPortList(kData + "/PORTINIT.SL2", &entries, &error)) << error;
  // `first` holds the number of ports before each class. The first port of class 2 is 71 + 1 = 72,
  // and it belongs in the sector of the first class 2 mark that the scan meets.
  const int first[4] = {0, 3, 71, 195}, count[4] = {3, 68, 124, 125};
  for (int k = 0; k < 4; ++k) {
    for (int i = 1; i <= count[k]; ++i) {
      const int n = first[k] + i;
      ASSERT_EQ(data.GetSector(scan.portSectors[static_cast<std::size_t>(k)][static_cast<std::size_t>(i - 1)]).Port, n);
      PortRecord p = data.GetPort(n);
      const PortEntry& e = entries[static_cast<std::size_t>(n - 1)];
      EXPECT_EQ(p.Class, k) << n;
      EXPECT_EQ(p.TrimmedName(), e.name) << n;
      EXPECT_EQ(p.NameLength, static_cast<int>(e.name.size())) << n;
      // Ports start out as last updated ten days before the run, on day 69 - 10 = 59, at minute 0.
      EXPECT_EQ(p.UpdateDay, kToday - 10) << n;
      EXPECT_EQ(p.UpdateMinute, 0) << n;
      EXPECT_EQ((std::array<int, 3>{p.ProdOre, p.ProdOrganics, p.ProdEquipment}), e.production) << n;
      EXPECT_EQ((std::array<int, 3>{p.MaxChangeOre, p.MaxChangeOrganics, p.MaxChangeEquipment}), e.maxChange) << n;
      EXPECT_EQ(p.Ore + p.Organics + p.Equipment + p.OreFraction + p.OrganicsFraction + p.EquipmentFraction, 0) << n;
    }
  }
  // The loop above looked only at sectors it expected to have a port. This count over the galaxy
  // shows that no other sector got one: 3 + 68 + 124 + 125 = 320.
  int withPort = 0;
  for (int s = 1; s <= 1000; ++s) withPort += data.GetSector(s).Port != 0 ? 1 : 0;
  EXPECT_EQ(withPort, 320);
  EXPECT_EQ(data.GetSector(scan.portSectors[3][0]).Port, 196);
  EXPECT_EQ(data.GetSector(scan.portSectors[3][124]).Port, 320);
}

TEST_F(NormalRun, CabalHeadquartersAndGroupOne) {
  GameData data = Data();
  GalaxyScan scan = ScanWrittenMap(*dir_);
  GeneralRecord g = data.GetGeneral();
  ASSERT_NE(scan.headquarters, 0);
  EXPECT_EQ(g.CabalHQ, scan.headquarters);
  EXPECT_EQ(g.CabalSecondary, scan.secondary);
  ASSERT_EQ(scan.hangOuts.size(), 6u);
  // The bases keep the order in which the scan met the hang-outs; CabalBase counts from 1 and the
  // list from 0.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(g.CabalBase(i), scan.hangOuts[static_cast<std::size_t>(i - 1)]);
  SectorRecord hq = data.GetSector(scan.headquarters);
  EXPECT_EQ(hq.Fighters, 4000);
  EXPECT_EQ(hq.FighterOwner, -1);
  EXPECT_EQ(data.GetCabalGroup(1).Location, scan.headquarters);
  // Counts over all sectors, so fighters placed anywhere but at the headquarters would raise the
  // number above 1.
  int withFighters = 0;
  for (int s = 1; s <= 1000; ++s) withFighters += data.GetSector(s).Fighters != 0 ? 1 : 0;
  EXPECT_EQ(withFighters, 1);
}

TEST_F(NormalRun, MessageNameAndTeamFiles) {
  const FileOptions files = dir_->Options();
  std::string pmsg = ReadFile(dir_->File("SLPMSG.DAT"));
  ASSERT_EQ(pmsg.size(), 800u);
  // The length 8 has to be given, because a string made from the literal alone would end at its
  // first zero byte.
  EXPECT_EQ(pmsg.substr(0, 8), std::string("\x01\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(pmsg.substr(8), std::string(792, '\0'));

  RecordFile radio = RecordFile::Open(files, "SLRMSG.DAT", kRadioMessageLength);
  // Records 1 and 2 are both read below, so the file must hold at least these two.
  ASSERT_GE(radio.RecordCount(), 2);
  RadioMessage header = DecodeRadioMessage(radio.Get(1));
  EXPECT_EQ(header.Active, 2);
  EXPECT_EQ(header.To, 0);
  EXPECT_EQ(header.From, 0);
  EXPECT_EQ(TrimRight(header.Text), "");
  RadioMessage second = DecodeRadioMessage(radio.Get(2));
  EXPECT_EQ(second.Active, 0);
  EXPECT_EQ(TrimRight(second.Subject), "");

  EXPECT_EQ(fs::file_size(dir_->File("SLTEAM.DAT")), 64u);
  TeamRecord team = GetTeam(files, 1);
  EXPECT_EQ(TrimRight(team.TeamName), "");
  EXPECT_EQ(team.Members, 0);
  EXPECT_EQ(team.Captain, 0);

  // Two fields of 40 characters: the five letters of "Dummy" and 35 blanks, twice, with no line
  // end.
  EXPECT_EQ(ReadFile(dir_->File("SLNAME.DAT")), "Dummy" + std::string(35, ' ') + "Dummy" + std::string(35, ' '));
}

TEST_F(NormalRun, ConfigurationHoldsTheTenAnswers) {
  auto lines = ReadTextLines(dir_->File("SL2.DAT"));
  ASSERT_TRUE(lines);
  // "n" to external maintenance means no (0); "y" to network means yes (-1).
  const std::vector<std::string> expected = {"TOPTEN.DAT", "10", " 1", " 45", " 0", "MESSAGES", " 0", " 1", " 0", "-1"};
  // Numbers are written with a blank where a minus sign would stand, so 1 is " 1" and yes to the
  // network is "-1". The idle time has no such blank because it is kept as text. The seventh line
  // is the debug setting, which is not asked.
  EXPECT_EQ(*lines, expected);
  // Looks at the raw bytes, since the split lines no longer show that each ended in CR LF.
  EXPECT_NE(ReadFile(dir_->File("SL2.DAT")).find("TOPTEN.DAT\r\n10\r\n"), std::string::npos);
}

TEST_F(NormalRun, NewspaperGetsTheInitializationLine) {
  auto lines = ReadTextLines(dir_->File("SLMESG.DAT"));
  ASSERT_TRUE(lines);
  ASSERT_FALSE(lines->empty());
  EXPECT_TRUE(
      std::regex_match(lines->back(), std::regex("12:00:[0-9]{2} 03-10-2025 \\*\\*\\* Starlane initialized \\*\\*\\*")))
      << lines->back();
}

// This name has 41 characters and the player record keeps 33, so the record alone can't tell it
// from another name that begins the same way.
const std::string kLongName = "Bartholomew Fitzwilliam Montgomery Senior";

// A first run makes a game with two slots. The test then fills in players, settings and a planet,
// runs SLRI again with /N, and checks which of these values stayed and which were reset.
TEST(NonDestructiveRun, KeepsPlayersAndSettingsAndClearsPlanets) {
  if (!HaveFaketime()) GTEST_SKIP() << "faketime is not installed";
  TempDir dir;
  InstallData(dir);
  ASSERT_EQ(RunSlri(dir, "", NormalAnswers("2", "n")).status, 0);
  const FileOptions files = dir.Options();
  std::string oldPassword;
  {
    // The inner block ends the life of this GameData before the file is read as bytes and SLRI
    // opens it.
    GameData data = GameData::Open(files);
    data.UpdatePlayer(2, [](PlayerRecord& p) {
      p.Name = "Zed Voss";
      p.NameLength = 8;
      p.Sector = 123;
      p.Credits = 5000;
      p.BankCredits = 70000;
      p.Team = 2;
      // Unlike the fields set above it, this one is expected to be 0 again after the /N run.
      p.raw.SetInt(30, 77);
    });
    data.UpdateGeneral([&](GeneralRecord& g) {
      // Differs from the 25 that the fixed date would give, so a start year set anew would show.
      // Of the values below, the turns and the Cabal's strength must stay, while the fighter price
      // and the sales flag go back to 0.
      g.StartYear = 20;
      g.TurnsPerDay = 45;
      g.CabalStrength = 7;
      g.FighterPrice = 99;
      g.SalesAllowed = -1;
      oldPassword = g.EditorPassword;
    });
    data.UpdatePlanet(5, [](PlanetRecord& p) {
      p.Name = "Homeworld";
      p.Owner = 2;
    });
    // A name longer than the record's field: its whole form is kept.
    ASSERT_EQ(ClaimPlayerSlot(
                  files, data, kLongName, [](int) { return true; }, [](PlayerRecord&) {}),
              3);
  }
  // These 12 bytes must give way to a new file of 800, while the radio messages, marked with
  // "kept" at their end, must come through unchanged.
  WriteFile(dir.File("SLPMSG.DAT"), "old messages");
  const std::string oldGame = ReadFile(dir.File("SLDATA.DAT"));
  const std::string config = ReadFile(dir.File("SL2.DAT"));
  const std::string radio = ReadFile(dir.File("SLRMSG.DAT")) + "kept";
  WriteFile(dir.File("SLRMSG.DAT"), radio);

  // With the first run's picture gone, the one found at the end can only come from the second run.
  fs::remove(dir.File("NEWMAP.SVG"));

  // Consent is the only answer needed, since /N asks for neither the password nor the settings.
  SlriRun run = RunSlri(dir, "/N", {"y"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("You have chosen the Non-Destructive mode with the /N option."), std::string::npos);
  EXPECT_EQ(run.output.find("Password?"), std::string::npos);
  EXPECT_EQ(run.output.find("Creating SL2.DAT"), std::string::npos);

  EXPECT_EQ(ReadFile(dir.File("SLDATA.BAK")), oldGame);
  EXPECT_EQ(ReadFile(dir.File("SL2.DAT")), config);
  EXPECT_EQ(ReadFile(dir.File("SLRMSG.DAT")), radio);
  EXPECT_EQ(fs::file_size(dir.File("SLPMSG.DAT")), 800u);

  GameData data = GameData::Open(files);
  PlayerRecord p = data.GetPlayer(2);
  EXPECT_EQ(p.TrimmedName(), "Zed Voss");
  EXPECT_EQ(p.Sector, 123);
  EXPECT_EQ(p.Credits, 5000);
  EXPECT_EQ(p.BankCredits, 70000);
  EXPECT_EQ(p.Team, 2);
  EXPECT_EQ(p.raw.Int(30), 0);
  // Asked first, a name with the same 33 characters would take a slot whose
  // whole name was lost.
  EXPECT_EQ(FindPlayerNamed(files, data, kLongName.substr(0, 34) + "Other"), 0)
      << "the same 33 characters, another player";
  EXPECT_EQ(FindPlayerNamed(files, data, kLongName), 3);
  GeneralRecord g = data.GetGeneral();
  EXPECT_EQ(g.EditorPassword, oldPassword);
  EXPECT_EQ(g.StartYear, 20);  // the players' day numbers count from it
  EXPECT_EQ(g.TurnsPerDay, 45);
  EXPECT_EQ(g.CabalStrength, 7);
  EXPECT_EQ(g.FighterPrice, 0);
  EXPECT_EQ(g.SalesAllowed, 0);
  // Two slots put the end one record lower than in NormalRun: 2 + 1 + 1000 + 320 + 100 = 1423.
  EXPECT_EQ(g.LastPlanetRecord, 1423);
  for (int n = 1; n <= 100; ++n) EXPECT_EQ(data.GetPlanet(n).Owner, 0) << n;
  EXPECT_EQ(TrimRight(data.GetPlanet(5).Name), "");
  EXPECT_EQ(data.GetSector(g.CabalHQ).Fighters, 4000);
  // The new galaxy's picture, in this mode too (Graphviz writes the class's
  // "-" as "&#45;").
  EXPECT_NE(ReadFile(dir.File("NEWMAP.SVG"))
                .find("<g id=\"s" + std::to_string(g.CabalHQ) + "\" class=\"node sector cabal&#45;hq\""),
            std::string::npos)
      << run.output;

  auto news = ReadTextLines(dir.File("SLMESG.DAT"));
  ASSERT_TRUE(news);
  // One line from each of the two runs, so /N adds to the newspaper and doesn't start it over.
  EXPECT_EQ(news->size(), 2u);
}

// Each failure names its file, exits non-zero and leaves the old game as it was.
TEST(FailedRun, LeavesTheOldGameAlone) {
  if (!HaveFaketime()) GTEST_SKIP() << "faketime is not installed";
  // The inner rfind finds the last quotation mark, which closes the last port's name, and the
  // outer one finds the mark that opens it. Cutting there leaves 319 of the 320 entries.
  const std::string shortList = [] {
    std::string text = ReadFile(kData + "/PORTINIT.SL2");
    return text.substr(0, text.rfind("\"", text.rfind("\"") - 1));  // drops the last entry
  }();
  // The flags say which files lie in the directory before the run, and `message` is a part of the
  // output that must appear. largeGame has a default so that only the last row needs to give it.
  struct Case {
    const char* name;
    bool withTemplate, withPorts, shortPorts, oldGame, oldBackup;
    const char* args;
    std::vector<std::string> answers;
    const char* message;
    bool largeGame = false;
  } cases[] = {
      {"no template", false, true, false, true, false, "", NormalAnswers("1", "n"), "TEMPLATE.SL2 was not found"},
      {"no port list", true, false, false, true, false, "", NormalAnswers("1", "n"), "PORTINIT.SL2 was not found"},
      {"short port list", true, true, true, true, false, "", NormalAnswers("1", "n"),
       "PORTINIT.SL2 holds 319 port entries"},
      {"/N without a game", true, true, false, false, false, "/N", {"y"}, "SLDATA.DAT was not found"},
      {"/N with a backup", true, true, false, true, true, "/N", {"y"}, "SLDATA.BAK already exists"},
      {"/N with a damaged game", true, true, false, true, false, "/N", {"y"}, "SLDATA.DAT can't be used"},
      {"answers end early", true, true, false, true, false, "", {"y", kPassword}, "The answers ended"},
      {"/N with too many slots", true, true, false, false, false, "/N", {"y"}, "has 31999 player slots", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    InstallData(dir, c.withTemplate, c.withPorts);
    if (c.shortPorts) WriteFile(dir.File("PORTINIT.SL2"), shortList);
    if (c.oldGame) WriteFile(dir.File("SLDATA.DAT"), "an old game");
    if (c.oldBackup) WriteFile(dir.File("SLDATA.BAK"), "an old backup");
    if (c.largeGame) {
      // Valid bounds, but a new galaxy after 31999 slots would pass record 32767.
      GameData data = GameData::Create(dir.Options());
      GeneralRecord g;
      g.LastPlayerRecord = 32000;
      // 31999 slots and the general record end at 32000, followed by one sector and no ports or
      // planets. A full galaxy after them would end at 32000 + 1420 = 33420.
      g.LastSectorRecord = g.LastPortRecord = g.LastPlanetRecord = 32001;
      data.PutGeneral(g);
      // Writing the last record makes the file as long as its bounds say, so the run fails for the
      // number of slots and not for a file that is too short.
      data.PutRecord(32001, DataRecord::Blank());
    }
    SlriRun run = RunSlri(dir, c.args, c.answers);
    EXPECT_NE(run.status, 0) << c.name;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ":\n" << run.output;
    if (c.oldGame) {
      EXPECT_EQ(ReadFile(dir.File("SLDATA.DAT")), "an old game") << c.name;
    }
    EXPECT_FALSE(fs::exists(dir.File("NEWMAP.SL2"))) << c.name;
    // Where the test itself put a backup there, the file is of course still present; in the other
    // cases a failed run must not leave one.
    if (!c.oldBackup) {
      EXPECT_FALSE(fs::exists(dir.File("SLDATA.BAK"))) << c.name;
    }
  }
}

// A run stopped by answers that end, at any question before or after the
// galaxy is made, names the question and leaves nothing of the new game: the
// old game's files as they were, or no game at all.
TEST(StoppedRun, LeavesNoPartOfTheNewGame) {
  if (!HaveFaketime()) GTEST_SKIP() << "faketime is not installed";
  const std::vector<std::string> answers = NormalAnswers("2", "y");
  // `given` is also the index of the first answer withheld. With 8, the next in the list would be
  // "MESSAGES", so the question named is "Enter filename:".
  struct Case {
    std::size_t given;  // answers given of the twelve
    const char* question;
  } cases[] = {
      {2, "Enter the maximum amount of players allowed to the game?"},
      {3, "Please input filespec for Starlane Top Ten Rankings:"},
      {8, "Enter filename:"},
      {11, "SHARE for file/record locking.  Network (Y/[N])?"},
  };
  const std::vector<std::string> oldFiles = {"SLDATA.DAT", "SL2.DAT", "SLMESG.DAT", "SLTEAM.DAT", "NEWMAP.SL2"};
  for (const Case& c : cases) {
    for (const bool oldGame : {true, false}) {
      TempDir dir;
      InstallData(dir);
      if (oldGame) {
        for (const std::string& name : oldFiles) WriteFile(dir.File(name), "old " + name);
      }
      const std::vector<std::string> given(answers.begin(), answers.begin() + static_cast<long>(c.given));
      SlriRun run = RunSlri(dir, "", given);
      EXPECT_NE(run.status, 0) << c.question;
      EXPECT_NE(run.output.find("The answers ended at the question \"" + std::string(c.question) + "\"."),
                std::string::npos)
          << c.question << ":\n"
          << run.output;
      for (const std::string& name : oldFiles) {
        if (oldGame) {
          EXPECT_EQ(ReadFile(dir.File(name)), "old " + name) << c.question;
        } else {
          EXPECT_FALSE(fs::exists(dir.File(name))) << c.question << ": " << name;
        }
      }
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
      // The two inputs are TEMPLATE.SL2 and PORTINIT.SL2, so 5 + 2 = 7 names are expected with an
      // old game and 2 without. Directories are counted too, so a work directory left behind would
      // show.
      EXPECT_EQ(left.size(), oldGame ? oldFiles.size() + 2 : 2u) << c.question << ": only the inputs and the old game";
    }
  }
}

// What a killed run left of its new game goes at the next run.
TEST(StoppedRun, AKilledRunsLeftoversAreRemoved) {
  if (!HaveFaketime()) GTEST_SKIP() << "faketime is not installed";
  TempDir dir;
  InstallData(dir);
  fs::create_directory(dir.File("SLRI.NEW"));
  WriteFile(dir.File("SLRI.NEW/SLDATA.DAT"), "half a game");
  SlriRun run = RunSlri(dir, "", NormalAnswers("2", "n"));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(fs::exists(dir.File("SLRI.NEW")));
  // Two slots and the general record make 3. Opening the game also shows that it came from this
  // run and not from the half-written file.
  EXPECT_EQ(GameData::Open(dir.Options()).Map().lastPlayerRecord, 3);
}

#if STARLANE_HARNESS
// The sysop at a terminal: answers in either case are taken, and a terminal
// that goes away at a later question leaves no game behind.
TEST(TerminalRun, AnswersInEitherCaseAndAHangUp) {
  if (!HaveFaketime()) GTEST_SKIP() << "faketime is not installed";
  struct Step {
    const char* prompt;
    const char* answer;
  };
  // BBS type 8 brings no GMon question, so there are 11 steps here against the 12 of
  // NormalAnswers.
  const std::vector<Step> steps = {{"Continue with Rand-Initialization (Y/N)? ", "y"},
                                   {"Password? ", kPassword.c_str()},
                                   {"allowed to the game? ", "2"},
                                   {"Top Ten Rankings: ", "TOPTEN.DAT"},
                                   {"(in minutes): ", "5"},
                                   {"Aliases (Y/N)? ", "n"},
                                   {"? ", "30"},
                                   {"BBS Type? ", "8"},
                                   {"Enter filename: ", "DOOR32.SYS"},
                                   {"external BBS event ([Y]/N)? ", "n"},
                                   {"Network (Y/[N])? ", "y"}};
  // The first pass answers all 11 questions. The second sends eight answers and closes the line at
  // step 8, counted from 0, the question for the file name.
  for (const std::size_t hangUpAt : {steps.size(), std::size_t{8}}) {
    TempDir dir;
    InstallData(dir);
    harness::Program slri(harness::SpawnOnDay(dir.path(), 0, SLRI_PATH, {}));
    for (std::size_t i = 0; i < hangUpAt; ++i) {
      ASSERT_TRUE(slri.Line().WaitFor(steps[i].prompt)) << harness::StripAnsi(slri.Line().Output());
      // The Enter key of a terminal sends a carriage return, unlike the newlines of the runs that
      // read a file.
      slri.Line().Send(std::string(steps[i].answer) + "\r");
    }
    if (hangUpAt < steps.size()) {
      // Waiting for the question makes sure that the line closes while SLRI is waiting for its
      // answer.
      ASSERT_TRUE(slri.Line().WaitFor(steps[hangUpAt].prompt)) << harness::StripAnsi(slri.Line().Output());
      slri.Line().Close();
      EXPECT_NE(slri.WaitExit(), 0);
      for (const char* name : {"SLDATA.DAT", "SL2.DAT", "NEWMAP.SL2", "SLTEAM.DAT"}) {
        EXPECT_FALSE(fs::exists(dir.File(name))) << name;
      }
      continue;
    }
    ASSERT_TRUE(slri.Line().WaitFor("Have Fun!!")) << harness::StripAnsi(slri.Line().Output());
    EXPECT_EQ(slri.WaitExit(), 0);
    auto lines = ReadTextLines(dir.File("SL2.DAT"));
    ASSERT_TRUE(lines && lines->size() == 10u);
    EXPECT_EQ((*lines)[8], " 0") << "n: no external maintenance";
    EXPECT_EQ((*lines)[9], "-1") << "y: a network";
    EXPECT_EQ((*lines)[2], " 0") << "n: no aliases";
  }
}
#endif

TEST(DeclinedRun, WritesNothing) {
  if (!HaveFaketime()) GTEST_SKIP() << "faketime is not installed";
  // "yes" declines too, since only a single Y or y counts as consent.
  for (const char* answer : {"yes", "n", ""}) {
    TempDir dir;
    InstallData(dir);
    SlriRun run = RunSlri(dir, "", {answer});
    // Declining is not a failure: the status is 0 and the closing greeting still appears.
    EXPECT_EQ(run.status, 0) << answer;
    EXPECT_TRUE(
        run.output.ends_with("Continue with Rand-Initialization (Y/N)? " + std::string(answer) + "\nHave Fun!!\n"))
        << run.output;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file() ? 1 : 0;
    // The two files are the inputs that InstallData copied.
    EXPECT_EQ(files, 2) << answer;
  }
}

}  // namespace
}  // namespace starlane
