// A: the fight against the sector's fighters, with the defenders' offer to
// surrender, the results, the points and the Cabal bounty.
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
  Ask(game, game.Screen().Row21 + "How many fighters do you wish to use? ", 5);
  const long long used = WholeAnswer(game);
  if (used < 1 || used > kMaxFighters) return 0;
  if (used > shipFighters) {
    BlankUnlessAnsi(game);
    SendLine(s, game.Screen().Row22 + "You don't have that many fighters.");
    return 0;
  }
  return static_cast<int>(used);
}

// The defenders' call. True when the player accepts their surrender.
bool SurrenderCall(Game& game, int sector, int owner, const Fight& fight) {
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
    return false;
  }
  if (owner <= 1) return false;
  const std::string answer = InputLine(
      s, rows.Row22 + "We offer our unconditional SURRENDER!" + " Will you accept our surrender ([Y]/N)? ");
  if (!answer.empty() && !IsYes(answer)) return false;
  const int left = fight.defenders - fight.killed;
  BlankUnlessAnsi(game);
  SendLine(s, rows.Row23 + "We join your forces!");
  PlaySound(s, 1);
  AppendNews(game.files, game.data,
             NumberText(left) + " fighters in sector" + NumberText(sector) + " surrendered to " + game.playerName);
  SendLine(s, NumberText(left) + " fighters surrendered!");
  return true;
}

struct FightResult {
  int fighters = 0;    // the ship's fighters afterwards
  int defenders = 0;   // the sector's fighters afterwards
  int lost = 0;
  int killed = 0;
};

FightResult RunFight(Game& game, int sector, int owner, Fight fight) {
  const double chance = ExchangeWinChance(sector == game.general.CabalHQ);
  while (!RunExchanges(fight, chance)) {
    fight.surrenderOffered = true;
    if (SurrenderCall(game, sector, owner, fight)) {
      return {FightersAfterSurrender(fight), 0, fight.lost, fight.killed};
    }
  }
  return {fight.shipFighters - fight.lost, fight.defenders - fight.killed, fight.lost, fight.killed};
}

// Writes the fight's results: the ship's fighters, the sector's defence.
void WriteResults(Game& game, int sector, int shipBefore, const FightResult& result) {
  game.data.UpdatePlayer(game.player, [&](PlayerRecord& r) {
    r.Fighters = ClampInt16(r.Fighters + (result.fighters - shipBefore));
  });
  game.data.UpdateSector(sector, [&](SectorRecord& r) {
    if (result.defenders < 1) {
      r.Fighters = 0;
      r.FighterOwner = 0;
      return;
    }
    r.Fighters = ClampInt16(result.defenders);
  });
}

void ReportResults(Game& game, const FightResult& result) {
  DoorSession& s = game.session;
  SendLine(s, game.Screen().Row21 + "You lost" + NumberText(result.lost) + " fighter(s)");
  SendLine(s, game.Screen().Row22 + "You destroyed" + NumberText(result.killed) + " enemy fighters.");
  BlankUnlessAnsi(game);
  if (s.directExit != 0) return;
  const long long points = 100LL * result.killed;
  s.monitorPoints += static_cast<double>(points);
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

bool FightSectorFighters(Game& game) {
  const PlayerRecord me = game.data.GetPlayer(game.player);
  const int sector = me.Sector;
  const int committed = AskCommitted(game, me.Fighters);
  if (committed == 0) return false;
  if (me.CloakDays < 0) game.data.UpdatePlayer(game.player, [](PlayerRecord& r) { r.Cloaked = 0; });
  PlaySound(game.session, 2);

  const SectorRecord here = game.data.GetSector(sector);
  Fight fight;
  fight.shipFighters = me.Fighters;
  fight.committed = committed;
  fight.defenders = here.Fighters;
  const FightResult result = RunFight(game, sector, here.FighterOwner, fight);
  WriteResults(game, sector, me.Fighters, result);
  ReportResults(game, result);
  NewsOfKills(game, here.FighterOwner, result);
  if (result.defenders > 0) return false;
  if (game.AnsiOn()) SendText(game.session, game.Screen().ClearLower);
  SendLine(game.session, game.Screen().Row21 + "You destroyed all the fighters and have" + NumberText(result.fighters) +
                             " left.");
  return true;
}

}  // namespace starlane
