// The Intergalactic pick-4 lottery: the offer at the first log-on of a day,
// the draw and the prize.
#include "game/lottery.h"

#include <string>

#include "game/commands.h"
#include "gamedb/news.h"
#include "gamedb/random.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

// Sells at most one ticket per call of LotteryOffer, then plays it through PlayLottery, which
// draws the number, counts the matches and pays out. The price is taken before the number is
// typed, so a return of 1 from PlayLottery only asks for the number again and costs nothing more.
// Credits change only inside UpdatePlayer callbacks, which work on the record passed to them.
constexpr int kTicketPrice = 10;

std::string DrawNumber(DoorSession& session) {
  SendText(session, "Working");
  std::string drawn;
  for (int i = 0; i < 4; ++i) {
    ReseedFromClock();
    SendText(session, ".");
    drawn += std::to_string(static_cast<int>(RandomFraction() * 10));
  }
  SendLine(session);
  return drawn;
}

}  // namespace

int LotteryMatches(std::string_view ticket, std::string_view drawn) {
  // This copy is used up as characters match: each one found is overwritten with a NUL so it can't
  // count twice. Position is ignored: ticket 1123 against drawn 1415 matches both 1s and gives 2.
  std::string unmatched(ticket);
  int matches = 0;
  for (char c : drawn) {
    const auto at = unmatched.find(c);
    if (at == std::string::npos) continue;
    unmatched[at] = '\0';
    ++matches;
  }
  return matches;
}

int LotteryPrize(int matches) {
  static constexpr int kPrizes[] = {0, 50, 5000, 15000, 30000};
  return matches >= 0 && matches <= 4 ? kPrizes[matches] : 0;
}

int PlayLottery(Game& game, const std::string& ticket) {
  DoorSession& session = game.session;
  if (ticket.size() != 4) {
    SendLine(session, "Thats not four digits!");
    return 1;
  }
  const std::string drawn = DrawNumber(session);
  SendLine(session, "The Galactic Lottery Computer picked " + drawn + ".");
  const int matches = LotteryMatches(ticket, drawn);
  SendLine(session, "You matched" + NumberText(matches) + " digits.");
  if (matches == 0) {
    SendLine(session, "Sorry you didn't win this time.");
    return 0;
  }
  const int prize = LotteryPrize(matches);
  // The sum is made in long long so that it can't overflow before the clamp. The returned record
  // supplies the total and the name shown below.
  const PlayerRecord player = game.data.UpdatePlayer(
      game.player, [prize](PlayerRecord& p) { p.Credits = ClampInt32(static_cast<long long>(p.Credits) + prize); });
  SendLine(session,
           "You won" + NumberText(prize) + " credits giving you a total of" + NumberText(player.Credits) + " credits!");
  PlaySound(session, 1);
  if (matches >= 3) {
    AppendNews(game.files, game.data, TrimRight(player.Name) + " won" + NumberText(prize) + " credits in the lottery!");
  }
  return 0;
}

void LotteryOffer(Game& game) {
  DoorSession& session = game.session;
  // A player with exactly 10 credits gets no offer, as the ticket would leave nothing.
  if (game.onToday || game.data.GetPlayer(game.player).Credits <= kTicketPrice) return;
  SendLine(session);
  SendLine(session, "Do you wish to play the Intergalactic pick-4 Lottery?");
  if (ToUpper(InputLine(session, "Tickets cost 10 Credits. ([Y]/N)? ").text) == "N") return;
  // The ticket is paid from the credits as they are after the answer.
  bool paid = false;
  // When the credits have dropped below the price, the callback returns early and paid stays
  // false, which ends the offer before a number is asked for.
  game.data.UpdatePlayer(game.player, [&](PlayerRecord& p) {
    if (p.Credits < kTicketPrice) return;
    p.Credits = ClampInt32(static_cast<long long>(p.Credits) - kTicketPrice);
    paid = true;
  });
  if (!paid) {
    SendLine(session, "You no longer have the 10 credits for a ticket.");
    return;
  }
  std::string ticket;
  do {
    ticket = InputLine(session, "Enter a 4 digit number for the lottery computer: ", {.longest = 4}).text;
  } while (PlayLottery(game, ticket) == 1);
}

}  // namespace starlane
