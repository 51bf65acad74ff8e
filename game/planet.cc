// L: landing on the sector's planet (its goods, the factory's fighters, its
// productivity, the attempt to destroy it), or buying one where there is none.
#include "game/planet.h"

#include <algorithm>
#include <array>

#include "game/commands.h"
#include "game/dialogue.h"
#include "game/fight_rules.h"
#include "game/port.h"
#include "gamedb/news.h"
#include "gamedb/planets.h"
#include "gamedb/port_update.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

constexpr int kPlanetPrice = 10000;
constexpr int kNameLength = 33;  // the planet name's field

// What a command of the landing leads to.
enum class Next { kStay, kLandAgain, kEnd };

// This table and the three below are indexed by commodity number, so their order must match
// Amount, Production and Cargo.
constexpr std::array<const char*, kCommodities> kItemNames = {"Ore.......", "Organics..", "Equipment."};
constexpr std::array<const char*, kCommodities> kTakeTitles = {"[Take ore]", "[Take organics]", "[Take equipment]"};
constexpr std::array<const char*, kCommodities> kProductNames = {"Ore: ", "Organics: ", "Equipment: "};
// Credits for one more unit of production. IncreaseProductivity prints the same three prices as
// fixed text, so a change here needs one there too.
constexpr std::array<int, kCommodities> kProductivityPrices = {200, 400, 700};

// The planet's amount and the ship's cargo of commodity t (0 ore, 1 organics, 2 equipment).
std::int16_t& Amount(PlanetRecord& p, int t) { return t == 0 ? p.Ore : t == 1 ? p.Organics : p.Equipment; }
// Like its neighbours it returns a reference, so a caller can change the field in place inside a
// locked update. A t other than 0 or 1 means equipment.
std::int16_t& Production(PlanetRecord& p, int t) {
  return t == 0 ? p.ProdOre : t == 1 ? p.ProdOrganics : p.ProdEquipment;
}
std::int16_t& Cargo(PlayerRecord& r, int t) { return t == 0 ? r.Ore : t == 1 ? r.Organics : r.Equipment; }

int MaxProduction(const GeneralRecord& g, int t) {
  return t == 0 ? g.MaxPlanetOre : t == 1 ? g.MaxPlanetOrganics : g.MaxPlanetEquipment;
}

// "Planet "<name>"", as the news and the bombing name it.
std::string QuotedPlanet(const std::string& name) { return "Planet \"" + name + "\""; }

// --- the landing ---

// Shows the planet after its update; false when it is gone meanwhile.
bool ShowLanding(Game& game, const Landing& landing) {
  DoorSession& s = game.session;
  s.terminal.colour = 3;
  if (game.AnsiOn()) SendText(s, kClearScreen);  // the layer draws the status line again
  SendLine(s, "[Land on Planet]");
  SendLine(s, "");
  SendLine(s, "Landing Sequence Initiated...");
  // Another node may have destroyed the planet since the landing began or since it was last shown,
  // so the sector is read again before the planet is updated.
  if (game.data.GetSector(landing.sector).Planet != landing.planet) {
    PlanetGone(game);
    return false;
  }
  // The update hands back the record as it now stands, so the table below needs no second read.
  PlanetRecord planet = UpdatePlanet(game.data, landing.planet, game.today, MinuteNow());
  BlankUnlessAnsi(game);
  PlayerRecord me = game.data.GetPlayer(game.player);
  SendLine(s, "Planet: " + planet.TrimmedName());
  SendLine(s, " Item      Prod.  Amount  in holds");
  SendLine(s, " ====      =====  ======  ========");
  for (int t = 0; t < kCommodities; ++t) {
    SendLine(s, std::string(kItemNames[static_cast<std::size_t>(t)]) + RightAlignedNumber(Production(planet, t), 5) +
                    RightAlignedNumber(Amount(planet, t), 8) + RightAlignedNumber(Cargo(me, t), 8));
  }
  if (planet.FactoryActive == 1) {
    SendLine(s, "Fighter Factory has" + NumberText(planet.FactoryFighters) + " fighters ready");
  } else {
    SendLine(s, "Fighter Factory closed");
  }
  SendLine(s, "You have" + NumberText(EmptyHolds(me)) + " free cargo holds.");
  return true;
}

