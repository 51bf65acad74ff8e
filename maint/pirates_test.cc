/*
 * Checks the pirates' day at two levels. The PirateFleet tests hand a fleet of 100 straight to
 * VisitSector or SettleFleet and read the sector, planet and news records afterwards. PirateDay
 * and PirateResume run the whole of MovePirates on a ring of 1000 sectors and judge it by adding
 * up fighters, since a fleet may end in different places. The resume tests first stop the run with
 * KillAtNote, then call Resume and MovePirates again on the same fixture, so the second run starts
 * from whatever the first one had written.
 */
#include "maint/pirates.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "gamedb/messages.h"
#include "gamedb/text.h"
#include "maint/maint_fixture.h"

namespace starlane {
namespace {

using testing::MaintFixture;

// `at` starts equal to `home`, as it does at launch. The target 900 lies far from sector 11, which
// the visits use, so those tests meet a sector on the way and not the voyage's end.
Fleet HundredFrom(int home) {
  Fleet f;
  f.size = 100;
  f.home = f.at = home;
  f.target = 900;
  return f;
}

// The cap decides between joining and fighting a player: 24,950 + 100 = 25,050 is too many, so the
// fleet attacks, while 500 + 100 = 600 fits and it joins. Cabal fighters are attacked though 30 +
// 100 would fit as well.
TEST(PirateFleet, MeetingFighters) {
  struct Case {
    const char* name;
    int owner;
    int fighters;
    bool fought;
  } cases[] = {
      {"30 Cabal fighters: always attacked", kCabal, 30, true},
      {"a player's 24,950: the sum passes the cap", 2, 24950, true},
      {"a player's 500: joined", 2, 500, false},
  };
  for (const Case& c : cases) {
    MaintFixture f;
    f.AddPlayer(2, "Keeper");
    f.Fighters(11, c.fighters, c.owner);
    Fleet fleet = HundredFrom(10);
    const bool ended = VisitSector(f.m, fleet, 11);
    const SectorRecord s = f.m.data.GetSector(11);
    const std::string defender = c.owner == kCabal ? "The Cabal" : "Keeper";
    const bool attacked = f.News().find("    100 Pirate Ships attacking" + NumberText(c.fighters) +
                                        " fighters belonging to " + defender) != std::string::npos;
    EXPECT_EQ(attacked, c.fought) << c.name << "\n" << f.News();
    if (c.fought) {
      // The battle ends when one side has no fighters left, never both.
      const int defenderLeft = s.FighterOwner == c.owner ? s.Fighters : 0;
      // The two conditions must differ, so exactly one side is empty. Which side wins is left
      // open, and the checks below follow from the outcome found.
      EXPECT_NE(defenderLeft == 0, fleet.size == 0) << c.name;
      // A beaten defender leaves the sector with owner 0: the winners do not occupy it but stay in
      // fleet.size and sail on, which is why the visit then returns false.
      EXPECT_EQ(s.FighterOwner, defenderLeft > 0 ? c.owner : 0) << c.name;
      const bool won = f.News().find("    - The Pirates WON!") != std::string::npos;
      EXPECT_EQ(won, fleet.size > 0) << c.name;
      EXPECT_EQ(ended, fleet.size == 0) << c.name;
    } else {
      EXPECT_TRUE(ended) << c.name;
      // The 100 pirates are added to the player's 500 and the owner stays 2, so from here on they
      // count as the player's fighters.
      EXPECT_EQ(s.Fighters, 600) << c.name;
      EXPECT_EQ(s.FighterOwner, 2) << c.name;
      EXPECT_NE(f.News().find("    100 Pirates grew tired of pillaging and joined the defense\n    force in sector 11"),
                std::string::npos)
          << f.News();
      const RadioMessage radio =
          DecodeRadioMessage(RecordFile::Open(f.m.files, kRadioMessageFile, kRadioMessageLength).Get(2));
      EXPECT_EQ(radio.From, kPirates);
      EXPECT_EQ(TrimRight(radio.Subject), "LET THERE BE PEACE");
      EXPECT_NE(radio.Text.find("We join your group in sector 11"), std::string::npos);
    }
  }
}

TEST(PirateFleet, PlunderingAPlanetEndsTheVoyage) {
  MaintFixture f;
  f.m.data.UpdatePlanet(3, [](PlanetRecord& p) {
    p.Name = "Loot";
    p.Owner = 2;
    p.FactoryFighters = 200;
  });
  f.m.data.UpdateSector(11, [](SectorRecord& s) {
    s.Planet = 3;
    s.Fighters = 50;
    s.FighterOwner = kPirates;
  });
  Fleet fleet = HundredFrom(10);
  EXPECT_TRUE(VisitSector(f.m, fleet, 11));
  // The fleet's 100, the 50 pirates already in the sector and the planet's 200 make one pile of
  // 350. The news says 150 because the fleet and the waiting pile plunder together.
  EXPECT_EQ(f.m.data.GetSector(11).Fighters, 350);
  EXPECT_EQ(f.m.data.GetSector(11).FighterOwner, kPirates);
  EXPECT_EQ(f.m.data.GetPlanet(3).FactoryFighters, 0);
  EXPECT_EQ(f.News(),
            "    150 Pirate Ships captured the Planet Loot\n"
            "    150 Pirates taking 200 fighters from the Planet Loot\n");
}

// The sum is exactly the cap: 24,700 + 100 + 200 = 25,000. A pile must stay below it, so this is
// the smallest total that is refused. The fleet sails on with its size unchanged, and neither
// record may be touched.
TEST(PirateFleet, APlanetThatWouldPassTheCapIsPassedBy) {
  MaintFixture f;
  f.m.data.UpdatePlanet(3, [](PlanetRecord& p) { p.FactoryFighters = 200; });
  f.m.data.UpdateSector(11, [](SectorRecord& s) {
    s.Planet = 3;
    s.Fighters = 24700;
    s.FighterOwner = kPirates;
  });
  Fleet fleet = HundredFrom(10);
  EXPECT_FALSE(VisitSector(f.m, fleet, 11));
  EXPECT_EQ(fleet.size, 100);
  EXPECT_EQ(f.m.data.GetSector(11).Fighters, 24700);
  EXPECT_EQ(f.m.data.GetPlanet(3).FactoryFighters, 200);
}

TEST(PirateFleet, SettlingNeverOverwritesAnotherOwner) {
  struct Case {
    const char* name;
    int targetFighters, targetOwner;
    int expectTarget, expectHome;
  } cases[] = {
      {"empty target", 0, 0, 100, 0},
      {"pirate pile with room: merged", 300, kPirates, 400, 0},
      {"pirate pile at the cap: home", 24950, kPirates, 24950, 100},
      {"a player's fighters: home", 40, 2, 40, 100},
  };
  for (const Case& c : cases) {
    MaintFixture f;
    f.AddPlayer(2, "Owner");
    f.Fighters(900, c.targetFighters, c.targetOwner);
    // With 0 for `lastFree` the fleet has passed no empty sector, so only the target and the home
    // can take it. Sector 10 holds nothing beforehand, as the fighters of a fleet under way are no
    // longer counted at home.
    SettleFleet(f.m, HundredFrom(10), 0);
    EXPECT_EQ(f.m.data.GetSector(900).Fighters, c.expectTarget) << c.name;
    EXPECT_EQ(f.m.data.GetSector(10).Fighters, c.expectHome) << c.name;
    if (c.expectHome > 0) {
      EXPECT_EQ(f.m.data.GetSector(10).FighterOwner, kPirates) << c.name;
    }
  }
}

// Sectors 1 .. 1000 in a ring: every target can be reached.
TEST(PirateDay, EveryPileSailsAndNoFighterIsMadeOrLost) {
  MaintFixture f;
  f.Line(1, 1000);
  f.Link(1000, 1);
  f.Fighters(1, 70, kPirates);
  f.Fighters(500, 24990, kPirates);
  f.Fighters(600, 0, kPirates);      // nothing to launch
  // 24,999 of these sail, one below the cap, and 7,001 remain in the sector.
  f.Fighters(700, 32000, kPirates);  // beyond the cap: the rest stays home
  MovePirates(f.m);
  long long total = 0;
  for (int s = 1; s <= 1000; ++s) {
    const SectorRecord r = f.m.data.GetSector(s);
    // The owner of an empty sector is not checked, as it may be left over from an earlier pile.
    if (r.Fighters == 0) continue;
    EXPECT_EQ(r.FighterOwner, kPirates) << s;
    EXPECT_LT(r.Fighters, 25000) << s;
    total += r.Fighters;
  }
  EXPECT_EQ(total, 70 + 24990 + 32000);
  EXPECT_TRUE(f.Shown(" - The Pirates are now pummeling and pillaging the players..."));
  // Compares only the start of a line, because the target that follows "to" is not fixed by the
  // test.
  const auto launched = [&](const std::string& start) {
    return std::any_of(f.shown.begin(), f.shown.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  EXPECT_TRUE(launched("    Moving 24999 Pirate Ships from 700 to"));
  EXPECT_TRUE(launched("    Moving 70 Pirate Ships from 1 to"));
  EXPECT_FALSE(launched("    Moving 0 Pirate Ships"));
}

// A run killed inside a plunder (neither record written, the sector only,
// the planet only), then run again: the planet is plundered once, no
// fighter is made or lost, and the news tell it once.
TEST(PirateResume, APlunderKilledBetweenItsWritesIsFinishedOnceAndReportedOnce) {
  // The number picks the one write that reaches the files before the kill: -1 for none, 0 for the
  // sector, 1 for the planet.
  for (const int written : {-1, 0, 1}) {
    MaintFixture f;
    f.Line(1, 1000);
    f.Link(1000, 1);
    // Home in sector 1, the last the scan reaches: its neighbours both hold a planet.
    f.Fighters(1, 300, kPirates);
    for (auto [planet, sector] : {std::pair{1, 2}, {2, 1000}}) {
      f.m.data.UpdatePlanet(planet, [&](PlanetRecord& p) {
        p.Name = "World";
        p.Owner = 2;
        p.FactoryFighters = 200;
      });
      f.m.data.UpdateSector(sector, [&](SectorRecord& s) { s.Planet = static_cast<std::int16_t>(planet); });
    }
    f.KillAtNote("plunder", written);
    EXPECT_THROW(MovePirates(f.m), MaintFixture::Killed) << written;
    f.Resume();
    MovePirates(f.m);

    long long total = f.m.data.GetPlanet(1).FactoryFighters + f.m.data.GetPlanet(2).FactoryFighters;
    for (int s = 1; s <= 1000; ++s) {
      const SectorRecord r = f.m.data.GetSector(s);
      if (r.FighterOwner == kPirates) total += r.Fighters;
    }
    // Planets and pirate piles are added together, so fighters may move between them but the sum
    // stays 700. Stopping after the sector write alone would count the 200 twice; stopping after
    // the planet write alone would lose them.
    EXPECT_EQ(total, 300 + 400) << "written " << written;
    // One planet is emptied and the other keeps its 200. A second plunder in the rerun would leave
    // 0 here, and none at all would leave 400.
    EXPECT_EQ(f.m.data.GetPlanet(1).FactoryFighters + f.m.data.GetPlanet(2).FactoryFighters, 200) << written;
    EXPECT_EQ(f.NewsCount("    300 Pirate Ships captured the Planet World\n"), 1) << written << "\n" << f.News();
    EXPECT_EQ(f.NewsCount("    300 Pirates taking 200 fighters from the Planet World\n"), 1) << written;
  }
}

// A run killed as a fleet sets out, meets a player's fighters or settles,
// before or after its one sector write, then run again: the fleet sails
// once, no fighter is made or lost, and a joining is told once.
TEST(PirateResume, AFleetKilledAtAnyOfItsStepsSailsOnce) {
  struct Case {
    const char* kind;
    bool guarded;  // the home's neighbours hold a player's fighters, which the fleet joins
  } cases[] = {{"launch", false}, {"settle", false}, {"meet", true}};
  for (const Case& c : cases) {
    for (const int written : {-1, 0}) {
      MaintFixture f;
      f.AddPlayer(2, "Keeper");
      f.Line(1, 1000);
      f.Link(1000, 1);
      f.Fighters(1, 300, kPirates);
      if (c.guarded) {
        // Both ways out of sector 1 are guarded, so the fleet's first step meets the player
        // whichever way it goes. 500 + 300 stays below the cap, so it joins instead of fighting
        // and no fighter falls.
        f.Fighters(2, 500, 2);
        f.Fighters(1000, 500, 2);
      }
      f.KillAtNote(c.kind, written);
      EXPECT_THROW(MovePirates(f.m), MaintFixture::Killed) << c.kind << " " << written;
      f.Resume();
      MovePirates(f.m);

      long long pirates = 0, all = 0;
      for (int s = 1; s <= 1000; ++s) {
        const SectorRecord r = f.m.data.GetSector(s);
        all += r.Fighters;
        if (r.FighterOwner == kPirates) pirates += r.Fighters;
      }
      // Guarded, the sum is 300 + 500 + 500 = 1300, and no pirates remain because the 300 now
      // belong to the player. Unguarded, the same 300 must still be pirates, wherever they
      // settled.
      EXPECT_EQ(all, c.guarded ? 1300 : 300) << c.kind << " " << written;
      EXPECT_EQ(pirates, c.guarded ? 0 : 300) << c.kind << " " << written;
      EXPECT_EQ(f.NewsCount("    300 Pirates grew tired of pillaging and joined the defense\n"), c.guarded ? 1 : 0)
          << c.kind << " " << written << "\n"
          << f.News();
    }
  }
}

}  // namespace
}  // namespace starlane
