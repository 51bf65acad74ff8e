// A: the fight against the sector's fighters, with the defenders' offer to
// surrender, the results, the points and the Cabal bounty.
//
// The fight is fought in rounds, each decided and written under the locks of
// the ship and the sector on their records as they are then; the surrender
// question comes between two rounds. So fighters that the sector's owner
// takes back or adds meanwhile on another node are fought (or surrender) as
// they are, and none is copied or lost.
#include <algorithm>
#include <cstdlib>

#include "game/combat.h"
#include "game/commands.h"
#include "game/dialogue.h"
#include "game/fight_rules.h"
#include "gamedb/news.h"
#include "gamedb/players.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

// The fighters committed, or 0 when the attack does not start.
int AskCommitted(Game& game, int shipFighters) {
  DoorSession& s = game.session;
  SendLine(s, game.Screen().Row20 + "[Attack]");
  if (shipFighters < 1) {
    SendLine(s, game.Screen().Row21 + "You don't have any fighters!");
    return 0;
  }
  const long long used = WholeAnswer(Ask(game, game.Screen().Row21 + "How many fighters do you wish to use? ", 5));
  if (used < 1 || used > kMaxFighters) return 0;
  if (used > shipFighters) {
    BlankUnlessAnsi(game);
    SendLine(s, game.Screen().Row22 + "You don't have that many fighters.");
    return 0;
  }
  return static_cast<int>(used);
}

// The fight so far, added up over its rounds.
struct FightResult {
  int lost = 0;            // the ship's fighters destroyed
  int killed = 0;          // defenders destroyed
  int surrendered = 0;     // defenders that joined the ship
  int fighters = 0;        // the ship's fighters afterwards
  int defenders = 0;       // the sector's fighters afterwards
  bool fought = false;     // a round was fought
  bool offer = false;      // the defenders call to surrender
  bool changed = false;    // the sector no longer holds the defence attacked
  bool withdrawn = false;  // an accepted surrender no longer held
};

enum class SurrenderAnswer { kNotAsked, kAccepted, kDeclined };

// One round of the fight, decided and written in one locked step on the
// ship and the sector as they are now: the ship's committed fighters (less
// those already lost, never more than it has) against the sector's defence,
// until the fight is over or, in the first round, the defenders call. After
// the call an accepted surrender is carried out while it still holds (the
// defenders still outnumbered more than ten to one, room aboard for them);
// otherwise the fight goes on to its end.
void FightRound(Game& game, int sector, int owner, int committed, SurrenderAnswer answer, FightResult& result) {
  const double chance = ExchangeWinChance(sector == game.general.CabalHQ);
  result.offer = false;
  game.data.UpdateTogether(
      [&](PlayerRecord& ship, SectorRecord& here) {
        result.fighters = ship.Fighters;
        result.defenders = here.Fighters;
        if (ship.Sector != sector || ship.KilledBy != 0 || here.Fighters <= 0 || here.FighterOwner != owner) {
          result.changed = true;
          return;
        }
        if (ship.CloakDays < 0) ship.Cloaked = 0;  // attacking uncloaks the ship
        Fight fight;
        fight.shipFighters = ship.Fighters;
        fight.committed = std::min(committed - result.lost, static_cast<int>(ship.Fighters));
        fight.defenders = here.Fighters;
        if (answer == SurrenderAnswer::kAccepted && SurrenderDue(fight)) {
          result.surrendered = here.Fighters;
          ship.Fighters = ClampInt16(FightersAfterSurrender(fight));
          here.Fighters = 0;
          here.FighterOwner = 0;
        } else {
          result.withdrawn = answer == SurrenderAnswer::kAccepted;
          fight.surrenderOffered = answer != SurrenderAnswer::kNotAsked;
          result.offer = !RunExchanges(fight, chance);
          ship.Fighters = ClampInt16(ship.Fighters - fight.lost);
          here.Fighters = ClampInt16(here.Fighters - fight.killed);
          if (here.Fighters < 1) {
            here.Fighters = 0;
            here.FighterOwner = 0;
          }
          result.lost += fight.lost;
          result.killed += fight.killed;
        }
        result.fought = true;
        result.fighters = ship.Fighters;
        result.defenders = here.Fighters;
      },
      PlayerRef(game.player), SectorRef(sector));
}