// Asks for an amount and moves it from the planet to the ship. The amount shown is only an offer:
// both limits are tested inside ChangeLanded on the current records, since another node may have
// taken goods while the question stood. A refused amount changes nothing and leads back to the
// planet menu.
Next TakeOne(Game& game, const Landing& landing, int t) {
  DoorSession& s = game.session;
  SendLine(s, kTakeTitles[static_cast<std::size_t>(t)]);
  PlanetRecord planet = game.data.GetPlanet(landing.planet);
  const int shown = Amount(planet, t);
  const Answer answer = Ask(game, "How much [" + TrimLeft(NumberText(shown)) + "]? ", 5);
  // Enter alone asks for the whole amount shown. With 40 on the planet and 25 free holds that is
  // refused, not cut down to 25.
  const long long wanted = answer.text.empty() ? shown : WholeAnswer(answer);
  // Set inside the locked change but shown after it, so that no text is sent while the records are
  // held.
  const char* refusal = nullptr;
  const bool landed = ChangeLanded(game, landing, [&](PlayerRecord& me, PlanetRecord& p) {
    // With 30 on the planet and 12 free holds, 31 fails here, 20 fails the next test and 12 goes
    // through. A negative number is refused too, as it would move cargo to the planet.
    if (wanted < 0 || wanted > Amount(p, t)) {
      refusal = "They don't have that many.";
    } else if (wanted > EmptyHolds(me)) {
      refusal = "You don't have enough free cargo holds.";
    } else {
      Cargo(me, t) = ClampInt16(Cargo(me, t) + wanted);
      Amount(p, t) = ClampInt16(Amount(p, t) - wanted);
    }
  });
  if (!landed) return Next::kEnd;
  if (refusal != nullptr) SendLine(s, refusal);
  return Next::kStay;
}

// Equipment first, then organics, then ore, as much of each as the holds take.
Next TakeAll(Game& game, const Landing& landing) {
  DoorSession& s = game.session;
  SendLine(s, "[Take all]");
  std::array<int, kCommodities> taken{};
  bool noRoom = false;
  const bool landed = ChangeLanded(game, landing, [&](PlayerRecord& me, PlanetRecord& p) {
    // -1 marks a commodity the loop below never reaches, as against 0 for one it reached and found
    // empty. The messages after the change rely on the difference.
    taken.fill(-1);
    noRoom = EmptyHolds(me) < 1;
    if (noRoom) return;
    // The free holds are counted anew for each commodity because the cargo has just grown. With 10
    // free holds, 4 equipment and 8 organics on the planet, the ship takes 4, then 6, and ore is
    // not reached.
    for (int t = kCommodities - 1; t >= 0 && EmptyHolds(me) > 0; --t) {
      // An amount stored below zero counts as none; otherwise the ship would lose cargo to the
      // planet.
      const int n = std::max(0, std::min<int>(Amount(p, t), EmptyHolds(me)));
      Cargo(me, t) = ClampInt16(Cargo(me, t) + n);
      Amount(p, t) = ClampInt16(Amount(p, t) - n);
      taken[static_cast<std::size_t>(t)] = n;
    }
  });
  if (!landed) return Next::kEnd;
  if (noRoom) {
    SendLine(s, "You don't have any free holds.");
    return Next::kStay;
  }
  const char* kinds[] = {" holds of ore.", " holds of organics.", " holds of equipment."};
  for (int t = kCommodities - 1; t >= 0; --t) {
    // The first commodity still at -1 shows that the holds filled up before it, and those after it
    // were not reached either. When the last free hold goes to ore, this line does not appear.
    if (taken[static_cast<std::size_t>(t)] < 0) {
      SendLine(s, "Your cargo holds are full.");
      break;
    }
    SendLine(s, "You took" + NumberText(taken[static_cast<std::size_t>(t)]) + kinds[t]);
  }
  return Next::kStay;
}

