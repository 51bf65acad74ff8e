// The move command on a galaxy made by SLRI.
#include "game/play_fixture.h"

namespace starlane::testing {
namespace {

// Finds its sectors by searching the generated warps, so that the tests need no fixed sector
// numbers.
class MoveTest : public PlayTest {
 protected:
  // The first sector from `low` on that is neither `from` nor one of its warps.
  int NotAWarpOf(int from, int low) {
    // The loop needs no upper bound: six warps and `from` itself rule out at most seven numbers,
    // so an answer comes within eight steps. It is not compared with the sector count.
    for (int s = low;; ++s) {
      bool warp = false;
      for (int slot = 0; slot < 6; ++slot) warp = warp || Warp(from, slot) == s;
      if (!warp && s != from) return s;
    }
  }
  // A sector outside the Union with a warp into it, and that warp.
  std::pair<int, int> UnionBorder() {
    for (int s = 8; s <= game_->SectorCount(); ++s) {
      for (int slot = 0; slot < 6; ++slot) {
        const int w = Warp(s, slot);
        if (w >= 1 && w <= 7) return {s, w};
      }
    }
    // ADD_FAILURE marks the test as failed but lets it run on, so a value must still be returned.
    ADD_FAILURE() << "no warp into the Union";
    return {0, 0};
  }
  // A warp of home_ that leads out of the Union.
  int Destination() {
    for (int slot = 0; slot < 6; ++slot) {
      // Asking for more than 7 passes over both the Union sectors and a slot holding 0.
      if (Warp(home_, slot) > 7) return Warp(home_, slot);
    }
    ADD_FAILURE() << "sector " << home_ << " has no warp";
    return 0;
  }
};

TEST_F(MoveTest, AMoveAlongAWarpCostsOneTurn) {
  const int to = Destination();
  Answers({std::to_string(to)});
  ASSERT_TRUE(Run(MoveCommand));
  const std::string screen = Screen();
  EXPECT_TRUE(InOrder(screen, {"[Move]", "Warps lead to: ", NumberText(to), "To which sector? "}));
  // The move leaves 99 turns, which is neither 10 nor below 6, so no count is shown.
  EXPECT_FALSE(Shows(screen, "turns left."));
  const PlayerRecord me = Me();
  EXPECT_EQ(me.Sector, to);
  EXPECT_EQ(me.LastSector, home_);
  EXPECT_EQ(me.TurnsLeft, 99);
  // A move that succeeds raises reenter; the failing moves further down must leave it false.
  EXPECT_TRUE(game_->reenter);
}

// A ship destroyed on another node while its pilot chooses the warp stays
// destroyed: the move does not put it back in a sector.
TEST_F(MoveTest, AShipDestroyedMeanwhileDoesNotMove) {
  const int to = Destination();
  // The change is made when the question is already on the screen, so a move that relied on the
  // record read before the question would bring the ship back.
  BeforeAnswer(std::to_string(to), [&] {
    SetMe([](PlayerRecord& p) {
      p.KilledBy = 3;
      p.Sector = 0;
    });
  });
  Answers({std::to_string(to)});
  ASSERT_TRUE(Run(MoveCommand));
  EXPECT_EQ(Me().Sector, 0);
  // The refused move charges no turn either: 100 is the count the pilot began with.
  EXPECT_EQ(Me().TurnsLeft, 100);
}

TEST_F(MoveTest, TheWarpListShowsEachWarpWithItsBlank) {
  // NumberText puts a blank before a positive number and the commas are bare, so warps 12 and 40
  // read " 12, 40", in slot order.
  std::string list;
  for (int slot = 0; slot < 6; ++slot) {
    if (Warp(home_, slot) <= 0) continue;
    if (!list.empty()) list += ",";
    list += NumberText(Warp(home_, slot));
  }
  // 2001 ends the command silently, which leaves the list as the part of the screen under test.
  Answers({"2001"});
  ASSERT_TRUE(Run(MoveCommand));
  EXPECT_TRUE(Shows(Screen(), "Warps lead to: " + list + "\n"));
}

TEST_F(MoveTest, MovesThatFailChargeNothing) {
  // A number up to 2000 that is no warp gets a message, while 0, 2001 and text that is no number
  // end the command without one.
  struct {
    const char* name;
    int turns;
    std::string answer;
    const char* message;  // nullptr: no message at all
  } cases[] = {
      {"no turns", 0, "", "I'm sorry but you don't have any turns left."},
      {"not a warp", 100, std::to_string(NotAWarpOf(home_, 8)), "You can't get there from here."},
      {"beyond the galaxy but at most 2000", 100, "2000", "You can't get there from here."},
      {"2001", 100, "2001", nullptr},
      {"0", 100, "0", nullptr},
      {"not a number", 100, "x", nullptr},
  };
  for (const auto& c : cases) {
    // Each case starts again from the home sector with its own turns, so a wrong move in one case
    // cannot spoil the next.
    SetMe([&](PlayerRecord& p) {
      p.Sector = static_cast<std::int16_t>(home_);
      p.TurnsLeft = static_cast<std::int16_t>(c.turns);
    });
    game_->reenter = false;
    // With no turns the command ends before its question, so there is no answer to queue.
    if (c.turns > 0) Answers({c.answer});
    ASSERT_TRUE(Run(MoveCommand)) << c.name;
    const std::string screen = Screen();
    if (c.message != nullptr) {
      EXPECT_TRUE(Shows(screen, c.message)) << c.name << "\n" << screen;
    } else {
      EXPECT_FALSE(Shows(screen, "You can't get there")) << c.name;
    }
    EXPECT_EQ(Me().Sector, home_) << c.name;
    EXPECT_EQ(Me().TurnsLeft, c.turns) << c.name;
    EXPECT_FALSE(game_->reenter) << c.name;
  }
}

// The editor can store any warp: one beyond the galaxy leads nowhere.
TEST_F(MoveTest, AWarpOutsideTheGalaxyLeadsNowhere) {
  // The loaded warp table is changed directly, so 1500 counts as a listed warp and only the limit
  // of the galaxy can refuse it.
  game_->warps[static_cast<std::size_t>(home_)][0] = 1500;
  Answers({"1500"});
  ASSERT_TRUE(Run(MoveCommand));
  EXPECT_TRUE(Shows(Screen(), "You can't get there from here."));
  EXPECT_EQ(Me().Sector, home_);
  EXPECT_EQ(Me().TurnsLeft, 100);
}

TEST_F(MoveTest, TheUnionPatrolAllowsTwiceTheStartingFightersAndNoMore) {
  const auto [border, inside] = UnionBorder();
  // With 30 starting fighters the limit is 60: a ship with 60 enters, one with 61 is turned back.
  const int limit = 2 * game_->general.InitialFighters;
  struct {
    int fighters;
    bool refused;
  } cases[] = {{limit, false}, {limit + 1, true}};
  for (const auto& c : cases) {
    // The first case ends inside the Union, so the ship must be put back outside, or the second
    // move would not cross the border at all.
    SetMe([&](PlayerRecord& p) {
      p.Sector = static_cast<std::int16_t>(border);
      p.Fighters = static_cast<std::int16_t>(c.fighters);
      p.TurnsLeft = 50;
    });
    Answers({std::to_string(inside)});
    ASSERT_TRUE(Run(MoveCommand));
    const std::string screen = Screen();
    const bool refused = Shows(screen, "The Union Sector Patrol Force will not allow you to enter");
    EXPECT_EQ(refused, c.refused) << c.fighters;
    if (c.refused) {
      EXPECT_TRUE(Shows(screen, "the Union (sectors 1 thru 7) with more than" + NumberText(limit) + " fighters."));
      EXPECT_EQ(Me().Sector, border);
      EXPECT_EQ(Me().TurnsLeft, 50);
    } else {
      EXPECT_EQ(Me().Sector, inside);
      EXPECT_EQ(Me().TurnsLeft, 49);
    }
  }
}

TEST_F(MoveTest, TurnsLeftAreReportedAtTenAndBelowSix) {
  const int to = Destination();
  struct {
    // The count before the move is one more than the count reported: 11 becomes 10 and is shown, 7
    // becomes 6 and is not, 6 becomes 5 and is.
    int before;
    bool reported;
  } cases[] = {{12, false}, {11, true}, {10, false}, {7, false}, {6, true}, {1, true}};
  for (const auto& c : cases) {
    SetMe([&](PlayerRecord& p) {
      p.Sector = static_cast<std::int16_t>(home_);
      p.TurnsLeft = static_cast<std::int16_t>(c.before);
    });
    Answers({std::to_string(to)});
    ASSERT_TRUE(Run(MoveCommand));
    const std::string screen = Screen();
    const int after = Me().TurnsLeft;
    // A meteor hit would take turns beyond the one for the move and upset the count expected
    // below, so the test stops here if one occurs.
    ASSERT_FALSE(Shows(screen, "meteor")) << "seed 1 must not bring meteors here";
    EXPECT_EQ(after, c.before - 1);
    EXPECT_EQ(Shows(screen, "You have" + NumberText(after) + " turns left."), c.reported) << c.before;
  }
}

TEST_F(MoveTest, SectorMinesDestroySmallShipsAndDamageLargeOnes) {
  const int to = Destination();
  // A mine value of 3 names this player as its layer, so the pilot is not spared.
  MakePlayer(3, "Layer", 900);
  // 10 holds: the ship is lost and the mine is gone.
  SetMe([](PlayerRecord& p) { p.Holds = 10; });
  SetSector(to, [](SectorRecord& s) { s.Mine = 3; });
  Answers({std::to_string(to)});
  EXPECT_FALSE(Run(MoveCommand)) << "the caller is logged off";
  EXPECT_TRUE(
      InOrder(Screen(), {"Your ship has been destroyed by a sector mine!", "You will start over with a new ship."}));
  EXPECT_EQ(Me().KilledBy, kSectorMine);
  EXPECT_EQ(Me().Sector, 0);
  EXPECT_EQ(Data().GetSector(to).Mine, 0);
}

TEST_F(MoveTest, AMineCostsAnElevenHoldShipThreeHoldsAndAllCargo) {
  const int to = Destination();
  MakePlayer(3, "Layer", 900);
  SetMe([](PlayerRecord& p) {
    // 11 holds is the smallest ship that survives: INT(11 x 0.3) = 3 are lost and 8 remain. The 9
    // units of cargo go completely, not just those that no longer fit.
    p.Holds = 11;
    p.Ore = 2;
    p.Organics = 3;
    p.Equipment = 4;
  });
  SetSector(to, [](SectorRecord& s) { s.Mine = 3; });
  Answers({std::to_string(to)});
  ASSERT_TRUE(Run(MoveCommand));
  EXPECT_TRUE(InOrder(Screen(), {" ANTI-MATTER EXPLOSION!   A sector mine has damaged your ship",
                                 " causing you to lose ALL of your cargo, and 3 holds."}));
  const PlayerRecord me = Me();
  EXPECT_EQ(me.Holds, 8);
  EXPECT_EQ(me.Ore + me.Organics + me.Equipment, 0);
  EXPECT_EQ(me.Sector, to);
  EXPECT_EQ(Data().GetSector(to).Mine, 0);
}

TEST_F(MoveTest, MinesSpareTheirLayerAndTeamMatesOfATeamMine) {
  const int to = Destination();
  MakePlayer(3, "Mate", 900);
  Data().UpdatePlayer(3, [](PlayerRecord& p) { p.Team = 4; });
  struct {
    const char* name;
    int team;
    // A value above kTeamMineBase names a team, a small one the player who laid the mine. A mine
    // laid in a player's own name therefore goes off even under a team mate.
    int mine;
    bool goesOff;
  } cases[] = {
      {"own mine", 0, kPlayer, false},
      {"team mine of my team", 4, kTeamMineBase + 4, false},
      {"team mine of another team", 5, kTeamMineBase + 4, true},
      {"a team mate's own mine", 4, 3, true},
  };
  for (const auto& c : cases) {
    SetMe([&](PlayerRecord& p) {
      // The previous case leaves the ship in the mined sector and perhaps with fewer holds, so
      // place, team and holds are all set again.
      p.Sector = static_cast<std::int16_t>(home_);
      p.Team = static_cast<std::int16_t>(c.team);
      p.Holds = 20;
    });
    SetSector(to, [&](SectorRecord& s) { s.Mine = static_cast<std::int16_t>(c.mine); });
    Answers({std::to_string(to)});
    ASSERT_TRUE(Run(MoveCommand)) << c.name;
    EXPECT_EQ(Shows(Screen(), "ANTI-MATTER EXPLOSION!"), c.goesOff) << c.name;
    // A mine that spares the ship stays in the sector; one that goes off is cleared to 0.
    EXPECT_EQ(Data().GetSector(to).Mine, c.goesOff ? 0 : c.mine) << c.name;
    // 20 holds lose INT(20 x 0.3) = 6, which leaves 14.
    EXPECT_EQ(Me().Holds, c.goesOff ? 14 : 20) << c.name;
  }
}

}  // namespace
}  // namespace starlane::testing
