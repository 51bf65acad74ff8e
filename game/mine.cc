// S: lays a sector mine from the ship's stock, as the player's own or, for a
// player in a team, as the team's. The mine count is checked again inside
// the locked update that takes the mine.
#include "game/commands.h"
#include "game/dialogue.h"
#include "game/move_rules.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

void Refuse(Game& game, const char* message) {
  SendLine(game.session, game.Screen().Row21 + message);
  PauseWithAnsi(game);
}

}  // namespace

void MineCommand(Game& game) {
  DoorSession& s = game.session;
  const ScreenCodes& screen = game.Screen();
  SendLine(s, screen.Row20 + "[Sector Mine]");
  BlankUnlessAnsi(game);
  const PlayerRecord me = game.data.GetPlayer(game.player);
  if (me.Mines <= 0) return Refuse(game, "You have no mines available!");
  if (me.Sector <= kUnionSectors) return Refuse(game, "Union Sectors 1 - 7 cannot be mined!");
  if (!game.data.Map().IsSector(me.Sector)) return;
  if (!IsYes(InputLine(s, screen.Row21 + "Drop a mine in this sector (Y/[N])? ").text)) return;
  bool forTeam = false;
  if (me.Team > 0) {
    SendLine(s, screen.Row21 + "Do you wish to allow your Team mates to pass through ");
    const std::string answer = InputLine(s, screen.Row22 + "this sector unharmed ([Y]/N)? ").text;
    forTeam = answer.empty() || IsYes(answer);
  }
  bool taken = false;
  bool lost = false;
  int mine = game.player;
  const PlayerRecord after = game.data.UpdatePlayer(game.player, [&](PlayerRecord& r) {
    // A ship destroyed on another node meanwhile lays nothing: the play
    // loop reports its end.
    lost = ShipLost(game, r);
    taken = !lost && r.Mines > 0;
    if (!taken) return;
    r.Mines = ClampInt16(r.Mines - 1);
    if (forTeam && r.Team > 0) mine = kTeamMineBase + r.Team;
  });
  if (lost) return;
  if (!taken) return Refuse(game, "You have no mines available!");
  // Any mine already there is replaced.
  game.data.UpdateSector(after.Sector, [&](SectorRecord& r) { r.Mine = ClampInt16(mine); });
  SendLine(s, screen.Row21 + "This sector now contains a mine. ");
  PauseWithAnsi(game);
}

}  // namespace starlane
