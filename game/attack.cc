// A: fighting another ship in the sector, with the salvage from a destroyed
// one; and the attack notice by which a player on line learns of an attack.
#include <algorithm>

#include "game/attack_rules.h"
#include "game/commands.h"
#include "game/dialogue.h"
#include "game/fight_rules.h"
#include "game/port.h"
#include "gamedb/messages.h"
#include "gamedb/players.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

// Salvage never takes the winner above this many holds, whatever the dock
// sells up to.
constexpr int kSalvageHoldLimit = 50;

// Everything decided under the two players' locks.
struct ShipAttack {
  // kNone means the fight took place; only then do the fields after `fighters` hold a result.
  enum class Refusal { kNone, kTargetGone, kTooFew } refusal = Refusal::kNone;
  int fighters = 0;  // F: the attacker's fighters before the fight
  ShipFight fight;
  bool destroyed = false;
  std::int64_t salvage = 0;  // bank credits
  // 0 or less when the winner has no room left; `holds` then stays all zeros and only credits are
  // salvaged.
  int holdCount = 0;
  SalvagedHolds holds;
};

// A ship the player may attack: another player's, in the sector, not destroyed.
bool ShipHere(const PlayerRecord& r, int sector) { return r.InUse() && r.KilledBy == 0 && r.Sector == sector; }

// Offers the ships of the sector one by one; the chosen one, or 0.
int ChooseTarget(Game& game, int sector, bool* anyShip) {
  for (const Occupant& here : game.data.Occupants(sector)) {
    const int p = here.record;
    if (p == game.player) continue;
    // Read again after the answer about the one before.
    const PlayerRecord other = game.data.GetPlayer(p);
    if (!ShipHere(other, sector)) continue;
    *anyShip = true;
    const std::string answer =
        InputLine(game.session, game.Screen().Row21 + "Attack " + other.TrimmedName() + " ([Y]/N)? ").text;
    if (answer.empty() || IsYes(answer)) return p;
  }
  return 0;
}

// The destroyed ship's salvage, paid to the winner inside the same lock.
void Salvage(const PlayerRecord& loser, PlayerRecord& winner, ShipAttack& attack) {
  attack.salvage = SalvageCredits(loser.BankCredits, loser.Credits);
  winner.BankCredits = ClampInt32(static_cast<std::int64_t>(winner.BankCredits) + attack.salvage);
  attack.holdCount = SalvageHoldCount(loser.Holds, winner.Holds, kSalvageHoldLimit);
  if (attack.holdCount < 1) return;
  attack.holds = DrawSalvagedHolds(attack.holdCount, loser.Holds, loser.Ore, loser.Organics, loser.Equipment);
  winner.Holds = ClampInt16(winner.Holds + attack.holdCount);
  winner.Ore = ClampInt16(winner.Ore + attack.holds.ore);
  winner.Organics = ClampInt16(winner.Organics + attack.holds.organics);
  winner.Equipment = ClampInt16(winner.Equipment + attack.holds.equipment);
}

// The whole fight is one locked step on both ships: the target is checked
// again (still here, not destroyed), so two attackers never both destroy it.
ShipAttack Fight(Game& game, int target, int committed) {
  ShipAttack attack;
  game.data.UpdateTogether(
      [&](PlayerRecord& me, PlayerRecord& them) {
        if (me.KilledBy != 0 || !ShipHere(them, me.Sector)) {
          attack.refusal = ShipAttack::Refusal::kTargetGone;
          return;
        }
        attack.fighters = me.Fighters;
        if (me.Fighters < committed) {
          attack.refusal = ShipAttack::Refusal::kTooFew;
          return;
        }
        if (me.CloakDays < 0) me.Cloaked = 0;  // attacking uncloaks the ship
        them.AttackedBy = ClampInt16(game.player);
        attack.fight.committed = committed;
        attack.fight.defenders = std::max<int>(them.Fighters, 0);
        RunShipFight(attack.fight, me.Team != 0, them.Team != 0);
        me.Fighters = ClampInt16(me.Fighters - attack.fight.lost);
        them.Fighters = ClampInt16(attack.fight.defenders - attack.fight.killed);
        attack.destroyed = them.Fighters <= 0;
        if (!attack.destroyed) return;
        MarkShipDestroyed(them, game.player);
        Salvage(them, me, attack);
      },
      PlayerRef(game.player), PlayerRef(target));
  return attack;
}

