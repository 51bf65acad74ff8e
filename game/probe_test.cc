// R: the probe's flight along its course and its telemetry.
#include <algorithm>

#include "game/play_fixture.h"
#include "gamedb/players.h"
#include "gamedb/teams.h"

namespace starlane::testing {
namespace {

class ProbeTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    // The course: home -> a -> b -> c, four empty sectors out of the Union.
    for (int s = 8; route_.size() < 3; ++s) {
      if (s == home_ || s == game_->general.CabalHQ) continue;
      route_.push_back(s);
    }
    std::vector<int> chain = {home_, route_[0], route_[1], route_[2]};
    for (std::size_t i = 0; i < chain.size(); ++i) {
      game_->warps[static_cast<std::size_t>(chain[i])] = {};
      if (i + 1 < chain.size())
        game_->warps[static_cast<std::size_t>(chain[i])][2] = static_cast<std::int16_t>(chain[i + 1]);
      if (i > 0) Clear(chain[i]);
    }
    SetMe([](PlayerRecord& p) {
      p.Probes = 5;
      p.Team = 4;
    });
  }
  void Clear(int s) {
    SetSector(s, [](SectorRecord& r) { r.Port = r.Planet = r.Fighters = r.FighterOwner = r.Mine = 0; });
  }
  void Fighters(int s, int owner, int count) {
    SetSector(s, [&](SectorRecord& r) {
      r.Fighters = static_cast<std::int16_t>(count);
      r.FighterOwner = static_cast<std::int16_t>(owner);
    });
  }
  // Launches a probe at `target`; the screen.
  std::string Launch(int target) {
    Answers({std::to_string(target)});
    EXPECT_TRUE(Run(ProbeCommand));
    return Screen();
  }
  std::string Sctr(int i) const { return "Sctr:" + NumberText(route_[static_cast<std::size_t>(i)]); }

  std::vector<int> route_;
};

// With no probe the command stops before it asks for a target. With probes, 0 and 1001 fall
// outside 1 to 1000 and are asked again, and the empty answer leaves. The count stays 2 because a
// probe is taken only after a valid target.
TEST_F(ProbeTest, NoProbeAndTargetsOutsideTheGalaxy) {
  SetMe([](PlayerRecord& p) { p.Probes = 0; });
  ASSERT_TRUE(Run(ProbeCommand));
  EXPECT_TRUE(InOrder(Screen(), {"[Probe]", "You don't have any probes on board!"}));
  SetMe([](PlayerRecord& p) { p.Probes = 2; });
  Answers({"0", "1001", ""});
  ASSERT_TRUE(Run(ProbeCommand));
  EXPECT_TRUE(InOrder(Screen(), {"Launch Probe towards which Sector (1 to 1000)? 0", "[Probe]", "(1 to 1000)? 1001",
                                 "[Probe]", "(1 to 1000)? \n"}));
  EXPECT_EQ(Me().Probes, 2);
}

TEST_F(ProbeTest, AProbeAtTheOwnSectorHasNothingToReport) {
  const std::string screen = Launch(home_);
  EXPECT_TRUE(InOrder(
      screen, {"Plotting Course.", "** Probe Telemetry Report **", "** Probe Telemetry has Nothing to Report **"}));
  EXPECT_EQ(Me().Probes, Shows(screen, "Your probe made it back to you from sector" + NumberText(home_)) ? 5 : 4);
  EXPECT_EQ(Shows(screen, "Probe no longer sending.  Presumed lost."), Me().Probes == 4);
}

// Teammates' fighters are reported and passed; the cloaked ship is not seen.
TEST_F(ProbeTest, TheTelemetryOfACourse) {
  MakePlayer(3, "Tom Teammate", route_[2]);
  SetMe([](PlayerRecord& p) { p.Team = 4; });
  Data().UpdatePlayer(3, [](PlayerRecord& p) { p.Team = 4; });
  Fighters(route_[0], 3, 40);
  const int port = Data().GetSector(PortSector(false)).Port;
  SetSector(route_[1], [&](SectorRecord& r) {
    r.Port = static_cast<std::int16_t>(port);
    r.Planet = 1;
    r.Mine = 1004;  // the team's: not reported
  });
  Data().UpdatePlanet(1, [](PlanetRecord& p) { p.Name = "Terra Nova"; });
  MakePlayer(5, "Bob Visible", route_[1]);
  Data().UpdatePlayer(5, [](PlayerRecord& p) { p.Fighters = 77; });
  MakePlayer(6, "Carl Cloaked", route_[1]);
  Data().UpdatePlayer(6, [](PlayerRecord& p) { p.Cloaked = -1; });
  Data().UpdatePlayer(3, [](PlayerRecord& p) { p.Cloaked = -1; });
  const std::string screen = Launch(route_[2]);
  const PortRecord record = Data().GetPort(port);
  EXPECT_TRUE(InOrder(screen, {"** Probe Telemetry Report **",
                               "Sector:" + NumberText(route_[0]) + " is defended by Tom Teammate with 40 fighters.",
                               Sctr(1) + " -- Port: " + record.TrimmedName() + " -- Class:" + NumberText(record.Class),
                               Sctr(1) + " -- Planet: Terra Nova",
                               Sctr(1) + " -- Found:Bob Visible who has 77 fighters.", "** Probe Telemetry Ends **"}));
  for (const char* hidden : {"Carl", "Found:Tom", "Unknown Sector Mine", "under attack"})
    EXPECT_FALSE(Shows(screen, hidden)) << hidden;
}