// The defenders' call. A player's fighters offer to surrender; the Cabal and
// the pirates never do.
SurrenderAnswer SurrenderCall(Game& game, int sector, int owner) {
  DoorSession& s = game.session;
  const ScreenCodes& rows = game.Screen();
  BlankUnlessAnsi(game);
  SendLine(s, rows.Row20 + "URGENT Tranmission coming in!");
  PlaySound(s, 4);
  BlankUnlessAnsi(game);
  SendLine(s, rows.Row21 + "This is the commander of the fighter group in sector" + NumberText(sector));
  if (owner == kCabal || owner == kPirates) {
    SendLine(s, rows.Row21 + (owner == kCabal ? "Whee fyte to thee deeth hoo-man slyme!"
                                              : "We'll never surrender to scurvy dogs!"));
    PlaySound(s, 5);
    return SurrenderAnswer::kDeclined;
  }
  if (owner <= 1) return SurrenderAnswer::kDeclined;
  const std::string answer =
      InputLine(s, rows.Row22 + "We offer our unconditional SURRENDER!" + " Will you accept our surrender ([Y]/N)? ")
          .text;
  return answer.empty() || IsYes(answer) ? SurrenderAnswer::kAccepted : SurrenderAnswer::kDeclined;
}

void ReportSurrender(Game& game, int sector, const FightResult& result) {
  DoorSession& s = game.session;
  BlankUnlessAnsi(game);
  SendLine(s, game.Screen().Row23 + "We join your forces!");
  PlaySound(s, 1);
  AppendNews(game.files, game.data,
             NumberText(result.surrendered) + " fighters in sector" + NumberText(sector) + " surrendered to " +
                 game.playerName);
  SendLine(s, NumberText(result.surrendered) + " fighters surrendered!");
}

void ReportResults(Game& game, const FightResult& result) {
  DoorSession& s = game.session;
  SendLine(s, game.Screen().Row21 + "You lost" + NumberText(result.lost) + " fighter(s)");
  SendLine(s, game.Screen().Row22 + "You destroyed" + NumberText(result.killed) + " enemy fighters.");
  BlankUnlessAnsi(game);
  if (s.caller.directExit) return;
  const long long points = 100LL * result.killed;
  s.caller.monitorPoints += static_cast<double>(points);
  SendLine(s, game.Screen().Row23 + "You just recieved" + NumberText(points) + " points for that.");
}

// The bounty on Cabal fighters, twice over when none are left in the sector.
// A bounty of 0 (before the first maintenance run) pays nothing.
void CabalBounty(Game& game, const FightResult& result) {
  long long bounty = std::llabs(static_cast<long long>(result.killed) * game.data.GetGeneral().CabalBounty);
  if (result.defenders < 1) bounty *= 2;
  if (bounty == 0) return;
  const std::string deed = " credits bounty for destroying" + NumberText(result.killed) + " Cabal!";
  SendLine(game.session, game.Screen().Row22 + "Collect" + NumberText(bounty) + deed);
  BlankUnlessAnsi(game);
  AppendNews(game.files, game.data, game.playerName + " collected" + NumberText(bounty) + deed);
  game.data.UpdatePlayer(game.player, [&](PlayerRecord& r) { r.Credits = ClampInt32(r.Credits + bounty); });
}

void NewsOfKills(Game& game, int owner, const FightResult& result) {
  if (result.killed <= 0) return;
  if (owner == kCabal) return CabalBounty(game, result);
  if (owner <= 0) return;
  AppendNews(game.files, game.data,
             game.playerName + " destroyed" + NumberText(result.killed) + " fighters belonging to " +
                 KillerName(game.data, owner));
}

}  // namespace

bool FightSectorFighters(Game& game, int owner) {
  const PlayerRecord me = game.data.GetPlayer(game.player);
  const int sector = me.Sector;
  const int committed = AskCommitted(game, me.Fighters);
  if (committed == 0) return false;
  PlaySound(game.session, 2);

  FightResult result;
  FightRound(game, sector, owner, committed, SurrenderAnswer::kNotAsked, result);
  if (result.offer) FightRound(game, sector, owner, committed, SurrenderCall(game, sector, owner), result);
  if (result.changed) SendLine(game.session, game.Screen().Row21 + "The defence of this sector has changed!");
  if (!result.fought) return false;
  if (result.surrendered > 0) ReportSurrender(game, sector, result);
  if (result.withdrawn)
    SendLine(game.session, game.Screen().Row23 + "The surrender is off: the fighter group has changed!");
  ReportResults(game, result);
  NewsOfKills(game, owner, result);
  // A defence withdrawn (or replaced) meanwhile was not destroyed: the
  // sector-entry check looks at the sector again.
  if (result.defenders > 0 || result.changed) return false;
  if (game.AnsiOn()) SendText(game.session, game.Screen().ClearLower);
  SendLine(game.session,
           game.Screen().Row21 + "You destroyed all the fighters and have" + NumberText(result.fighters) + " left.");
  return true;
}

}  // namespace starlane