// Takes the factory's whole stock or nothing: if the total would pass kMaxFighters the player is
// refused, not given a part.
Next TakeFighters(Game& game, const Landing& landing) {
  DoorSession& s = game.session;
  SendLine(s, "[Take fighters]");
  SendLine(s, "");
  const char* refusal = nullptr;
  int joined = 0;
  const bool landed = ChangeLanded(game, landing, [&](PlayerRecord& me, PlanetRecord& p) {
    // Any value other than 1 counts as a closed factory, even if the record still holds fighters.
    if (p.FactoryActive != 1) {
      refusal = "Sorry, there are no fighters being manufactured on this planet";
    } else if (me.Fighters + p.FactoryFighters > kMaxFighters) {
      refusal = "Sorry, you must drop off a few fighters before picking some up";
    } else {
      // A stock below zero joins as 0, so it cannot reduce the fleet; the factory is set to 0 in
      // either case.
      joined = std::max<int>(p.FactoryFighters, 0);
      me.Fighters = ClampInt16(me.Fighters + joined);
      p.FactoryFighters = 0;
    }
  });
  if (!landed) return Next::kEnd;
  if (refusal != nullptr) {
    SendLine(s, refusal);
    return Next::kStay;
  }
  SendLine(s, NumberText(joined) + " Freshly manufactured fighters have now joined your fleet");
  PlaySound(s, 4);
  return Next::kStay;
}

// Sells production units of one commodity. A purchase returns kLandAgain, so that the planet is
// shown afresh with its new figures. A refusal repeats the question, and an empty answer or a
// number below 1 goes back to the planet menu.
Next IncreaseProductivity(Game& game, const Landing& landing) {
  DoorSession& s = game.session;
  SendLine(s, "[Increase productivity]");
  SendLine(s, "");
  SendLine(s, "You have" + NumberText(game.data.GetPlayer(game.player).Credits) + " credits.");
  SendLine(s, "1 - Ore costs 200");
  SendLine(s, "2 - Organics costs 400");
  SendLine(s, "3 - Equipment costs 700.");
  const std::string which = Ask(game, "Which one do you want to increase (1,2,3)? ", 1).text;
  if (which.empty() || which[0] < '1' || which[0] > '3') return Next::kStay;
  const int t = which[0] - '1';
  const int maximum = MaxProduction(game.data.GetGeneral(), t);
  PlanetRecord planet = game.data.GetPlanet(landing.planet);
  // This only spares the player a useless question; the test that decides is the one inside
  // ChangeLanded.
  if (Production(planet, t) >= maximum) {
    SendLine(s, "It's at its maximum value.");
    return Next::kStay;
  }
  const int price = kProductivityPrices[static_cast<std::size_t>(t)];
  for (;;) {
    const Answer answer =
        Ask(game, std::string(kProductNames[static_cast<std::size_t>(t)]) + "Increase by how many units? ", 5);
    const long long units = WholeAnswer(answer);
    if (answer.text.empty() || units < 1) return Next::kStay;
    // Declared inside the loop so that each try starts at kNone. A value left from a refused round
    // would make the next purchase look refused after it was paid for.
    enum class Refusal { kNone, kAboveMaximum, kTooPoor } refusal = Refusal::kNone;
    std::int32_t credits = 0;
    const bool landed = ChangeLanded(game, landing, [&](PlayerRecord& me, PlanetRecord& p) {
      // Kept from the locked record, so the message names the balance that decided the refusal.
      credits = me.Credits;
      // The maximum is tested before the money. With organics at 18 and a maximum of 20, 3 units
      // are refused whatever the credits; 2 units cost 2 x 400 = 800.
      if (Production(p, t) + units > maximum) {
        refusal = Refusal::kAboveMaximum;
      } else if (units * price > me.Credits) {
        refusal = Refusal::kTooPoor;
      } else {
        me.Credits = ClampInt32(me.Credits - units * price);
        Production(p, t) = ClampInt16(Production(p, t) + units);
      }
    });
    if (!landed) return Next::kEnd;
    if (refusal == Refusal::kNone) return Next::kLandAgain;
    if (refusal == Refusal::kAboveMaximum) {
      SendLine(s, "The most it can be is" + NumberText(maximum) + " units.");
    } else {
      SendLine(s, "You're too poor.  You only have" + NumberText(credits) + " credits.");
    }
  }
}

// --- the attempt to destroy the planet ---