// A sector that holds nothing but a cloaked ship leaves the report empty.
TEST_F(ProbeTest, ACloakedShipLeavesNoTrace) {
  MakePlayer(6, "Carl Cloaked", route_[1]);
  Data().UpdatePlayer(6, [](PlayerRecord& p) { p.Cloaked = -1; });
  const std::string screen = Launch(route_[2]);
  // The closing line depends on whether anything was reported, so a hidden ship that still counted
  // as a report would show here.
  EXPECT_TRUE(Shows(screen, "** Probe Telemetry has Nothing to Report **"));
  EXPECT_FALSE(Shows(screen, "Carl"));
}

TEST_F(ProbeTest, StrangersFightersDestroyTheProbe) {
  MakePlayer(3, "Sam Stranger", 1);
  Data().UpdatePlayer(3, [](PlayerRecord& p) { p.Team = 0; });
  struct {
    int owner;
    const char* name;
  } cases[] = {{kCabal, "The Cabal"}, {kPirates, "Pirates"}, {3, "Sam Stranger"}};
  for (const auto& c : cases) {
    Fighters(route_[1], c.owner, 9);
    SetSector(route_[2], [](SectorRecord& r) { r.Planet = 1; });
    const int probes = Me().Probes;
    const std::string screen = Launch(route_[2]);
    EXPECT_TRUE(InOrder(screen, {"Sector:" + NumberText(route_[1]) + " is defended by " + c.name + " with 9 fighters.",
                                 "Your probe is under attack!", "Your Probe was obliterated!"}))
        << c.name << "\n"
        << screen;
    EXPECT_FALSE(Shows(screen, Sctr(2))) << c.name << ": the flight ended";
    EXPECT_FALSE(Shows(screen, "Telemetry Ends")) << c.name;
    EXPECT_EQ(Me().Probes, probes - 1) << c.name;
  }
}

TEST_F(ProbeTest, AStrangersMine) {
  MakePlayer(3, "Sam Stranger", 1);
  SetSector(route_[0], [](SectorRecord& r) { r.Mine = 3; });
  SetSector(route_[1], [](SectorRecord& r) { r.Mine = kPlayer; });  // the player's own: not reported
  const std::string screen = Launch(route_[2]);
  EXPECT_TRUE(Shows(screen, "Unknown Sector Mine found: " + Sctr(0)));
  // Holds either way: after an explosion the probe never gets here, and after a dud it passes its
  // owner's mine unreported.
  EXPECT_FALSE(Shows(screen, "Unknown Sector Mine found: " + Sctr(1)));
  // A dud is a matter of chance, so the test reads the outcome from the screen and requires the
  // mine, the messages and the news to agree with it.
  const bool dud = Shows(screen, "It must be a dud Cap'n, it didn't atomize the probe.");
  EXPECT_EQ(Data().GetSector(route_[0]).Mine, dud ? 3 : 0) << "a mine that goes off is used up";
  EXPECT_EQ(Shows(screen, "Ships sensors reports an ANTI-MATTER explosion."), !dud);
  EXPECT_EQ(Shows(screen, "Your Probe was obliterated!"), !dud);
  EXPECT_EQ(Shows(galaxy_->ReadFile("SLMESG.DAT"),
                  "Tester's probe was destroyed by a mine in sector" + NumberText(route_[0]) + "!"),
            !dud);
}

// On the ANSI screen the report stands inside the command panel: a long
// fighter line goes on on the next line instead of over the panel's frame.
TEST_F(ProbeTest, TheAnsiReportKeepsInsideThePanel) {
  session_.terminal.ansi = true;
  session_.terminal.graphics = true;
  SetScreenCodes(session_.terminal, true);
  MakePlayer(3, "Theodora Longname-Fortescue", 1);
  Data().UpdatePlayer(3, [](PlayerRecord& p) { p.Team = 4; });
  Fighters(route_[0], 3, 1234);
  Answers({std::to_string(route_[2])});
  ASSERT_TRUE(Run(ProbeCommand));
  const Terminal screen(line_->output);
  const std::string first = TrimRight(screen.At(4, 2, 78));
  EXPECT_EQ(first, "Sector:" + NumberText(route_[0]) + " is defended by Theodora") << screen.Text();
  EXPECT_EQ(TrimRight(screen.At(5, 2, 78)), "Longname-Fortescue with 1234 fighters.") << screen.Text();
  for (int row = 3; row <= 8; ++row) {
    EXPECT_EQ(TrimRight(screen.At(row, 1, 80)).size() <= 39, true) << "row " << row << "\n" << screen.Text();
  }
}

