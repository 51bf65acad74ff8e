// A caller from the front door plays the ship his account is bound to: the
// binding names the record and its ShipStamp, so a ship renamed since is
// still his, and a slot freed and given to someone else, or a ship of
// another account that now carries his name, never is.
#include "game/log_on.h"

#include "gamedb/accounts.h"
#include "gamedb/name_index.h"

namespace starlane {
namespace {

Accounts::ShipBinding ShipOf(const Game& game, int record) {
  return Accounts::ShipBinding{record, game.data.GetPlayer(record).ShipStamp};
}

bool StillBound(const Game& game, const Accounts::ShipBinding& ship) {
  if (!game.data.Map().IsPlayer(ship.record)) return false;
  const PlayerRecord r = game.data.GetPlayer(ship.record);
  return r.InUse() && r.ShipStamp == ship.stamp;
}

[[noreturn]] void RefuseOthersShip(Game& game) {
  SendLine(game.session, "That name belongs to another player's ship.");
  ReturnToBBS(game.session);
}

}  // namespace

bool LogOnBoundShip(Game& game) {
  const Accounts accounts(game.files.directory);
  const auto ship = accounts.BindingOf(game.session.caller.frontAccount);
  if (!ship || !StillBound(game, *ship)) return false;
  TakeSessionLock(game, ship->record);
  const PlayerRecord player = game.data.GetPlayer(ship->record);
  if (!StillBound(game, *ship)) {
    game.sessionLock.reset();
    return false;
  }
  game.player = ship->record;
  game.playerName = WholePlayerName(game.files, game.data, game.player);
  game.session.status.playerName = game.playerName;
  ShowStatusLine(game.session);
  SendLine(game.session, "Welcome " + game.playerName + "!");
  SendLine(game.session, "Searching my records for your name.");
  WelcomeBackPlayer(game, player);
  return true;
}

void CheckAccountMayPlay(Game& game) {
  if (game.session.caller.frontAccount <= 0) {
    // A caller from a BBS (or at the machine) whose name a front-door
    // player's ship carries: that ship is the account's.
    if (!RecordFile::Exists(game.files, kAccountsFile)) return;
    if (Accounts(game.files.directory).AccountOf(ShipOf(game, game.player))) {
      SendLine(game.session, "That name belongs to a player of the game's front door.");
      ReturnToBBS(game.session);
    }
    return;
  }
  const Accounts accounts(game.files.directory);
  const Accounts::ShipBinding ship = ShipOf(game, game.player);
  // The account's own ship is gone: a ship that carries its name now is
  // someone else's. So is one bound to another account.
  if (accounts.BindingOf(game.session.caller.frontAccount)) RefuseOthersShip(game);
  const auto owner = accounts.AccountOf(ship);
  if (owner && *owner != game.session.caller.frontAccount) RefuseOthersShip(game);
  accounts.Bind(game.session.caller.frontAccount, ship);
}

void BindNewShip(Game& game) {
  if (game.session.caller.frontAccount <= 0) return;
  Accounts(game.files.directory).Bind(game.session.caller.frontAccount, ShipOf(game, game.player));
}

}  // namespace starlane