// The fighters sent against the planet, taken off the ship at once: 0 when
// the attack does not start.
int LaunchFighters(Game& game) {
  DoorSession& s = game.session;
  SendLine(s, "");
  SendLine(s, "*** ATTACK THE PLANET ***", 1);
  s.terminal.colour = 3;
  SendLine(s, "");
  // Enter alone is not a yes, so the attack needs an explicit answer.
  if (!IsYes(InputLine(s, "Are you sure (Y/[N])? ").text)) return 0;
  SendLine(s, "You have" + NumberText(game.data.GetPlayer(game.player).Fighters) + " fighters.");
  const long long used = WholeAnswer(Ask(game, "How many fighters do you wish to use [0]? ", 5));
  if (used < 1) return 0;
  int aboard = 0;
  // The count is tested and taken off in one update, so fighters that were lost while the
  // questions stood cannot be sent.
  game.data.UpdatePlayer(game.player, [&](PlayerRecord& me) {
    // Holds the count before the subtraction. After the update it shows whether the fighters were
    // taken: if more were asked for than this, the record was left as it was.
    aboard = me.Fighters;
    if (used <= me.Fighters) me.Fighters = ClampInt16(me.Fighters - used);
  });
  if (used > aboard) {
    SendLine(s, "You only have" + NumberText(aboard) + " fighters!");
    return 0;
  }
  return static_cast<int>(used);
}

// Runs the attack in a fixed order: the fighters leave the ship, the planet is bombed, the
// survivors return, and a planet still standing strikes back. A pilot left without fighters at the
// end loses the ship, even if the planet fell as well.
Next AttackPlanet(Game& game, const Landing& landing) {
  DoorSession& s = game.session;
  const int launched = LaunchFighters(game);
  if (launched == 0) return Next::kStay;
  // The bombing is aimed at the sector, not at a planet number, so what was hit is taken from the
  // result: bombing.planet and bombing.name.
  const BombingResult bombing = BombPlanet(game.data, landing.sector, launched, kShipBombing);
  // With 100 fighters aboard, 60 launched and 25 lost, the ship holds 40 + 60 - 25 = 75 after the
  // return.
  const int lost = bombing.fightersLost;
  // The survivors come back aboard.
  int fighters =
      game.data
          .UpdatePlayer(game.player, [&](PlayerRecord& me) { me.Fighters = ClampInt16(me.Fighters + launched - lost); })
          .Fighters;
  // Tested only after the return above; leaving earlier would cost the player the fighters already
  // taken off the ship.
  if (!bombing.bombed) {
    PlanetGone(game);
    return Next::kEnd;
  }
  const std::string target = QuotedPlanet(bombing.name);
  AppendNews(game.files, game.data, game.playerName + " attacked " + target + "!");
  SendLine(s, "Fighters Launched");
  PlaySound(s, 2);
  // A destroyed planet must not be updated, so the update is made only for one that still stands.
  if (!bombing.destroyed) UpdatePlanet(game.data, bombing.planet, game.today, MinuteNow());
  if (fighters < 1) {
    SendLine(s, "All fighters destroyed!");
    PlaySound(s, 5);
  }
  SendLine(s, "You lost" + NumberText(lost) + " fighters.");
  SendLine(s, "");
  const char* products[] = {" production of Ore.", " production of Org.", " production of Eqp."};
  for (std::size_t t = 0; t < 3; ++t) {
    SendLine(s, "You destroyed" + NumberText(bombing.before[t] - bombing.after[t]) + products[t]);
  }
  SendLine(s, "");

  if (!bombing.destroyed) {
    SendLine(s, "Sensors indicate the Planetary Defense force is launching!");
    PlaySound(s, 2);
    // The counterstrike is reckoned from the production left after the bombing, not from what was
    // there before.
    const int hits = PlanetDefenceHits(bombing.after);
    int shotDown = 0;
    fighters = game.data
                   .UpdatePlayer(game.player,
                                 [&](PlayerRecord& me) {
                                   // Limited to the fighters aboard at this moment: 50 hits on 30
                                   // fighters shoot down 30, so the loss shown is the loss stored
                                   // and the count does not go below zero.
                                   shotDown = std::clamp<int>(hits, 0, std::max<int>(me.Fighters, 0));
                                   me.Fighters = ClampInt16(me.Fighters - shotDown);
                                 })
                   .Fighters;
    SendLine(s, "You lost" + NumberText(shotDown) + " fighters");
  }
  if (fighters >= 1) SendLine(s, "You have" + NumberText(fighters) + " fighters left.");
  // The planet's end does not wait on the attacker's fate.
  if (bombing.destroyed) {
    SendLine(s, "");
    SendLine(s, target + " DESTROYED!");
    AppendNews(game.files, game.data, target + " DESTROYED!");
    PlaySound(s, 3);
  }
  // The count here is the one after the bombing and, if the planet stood, after its defence.
  // Setting shipDestroyed makes PlanetCommand return without asking for the sector to be shown
  // again.
  if (fighters < 1) {
    AppendNews(game.files, game.data, target + " killed " + game.playerName + "!");
    game.shipDestroyed = true;
    return Next::kEnd;
  }
  if (bombing.destroyed) {
    return Next::kEnd;
  }
  return Next::kStay;
}