// The probe is taken inside the locked update: one spent meanwhile is not launched twice.
TEST_F(ProbeTest, TheLastProbeFliesOnce) {
  SetMe([](PlayerRecord& p) { p.Probes = 1; });
  // The change falls between the command's first look at the count, which still finds 1, and the
  // update that takes the probe, which finds 0.
  BeforeAnswer(std::to_string(route_[2]), [&] { SetMe([](PlayerRecord& p) { p.Probes = 0; }); });
  const std::string screen = Launch(route_[2]);
  EXPECT_TRUE(Shows(screen, "You don't have any probes on board!"));
  EXPECT_FALSE(Shows(screen, "Plotting Course."));
  EXPECT_EQ(Me().Probes, 0);
}

// A ship destroyed on another node while its pilot chose the target keeps
// its probe and logs no search from the dead ship's sector 0.
TEST_F(ProbeTest, AShipDestroyedMeanwhileLaunchesNoProbe) {
  // The ship is lost after the probes were checked but before one is taken. The update then leaves
  // the count alone, and the command ends without plotting.
  BeforeAnswer(std::to_string(route_[2]), [&] { SetMe([](PlayerRecord& p) { MarkShipDestroyed(p, 3); }); });
  const std::string screen = Launch(route_[2]);
  EXPECT_FALSE(Shows(screen, "Plotting Course.")) << screen;
  EXPECT_FALSE(Shows(screen, "path not found")) << screen;
  EXPECT_EQ(Me().Probes, 5);
}

// The real SL2: on the ANSI screen only the sector and port name are cut to
// 30 characters, the class always follows; a sector that holds nothing but
// the player's own or team mine still makes the report not empty.
TEST(ProbePlay, PortLinesAndSilentMines) {
  constexpr const char* kLongName = "Intergalactic Trading";
  struct Case {
    bool ansi;
    bool port;
    int mine;           // 0, the player's own (2) or the player's team's (1001)
    const char* shown;  // without a port
  } cases[] = {
      {true, true, 0, ""},
      {false, true, 0, ""},
      {true, false, 2, "** Probe Telemetry Ends **"},
      {false, false, 1001, "** Probe Telemetry Ends **"},
      {true, false, 0, "** Probe Telemetry has Nothing to Report **"},
  };
  for (const Case& c : cases) {
    GameDirectory game;
    const GameData data = game.Data();
    int home = 500;
    while (home == data.GetGeneral().CabalHQ) ++home;
    int target = 0;
    for (int d = 1; d <= 6 && target == 0; ++d) {
      const int w = data.GetSector(home).Warp(d);
      if (w > 7 && w != data.GetGeneral().CabalHQ) target = w;
    }
    ASSERT_NE(target, 0);
    int port = 0;
    for (int s = 1; s <= data.Map().SectorCount() && port == 0; ++s)
      port = data.Map().IsPort(data.GetSector(s).Port) ? data.GetSector(s).Port : 0;
    game.Data().UpdatePort(port, [&](PortRecord& r) {
      r.Name = kLongName;
      r.NameLength = static_cast<std::int16_t>(std::string(kLongName).size());
    });
    CreateTeam(game.Files(), "Hawks", "pw", 2);
    game.AddPlayer(2, "John Smith", game.Today());
    game.ChangePlayer(2, [&](PlayerRecord& r) {
      r.Sector = static_cast<std::int16_t>(home);
      r.Probes = 3;
      r.Team = 1;
      r.Ansi = c.ansi ? 1 : 0;
    });
    game.ChangeSector(home, [](SectorRecord& r) { r.Fighters = 0; });
    game.ChangeSector(target, [&](SectorRecord& r) {
      r.Fighters = r.FighterOwner = r.Planet = 0;
      r.Port = static_cast<std::int16_t>(c.port ? port : 0);
      r.Mine = static_cast<std::int16_t>(c.mine);
    });
    game.WriteDoor32("John Smith", false, c.ansi);
    Visit v(game, Caller());
    ASSERT_TRUE(v.See(c.ansi ? "Command? " : kMainPrompt)) << v.Shown();
    const std::size_t before = v.Raw().size();  // the panel as it stands
    v.Type("R");
    ASSERT_TRUE(v.Answer("Launch Probe towards which Sector (1 to 1000)? ", std::to_string(target))) << v.Shown();
    ASSERT_TRUE(v.See("** Probe Telemetry Report **")) << v.Shown();
    // The port's line: the first 30 characters of "Sctr: n -- Port: name" on
    // the ANSI screen, all of it on a plain one, and the class after it (on
    // the ANSI screen below it, inside the command panel).
    const std::string portPart = "Sctr:" + NumberText(target) + " -- Port: " + kLongName;
    const std::string portLine = c.ansi ? portPart.substr(0, 30) : portPart + " -- Class:";
    ASSERT_TRUE(v.See(c.port ? portLine : std::string(c.shown))) << c.ansi << c.port << c.mine << "\n" << v.Shown();
    if (c.ansi && c.port) {
      ASSERT_TRUE(v.See("\n     -- Class:")) << "the class on the next line\n" << v.Shown();
    }
    ASSERT_TRUE(v.See(c.ansi ? "Command? " : kMainPrompt)) << v.Shown();
    if (c.ansi) {
      // The screen as the report ends, before anything redraws the panel.
      const std::size_t end =
          std::min(v.Raw().find("Telemetry Ends", before), v.Raw().find("Nothing to Report", before));
      ASSERT_NE(end, std::string::npos);
      const Terminal was(v.Raw().substr(0, before));
      const Terminal shown(v.Raw().substr(0, end));
      for (int row = 2; row <= 18; ++row) {
        EXPECT_EQ(shown.At(row, 41, 1), was.At(row, 41, 1)) << "the panel's frame, row " << row << "\n" << shown.Text();
      }
    }
    v.Type("Q");
    ASSERT_TRUE(v.Answer("Are you sure ([Y]/N)? ", "")) << v.Shown();
    EXPECT_EQ(v.Exit(), 0);
    EXPECT_EQ(game.Data().GetSector(target).Mine, c.mine) << "a mine the probe spares stays";
  }
}

