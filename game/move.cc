// M: one move along a warp, with meteors, worm holes, the Union patrol and
// sector mines on the way.
#include <string>

#include "game/commands.h"
#include "game/dialogue.h"
#include "game/move_rules.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

// Meteors take a tenth of the turns; the loss stands even when the move fails.
void MeteorStrike(Game& game, int turns) {
  const int lost = MeteorLoss(turns);
  if (lost == 0) return;
  game.data.UpdatePlayer(game.player, [&](PlayerRecord& r) { r.TurnsLeft = ClampInt16(r.TurnsLeft - lost); });
  SendLine(game.session, game.Screen().Row20 + NumberText(lost) + " TURNS lost due to meteor damage!");
  PauseWithAnsi(game);
}

// A warp the editor pointed outside the galaxy leads nowhere.
bool IsWarp(const Game& game, int from, long long to) {
  for (int w : game.warps[static_cast<std::size_t>(from)]) {
    if (w == to && game.data.Map().IsSector(w)) return true;
  }
  return false;
}

// The destination typed, 0 when the answer ends the command.
int AskDestination(Game& game, int from) {
  DoorSession& s = game.session;
  SendLine(s, game.Screen().Row21 + "Warps lead to: " + WarpListText(game, from, ","));
  const long long to = WholeAnswer(Ask(game, game.Screen().Row22 + "To which sector? ", 4));
  if (to < 1 || to > 2000) return 0;
  if (!IsWarp(game, from, to)) {
    SendLine(s, "");
    SendLine(s, game.Screen().Row22 + "You can't get there from here.");
    PauseWithAnsi(game);
    return 0;
  }
  return static_cast<int>(to);
}

int WormHole(Game& game, int to) {
  const int thrown = WormHoleDestination(game.SectorCount());
  if (thrown == 0) return to;
  SendLine(game.session, game.Screen().Row22 + "WORM HOLE! you're ship is thrown off course!");
  PlaySound(game.session, 5);
  DiscardTypeAhead(game);
  PauseWithAnsi(game);
  return thrown;
}

bool UnionPatrolStops(Game& game, int from, int to) {
  const int initial = game.general.InitialFighters;
  if (!UnionRefuses(from, to, game.data.GetPlayer(game.player).Fighters, initial)) return false;
  SendLine(game.session, game.Screen().Row21 + "The Union Sector Patrol Force will not allow you to enter");
  SendLine(game.session, game.Screen().Row22 + "the Union (sectors 1 thru 7) with more than" +
                             NumberText(2LL * initial) + " fighters.");
  PauseWithAnsi(game);
  DiscardTypeAhead(game);
  return true;
}

void TurnsNotice(Game& game, int turns) {
  if (turns != 10 && turns >= 6) return;
  BlankUnlessAnsi(game);
  SendLine(game.session, game.Screen().Row22 + "You have" + NumberText(turns) + " turns left.");
  PauseWithAnsi(game);
}

// A mine in `sector` that does not spare the player goes off (one locked
// change decides, so a mine never goes off twice). Ends the run when it
// destroys the ship. A sector without such a mine is only read, not locked.
void SectorMine(Game& game, int sector, int team) {
  if (MineSpares(game.data.GetSector(sector).Mine, game.player, team)) return;
  bool fired = false;
  game.data.UpdateSector(sector, [&](SectorRecord& r) {
    if (MineSpares(r.Mine, game.player, team)) return;
    r.Mine = 0;
    fired = true;
  });
  if (!fired) return;
  MineDamage damage;
  game.data.UpdatePlayer(game.player, [&](PlayerRecord& r) {
    damage = MineDamageTo(r.Holds);
    if (damage.destroyed) return;
    r.Holds = ClampInt16(r.Holds - damage.holdsLost);
    r.Ore = r.Organics = r.Equipment = 0;
  });
  if (damage.destroyed) {
    game.killedByMine = true;
    ShipDestroyed(game);
  }
  PlaySound(game.session, 5);
  BlankUnlessAnsi(game);
  game.session.terminal.colour = 1;
  SendLine(game.session, game.Screen().Row21 + " ANTI-MATTER EXPLOSION!   A sector mine has damaged your ship");
  SendLine(game.session, game.Screen().Row22 + " causing you to lose ALL of your cargo, and" +
                             NumberText(damage.holdsLost) + " holds.");
  PauseWithAnsi(game);
}

// The move itself: the sector the ship arrived in, or 0 when it did not move.
int Move(Game& game) {
  DoorSession& s = game.session;
  SendLine(s, game.Screen().Row20 + "[Move]");
  const PlayerRecord me = game.data.GetPlayer(game.player);
  const int from = me.Sector;
  if (me.TurnsLeft < 1) {
    SendLine(s, game.Screen().Row21 + "I'm sorry but you don't have any turns left.");
    PauseWithAnsi(game);
    return 0;
  }
  if (!game.data.Map().IsSector(from)) return 0;
  MeteorStrike(game, me.TurnsLeft);
  int to = AskDestination(game, from);
  if (to == 0) return 0;
  to = WormHole(game, to);
  if (to < kUnionSectors + 1 && UnionPatrolStops(game, from, to)) return 0;

  // The ship moves from where it is after the answer: one destroyed or
  // moved meanwhile (on another node) is not moved again.
  bool left = false;
  const PlayerRecord moved = game.data.UpdatePlayer(game.player, [&](PlayerRecord& r) {
    if (r.Sector != from || r.KilledBy != 0 || r.TurnsLeft < 1) return;
    r.Sector = ClampInt16(to);
    r.LastSector = ClampInt16(from);
    r.TurnsLeft = ClampInt16(r.TurnsLeft - 1);
    left = true;
  });
  if (!left) {
    game.reenter = true;
    return 0;
  }
  TurnsNotice(game, moved.TurnsLeft);
  SectorMine(game, to, moved.Team);
  game.reenter = true;
  return to;
}

}  // namespace

void MoveCommand(Game& game) {
  AutopilotMoveStarts(game);
  AutopilotMoveEnded(game, Move(game));
}

}  // namespace starlane