void PlanetHelp(Game& game) {
  DoorSession& s = game.session;
  SendLine(s, "");
  SendLine(s, "1 - take ore                   2 - take organics");
  SendLine(s, "3 - take equipment             4 - take fighters");
  SendLine(s, "A - take [A]ll                 D - try to [D]estroy the planet");
  SendLine(s, "F - [F]ighter manufacturing    I - [I]ncrease productivity");
  SendLine(s, "L - [L]eave planet             R - planet [R]eport");
}

// Turns the result of the factory menu into the next step of the landing. Leaving the planet from
// that menu also raises reenter, which the L command of the planet menu does not.
Next Factory(Game& game, const Landing& landing) {
  switch (FactoryMenu(game, landing)) {
    case FactoryOutcome::kPlanetMenu: return Next::kStay;
    case FactoryOutcome::kLandAgain: return Next::kLandAgain;
    case FactoryOutcome::kLeave: break;
  }
  game.reenter = true;
  return Next::kEnd;
}

Next PlanetCommandOnce(Game& game, const Landing& landing) {
  SendLine(game.session, "");
  const std::string answer = InputLine(game.session, "Planet command (1,2,3,4,[A],D,F,I,L,R,?)? ").text;
  // Clearing bit 0x20 turns a small letter into its capital: 'd' (0x64) becomes 'D' (0x44). Enter
  // alone means A.
  const int command = answer.empty() ? 'A' : static_cast<unsigned char>(answer[0]) & ~0x20;
  switch (command) {
    // The digits lose the same bit, '1' (0x31) becoming 0x11, so their labels are masked as well;
    // a plain '1' would never match.
    case '1' & ~0x20: return TakeOne(game, landing, 0);
    case '2' & ~0x20: return TakeOne(game, landing, 1);
    case '3' & ~0x20: return TakeOne(game, landing, 2);
    case '4' & ~0x20: return TakeFighters(game, landing);
    case 'A': return TakeAll(game, landing);
    case 'D': return AttackPlanet(game, landing);
    case 'F': return Factory(game, landing);
    case 'I': return IncreaseProductivity(game, landing);
    case 'L': return Next::kEnd;
    case 'R': return Next::kLandAgain;
    // The question mark has no label of its own and arrives here along with the keys that mean
    // nothing.
    default: PlanetHelp(game); return Next::kStay;
  }
}

// --- buying ---

// The day's price, announced when there is a sale.
int PlanetPrice(Game& game) {
  DoorSession& s = game.session;
  // A sale under 5 percent is neither announced nor applied.
  if (game.planetSale < 0.05) return kPlanetPrice;
  SendLine(s, game.Screen().Row20 + "Galactic Products is making Planets for" +
                  NumberText(static_cast<long long>(game.planetSale * 100)) + "% off!");
  PlaySound(s, 1);
  // planetSale is a fraction: 0.25 is announced as 25% and gives 10000 - 2500 = 7500 credits. The
  // cast drops any part of a credit.
  return static_cast<int>(kPlanetPrice - kPlanetPrice * game.planetSale);
}

// Serves two moments: before the name is asked, and after it when the last free planet went to
// someone else while the player typed.
void NoFreePlanet(Game& game) {
  DoorSession& s = game.session;
  BlankUnlessAnsi(game);
  if (game.AnsiOn()) SendText(s, game.Screen().ClearLower);
  SendLine(s, game.Screen().Row21 + "I'm sorry, but all planets are taken.");
  SendLine(s, "One has to be attacked & destroyed before you can buy a planet.");
  PauseWithAnsi(game);
}