void ReportSalvage(Game& game, const ShipAttack& attack) {
  DoorSession& s = game.session;
  const ScreenCodes& rows = game.Screen();
  if (attack.holdCount < 1) {
    SendLine(s, rows.Row21 + "You destroyed the ship!");
    // NumberText puts a space before the number itself, so the text ahead of it ends without one.
    SendLine(s, rows.Row22 + "You salvaged" + NumberText(attack.salvage) + " Bank credits!");
    PauseWithAnsi(game);
    return;
  }
  const struct {
    int count;
    const char* kind;
  } kinds[] = {{attack.holds.empty, " empty"},
               {attack.holds.ore, " with ore"},
               {attack.holds.organics, " with organics"},
               {attack.holds.equipment, " with equipment"}};
  const std::string credits = "You managed to salvage" + NumberText(attack.salvage) + " Bank credits!";
  if (game.AnsiOn()) {
    // Three rows of the prompt area: the kinds of hold share one.
    std::string holds;
    for (const auto& k : kinds) {
      if (k.count > 0) holds += "  " + NumberText(k.count) + k.kind;
    }
    SendLine(s, rows.Row21 + "You destroyed the ship and salvaged these cargo holds:");
    SendLine(s, rows.Row22 + holds);
    SendLine(s, rows.Row23 + credits);
    PauseWithAnsi(game);
    return;
  }
  SendLine(s, "You destroyed the ship and salvaged these cargo holds:");
  for (const auto& k : kinds) {
    if (k.count > 0) SendLine(s, "  " + NumberText(k.count) + k.kind);
  }
  SendLine(s, "");
  SendLine(s, credits);
}

void ReportFight(Game& game, int target, const ShipAttack& attack) {
  DoorSession& s = game.session;
  const ScreenCodes& rows = game.Screen();
  const ShipFight& f = attack.fight;
  if (f.killed > 0) RecordFighterLoss(game.files, target, game.player, f.killed);
  BlankUnlessAnsi(game);
  SendLine(s, rows.Row20 + "You lost" + NumberText(f.lost) + " fighter(s)," + NumberText(attack.fighters - f.lost) +
                  " remain.");
  if (!attack.destroyed) {
    SendLine(s, rows.Row21 + "You destroyed" + NumberText(f.killed) + " enemy fighters," +
                    NumberText(f.defenders - f.killed) + " remain.");
    return;
  }
  PlaySound(s, 3);
  FinishDeath(game.files, game.data, target, game.player);
  ReportSalvage(game, attack);
}

// The attack; false when it ended at the fighter count, without the pause
// that closes every other ending.
bool Attack(Game& game) {
  DoorSession& s = game.session;
  const ScreenCodes& rows = game.Screen();
  SendLine(s, rows.Row20 + "[Attack]");
  const PlayerRecord me = game.data.GetPlayer(game.player);
  if (me.Fighters <= 0) {
    SendLine(s, rows.Row21 + "You don't have any fighters.");
    return true;
  }
  bool anyShip = false;
  const int target = ChooseTarget(game, me.Sector, &anyShip);
  if (!anyShip) {
    game.data.UpdatePlayer(game.player,
                           [](PlayerRecord& r) { r.TurnsLeft = ClampInt16(std::max(r.TurnsLeft - 1, 0)); });
  }
  if (target == 0) {
    SendLine(s, rows.Row21 + "There are no other ships here to attack.");
    return true;
  }
  if (game.AnsiOn()) SendText(s, rows.ClearLower);
  const long long committed = WholeAnswer(Ask(game, rows.Row20 + "How many fighters do you wish to use [0]? ", 5));
  if (committed < 1 || committed > kMaxFighters) return false;
  const ShipAttack attack = Fight(game, target, static_cast<int>(committed));
  switch (attack.refusal) {
    case ShipAttack::Refusal::kTargetGone:
      SendLine(s, rows.Row21 + "There are no other ships here to attack.");
      return true;
    case ShipAttack::Refusal::kTooFew:
      SendLine(s, rows.Row22 + "You only have" + NumberText(attack.fighters) + " fighters!");
      return true;
    case ShipAttack::Refusal::kNone: break;
  }
  PlaySound(s, 2);
  ReportFight(game, target, attack);
  return true;
}

}  // namespace

void AttackShipCommand(Game& game) {
  if (Attack(game)) PauseWithAnsi(game);
}

void EndIfShipLost(Game& game) {
  const int killer = game.data.GetPlayer(game.player).KilledBy;
  if (killer == 0) return;
  DoorSession& s = game.session;
  // A maintenance run on another node may have sent the Cabal or the pirates.
  const char* by = killer == kCabal ? "the Cabal!" : killer == kPirates ? "pirates!" : "a currently active player!";
  SendLine(s, game.Screen().Row22 + "You have been attacked and killed by " + by);
  if (game.AnsiOn()) Pause(s, 2);
  ReturnToBBS(s);
}

void AttackNotice(Game& game) {
  DoorSession& s = game.session;
  EndIfShipLost(game);
  const int by = game.data.GetPlayer(game.player).AttackedBy;
  if (by == 0) return;
  const ScreenCodes& rows = game.Screen();
  s.terminal.blink = true;
  SendLine(s, rows.Row22 + "** RED ALERT **", 1);
  if (by == kCabal) {
    SendLine(s, rows.Row23 + "You have been attacked by the Cabal!", 1);
  } else if (game.data.Map().IsPlayer(by)) {
    SendLine(s, rows.Row23 + KillerName(game.data, by) + " has attacked your ship!", 1);
  }
  // Shown once: cleared unless a new attack came meanwhile.
  game.data.UpdatePlayer(game.player, [by](PlayerRecord& r) {
    if (r.AttackedBy == by) r.AttackedBy = 0;
  });
  if (game.data.Map().IsPlayer(by)) PauseWithAnsi(game);
}

}  // namespace starlane
