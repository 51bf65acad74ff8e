// B: the bank, where credits move between the ship and an account that
// earns the day's interest. Each move is one locked update of a fresh
// player record, with the balance checked again inside it: interest the
// daily run pays while the caller types is kept.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "door/local_screen.h"
#include "game/commands.h"
#include "game/dialogue.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

using namespace dialogue;

constexpr long long kMaxCredits = std::numeric_limits<std::int32_t>::max();
constexpr int kAmountWidth = 5;
constexpr int kWindowWidth = 40;

// Positioned at (row, column) with ANSI on, the rest of the window's line
// blanked so that a shorter number leaves no digits of the last one.
void WindowLine(Game& game, int row, int column, const std::string& text, int colour) {
  if (!game.AnsiOn()) {
    SendLine(game.session, text, colour);
    return;
  }
  const std::size_t width = static_cast<std::size_t>(kWindowWidth - column);
  SendLine(game.session, CursorTo(row, column) + PadText(text, std::max(width, text.size())), colour);
}

void Heading(Game& game) {
  DoorSession& s = game.session;
  if (game.AnsiOn()) {
    DrawWindow(s, " Bank ", 2, 1, 18, kWindowWidth, 7);
  } else {
    BlankLines(s, 1);
  }
  WindowLine(game, 4, 6, "       Welcome to the", 2);
  WindowLine(game, 5, 6, "  FIRST INTERGALACTIC BANK", 2);
  WindowLine(game, 6, 6, "       Auto-Transactor", 2);
  WindowLine(game, 7, 6, "----------------------------", 1);
}

// The rate, the two balances and the menu; the answer.
char StatusAndMenu(Game& game) {
  DoorSession& s = game.session;
  WindowLine(game, 9, 2, " Today's interest rate is" + NumberText(game.data.GetGeneral().InterestRate) + "%.", 3);
  BlankLines(s, 1);
  const PlayerRecord me = game.data.GetPlayer(game.player);
  WindowLine(game, 10, 2, "Trading Credits:  " + NumberText(me.Credits), 7);
  WindowLine(game, 11, 2, "Banking Credits:  " + NumberText(me.BankCredits), 7);
  BlankLines(s, 1);
  WindowLine(game, 13, 2, "1) Exit the Bank", 5);
  WindowLine(game, 14, 2, "2) Deposit (1-10% daily interest)", 5);
  WindowLine(game, 15, 2, "3) Withdraw (15% penalty)", 5);
  BlankLines(s, 1);
  s.terminal.colour = 2;
  const std::string answer = InputLine(s, game.Screen().Row21 + "Auto-Transactor Command (1,2,3)? ").text;
  return answer.empty() ? '\0' : answer.front();
}

// The typed amount as a whole number (rounded); an empty answer is 0.
long long AskAmount(Game& game, const std::string& prompt) {
  BlankLines(game.session, 1);
  game.session.terminal.colour = 2;
  const Answer answer = Ask(game, game.Screen().Row21 + prompt, kAmountWidth);
  if (answer.text.empty() || !std::isfinite(answer.number)) return 0;
  return static_cast<long long>(std::nearbyint(std::clamp(answer.number, -1e12, 1e12)));
}

void NotThatMany(Game& game) {
  SendLine(game.session, game.Screen().Row22 + "You don't have that many!", 1);
  PauseWithAnsi(game);
}

void Deposit(Game& game) {
  while (true) {
    const PlayerRecord me = game.data.GetPlayer(game.player);
    const long long amount = AskAmount(game, "You have" + NumberText(me.Credits) + " credits. Deposit How Many [0]? ");
    bool refused = amount < 0 || amount > me.Credits;
    if (!refused && amount > 0) {
      game.data.UpdatePlayer(game.player, [&](PlayerRecord& r) {
        refused = amount > r.Credits || r.BankCredits > kMaxCredits - amount;
        if (refused) return;
        r.BankCredits = ClampInt32(r.BankCredits + amount);
        r.Credits = ClampInt32(r.Credits - amount);
      });
    }
    if (!refused) break;
    NotThatMany(game);
  }
  // A refusal of an earlier try no longer stands under the menu.
  if (game.AnsiOn()) SendText(game.session, game.Screen().Row22);
  BlankLines(game.session, 1);
}

void Withdraw(Game& game) {
  long long penalty = 0;
  while (true) {
    const PlayerRecord me = game.data.GetPlayer(game.player);
    long long amount = AskAmount(game, "How much do you wish to withdraw [0]? ");
    bool refused = amount < 0 || amount > me.BankCredits;
    if (!refused) {
      game.data.UpdatePlayer(game.player, [&](PlayerRecord& r) {
        refused = amount > r.BankCredits;
        if (refused) return;
        penalty = amount * 15 / 100;
        // The account never goes below 0: the whole balance pays out 85 %.
        if (amount + penalty > r.BankCredits) amount = r.BankCredits - penalty;
        // Nor the ship's credits beyond what the field holds.
        amount = std::min(amount, kMaxCredits - r.Credits);
        r.BankCredits = ClampInt32(r.BankCredits - penalty - amount);
        r.Credits = ClampInt32(r.Credits + amount);
      });
    }
    if (!refused) break;
    NotThatMany(game);
  }
  BlankLines(game.session, 1);
  SendLine(game.session,
           game.Screen().Row22 + "You were assessed a penalty of" + NumberText(penalty) + " for early withdrawl.");
  PauseWithAnsi(game);
}

}  // namespace

void BankCommand(Game& game) {
  Heading(game);
  while (true) {
    switch (StatusAndMenu(game)) {
      case '1':
        SendLine(game.session, game.Screen().Row22 + "Thank you for saving at FIRST INTERGALACTIC!");
        PauseWithAnsi(game);
        return;
      case '2': Deposit(game); break;
      case '3': Withdraw(game); break;
      default: break;
    }
  }
}

}  // namespace starlane