bool AnyFreePlanet(const Game& game) {
  const std::vector<PlanetRecord> planets = game.data.GetPlanets();
  // Planet numbers start at 1, so entry 0 is passed over; the list must hold at least that entry.
  // Owner 0 marks a free record. The answer can be out of date at once, and ClaimPlanet tests
  // again.
  return std::any_of(planets.begin() + 1, planets.end(), [](const PlanetRecord& p) { return p.Owner == 0; });
}

// The name typed, in the name case and cut to its field; empty to quit.
std::string AskPlanetName(Game& game) {
  DoorSession& s = game.session;
  if (game.AnsiOn()) SendText(s, game.Screen().ClearLower);
  SendLine(s, game.Screen().Row20 + "What do you wish to name this planet (41 chars. max)");
  // "New Earth" is one name.
  const std::string typed = Ask(game, "Press [ENTER] to quit? ", 41, {.keepSpaces = true}).text;
  // Leading blanks go first so that they use up none of the field, trailing ones last because the
  // cut may leave some. Blanks alone give an empty name, which quits like Enter.
  return TrimRight(NameCase(TrimLeft(typed)).substr(0, kNameLength));
}

// How a try to buy ended. For a single record kTaken means that another player got it and the
// search goes on; as the final result it means that no free record was left.
enum class Purchase { kBought, kTaken, kTooPoor, kPlanetHere, kShipGone };

// Takes the first free planet record for the player in one locked step with
// the player and the sector: the record is claimed, the sector given its
// planet and the price paid together, or nothing happens.
Purchase ClaimPlanet(Game& game, int sector, int price, const std::string& name, int* planetNumber) {
  // This list only picks the candidates; each is tested again on the locked record before it is
  // claimed.
  const std::vector<PlanetRecord> planets = game.data.GetPlanets();
  for (int n = 1; n <= game.data.Map().PlanetCount(); ++n) {
    if (planets[static_cast<std::size_t>(n)].Owner != 0) continue;
    // Stays kTaken when no branch below applies, that is, when the record got an owner after the
    // list was read.
    Purchase result = Purchase::kTaken;
    game.data.UpdateTogether(
        [&](PlayerRecord& me, SectorRecord& here, PlanetRecord& p) {
          // The first three tests do not depend on the planet record, so trying the next one would
          // not help and the search stops at them.
          if (me.Sector != sector || me.KilledBy != 0) {
            result = Purchase::kShipGone;
          } else if (here.Planet != 0) {
            result = Purchase::kPlanetHere;
          } else if (me.Credits < price) {
            result = Purchase::kTooPoor;
          } else if (p.Owner == 0) {
            p.Name = name;
            p.Owner = ClampInt16(game.player);
            // The record may have belonged to an earlier planet, so goods, fractions and factory
            // are all set here; whatever was left out would pass to the new owner.
            p.ProdOre = p.ProdOrganics = p.ProdEquipment = 1;
            p.Ore = p.Organics = p.Equipment = 1;
            p.OreFraction = p.OrganicsFraction = p.EquipmentFraction = 0;
            p.FactoryActive = 0;
            p.Workers = 0;
            p.FactoryCash = 0;
            p.FactoryOre = p.FactoryOrganics = p.FactoryEquipment = 0;
            p.FactoryFighters = 0;
            p.Sector = ClampInt16(sector);
            // The new planet's time starts now; a reused record would otherwise keep the day and
            // minute of its former planet.
            p.UpdateDay = ClampInt16(game.today);
            p.UpdateMinute = ClampInt16(MinuteNow());
            here.Planet = ClampInt16(n);
            me.Credits = ClampInt32(me.Credits - price);
            result = Purchase::kBought;
          }
        },
        PlayerRef(game.player), SectorRef(sector), PlanetRef(n));
    if (result != Purchase::kTaken) {
      *planetNumber = n;
      return result;
    }
  }
  // Reached when each record was owned in the list or went to another buyer during the search.
  return Purchase::kTaken;
}