// A report longer than the command panel's rows goes on on a fresh page of
// the panel, each page read under the paging prompt: the screen never
// scrolls and every line was on it while the program waited.
TEST(ProbePlay, ALongReportPagesInsideThePanel) {
  GalaxyOptions options;
  options.players = 30;
  GameDirectory game(options);
  const GameData data = game.Data();
  int home = 500;
  while (home == data.GetGeneral().CabalHQ) ++home;
  int target = 0;
  for (int d = 1; d <= 6 && target == 0; ++d) {
    const int w = data.GetSector(home).Warp(d);
    if (w > 7 && w != data.GetGeneral().CabalHQ) target = w;
  }
  ASSERT_NE(target, 0);
  game.AddPlayer(2, "John Smith", game.Today());
  game.ChangePlayer(2, [&](PlayerRecord& r) {
    r.Sector = static_cast<std::int16_t>(home);
    r.Probes = 3;
    r.Ansi = 1;
  });
  game.ChangeSector(home, [](SectorRecord& r) { r.Fighters = 0; });
  game.ChangeSector(target, [](SectorRecord& r) { r.Fighters = r.FighterOwner = r.Mine = 0; });
  std::vector<std::string> found;
  for (int p = 3; p <= 24; ++p) {
    const std::string name = "Pilot " + std::to_string(p);
    game.AddPlayer(p, name, game.Today());
    game.ChangePlayer(p, [&](PlayerRecord& r) {
      r.Sector = static_cast<std::int16_t>(target);
      r.Fighters = 7;
    });
    found.push_back("Found:" + name + " who");  // the ANSI line is cut to 38 characters
  }
  game.WriteDoor32("John Smith", false, true);
  Visit v(game, Caller());
  ASSERT_TRUE(v.See("Command? ")) << v.Shown();
  const std::size_t from = v.Raw().size();
  v.Type("R");
  ASSERT_TRUE(v.Answer("Launch Probe towards which Sector (1 to 1000)? ", std::to_string(target))) << v.Shown();
  ASSERT_TRUE(v.See("** Probe Telemetry Ends **")) << v.Shown();
  ASSERT_TRUE(v.See("Command? ")) << v.Shown();
  const Terminal screen(v.Raw());
  EXPECT_FALSE(screen.ScrolledSinceCleared()) << screen.Text();
  EXPECT_EQ(screen.Overflows(), Terminal(v.Raw().substr(0, from)).Overflows()) << screen.Text();
  for (const std::string& line : found) {
    EXPECT_TRUE(ShownWhileWaiting(v.Raw(), from, line, {"Command? "})) << line << "\n" << v.Shown();
  }
  v.Type("Q");
  ASSERT_TRUE(v.Answer("Are you sure ([Y]/N)? ", "")) << v.Shown();
  EXPECT_EQ(v.Exit(), 0);
}

}  // namespace
}  // namespace starlane::testing