// Offers a planet for the empty sector. The looks at credits and free records before the questions
// only save the player typing; ClaimPlanet repeats them in its locked step and alone decides.
// Wherever the sector is found to have a new planet, the player's own or another's, reenter is
// raised.
void BuyPlanet(Game& game, int sector) {
  DoorSession& s = game.session;
  const ScreenCodes& rows = game.Screen();
  game.redisplay = true;
  SendLine(s, rows.Row20 + "[Create Planet]");
  const int price = PlanetPrice(game);
  BlankUnlessAnsi(game);
  SendLine(s, rows.Row21 + "There isn't a planet in this sector. " + "Planets cost" + NumberText(price) + " credits.");
  const std::int32_t credits = game.data.GetPlayer(game.player).Credits;
  if (credits < price) {
    SendLine(s, rows.Row22 + "You're too poor to buy one.");
    PauseWithAnsi(game);
    return;
  }
  const std::string answer = InputLine(s, rows.Row22 + "You have" + NumberText(credits) + " credits." +
                                              "Do you wish to buy a planet (Y/[N])? ")
                                 .text;
  // Only N (or Enter) declines; the name asked next still lets the player back out.
  if (answer.empty() || FirstLetter(answer) == 'N') return;
  if (!AnyFreePlanet(game)) return NoFreePlanet(game);
  const std::string name = AskPlanetName(game);
  if (name.empty()) return;

  int planet = 0;
  switch (ClaimPlanet(game, sector, price, name, &planet)) {
    case Purchase::kBought: break;
    case Purchase::kTaken: return NoFreePlanet(game);
    // The credits sufficed before the questions, so this case means that they fell while the
    // player was answering.
    case Purchase::kTooPoor:
      SendLine(s, rows.Row22 + "You're too poor to buy one.");
      PauseWithAnsi(game);
      return;
    case Purchase::kPlanetHere:
      SendLine(s, rows.Row22 + "Another ship has just made a planet in this sector.");
      PauseWithAnsi(game);
      game.reenter = true;
      return;
    case Purchase::kShipGone: return;
  }
  // Written only after the claim has succeeded, so the news names no planet that was not made.
  AppendNews(game.files, game.data, game.playerName + " made a planet: " + name);
  SendLine(s, "");
  SendLine(s, rows.Row22 + "Planet created!");
  PlaySound(s, 4);
  game.reenter = true;
}

}  // namespace

// Runs `change` only while the landing still holds: the ship alive in the same sector, and the
// same planet there. The three records are updated in one step, so no other node can come between
// the test and the change. On false `change` was not called, the player has already been told, and
// the caller has only to end the landing.
bool ChangeLanded(Game& game, const Landing& landing, const std::function<void(PlayerRecord&, PlanetRecord&)>& change) {
  bool landed = false;
  game.data.UpdateTogether(
      [&](PlayerRecord& me, SectorRecord& here, PlanetRecord& planet) {
        landed = me.Sector == landing.sector && me.KilledBy == 0 && here.Planet == landing.planet;
        if (landed) change(me, planet);
      },
      PlayerRef(game.player), SectorRef(landing.sector), PlanetRef(landing.planet));
  if (!landed) PlanetGone(game);
  return landed;
}

void PlanetGone(Game& game) { SendLine(game.session, "There isn't a planet in this sector."); }

void PlanetCommand(Game& game) {
  const int sector = game.data.GetPlayer(game.player).Sector;
  // A destroyed ship is in sector 0, which is no place to land or buy.
  if (!game.data.Map().IsSector(sector)) return;
  const int planet = game.data.GetSector(sector).Planet;
  if (!game.data.Map().IsPlanet(planet)) return BuyPlanet(game, sector);
  // Sector and planet stay fixed for the whole visit; ShowLanding and ChangeLanded compare the
  // current records with this pair.
  const Landing landing{sector, planet};
  Next next = Next::kLandAgain;
  // Each outer round shows the planet, and the inner loop then takes commands until one asks for a
  // new showing with kLandAgain or finishes with kEnd. ShowLanding returning false ends both.
  while (next == Next::kLandAgain) {
    next = ShowLanding(game, landing) ? Next::kStay : Next::kEnd;
    while (next == Next::kStay) next = PlanetCommandOnce(game, landing);
  }
  // Back to the main command loop, with the sector shown again.
  if (game.shipDestroyed) return;
  game.redisplay = true;
  if (game.AnsiOn()) ShowCommandHelp(game.session);
}

}  // namespace starlane
