// The bank: deposits and withdrawals with the penalty, each applied to a
// fresh record.
#include "game/play_fixture.h"

namespace starlane::testing {
namespace {

// Drives the bank through scripted menu choices and amounts, then checks the screen and the two
// balances left in the record. Each test starts with 1000 credits aboard and 1000 in the account,
// and the figures expected below are worked out from these. A script has to end with 1, since the
// bank's menu comes back after every other choice.
class BankTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    SetMe([](PlayerRecord& p) {
      p.Credits = 1000;
      p.BankCredits = 1000;
    });
  }
};

TEST_F(BankTest, TheStatusAndTheMenu) {
  Data().UpdateGeneral([](GeneralRecord& g) { g.InterestRate = 7; });
  // The unknown choice x does nothing but bring the menu back, so the whole text is expected
  // twice.
  Answers({"x", "1"});
  ASSERT_TRUE(Run(BankCommand));
  const std::string menu =
      " Today's interest rate is 7%.\n\nTrading Credits:   1000\nBanking Credits:   1000\n\n"
      "1) Exit the Bank\n2) Deposit (1-10% daily interest)\n3) Withdraw (15% penalty)\n\n"
      "Auto-Transactor Command (1,2,3)? ";
  EXPECT_TRUE(InOrder(Screen(), {"       Welcome to the\n  FIRST INTERGALACTIC BANK\n       Auto-Transactor\n"
                                 "----------------------------\n",
                                 menu + "x\n", menu + "1\n", "Thank you for saving at FIRST INTERGALACTIC!"}));
}

// For 999 the penalty is 149 (149.85 cut down). As 999 + 149 exceeds 1000, only 851 is paid out
// and the account ends at 0. An amount of 0 still reports a penalty of 0.
TEST_F(BankTest, WithdrawalsPayThePenaltyAndNeverEmptyTheAccountBelowZero) {
  struct {
    std::string amount;
    int bank, credits, penalty;
  } cases[] = {
      {"100", 885, 1100, 15}, {"1000", 0, 1850, 150}, {"999", 0, 1851, 149}, {"0", 1000, 1000, 0}, {"", 1000, 1000, 0},
  };
  for (const auto& c : cases) {
    // The balances are set back for each case, because the withdrawal before has changed them.
    SetMe([](PlayerRecord& p) {
      p.Credits = 1000;
      p.BankCredits = 1000;
    });
    Answers({"3", c.amount, "1"});
    ASSERT_TRUE(Run(BankCommand));
    EXPECT_TRUE(Shows(Screen(), "You were assessed a penalty of" + NumberText(c.penalty) + " for early withdrawl."))
        << c.amount;
    EXPECT_EQ(Me().BankCredits, c.bank) << c.amount;
    EXPECT_EQ(Me().Credits, c.credits) << c.amount;
  }
}

TEST_F(BankTest, AmountsBeyondTheBalanceAreAskedAgain) {
  // A refused amount repeats its own prompt, not the menu, so the retries follow without another 2
  // or 3.
  Answers({"2", "-5", "1001", "1000", "3", "2001", "-1", "10", "1"});
  ASSERT_TRUE(Run(BankCommand));
  EXPECT_TRUE(
      InOrder(Screen(), {"You have 1000 credits. Deposit How Many [0]? -5", "You don't have that many!",
                         "Deposit How Many [0]? 1001", "You don't have that many!", "Deposit How Many [0]? 1000",
                         "Trading Credits:   0\nBanking Credits:   2000", "How much do you wish to withdraw [0]? 2001",
                         "You don't have that many!", "How much do you wish to withdraw [0]? -1",
                         "You don't have that many!", "How much do you wish to withdraw [0]? 10", "penalty of 1 for"}));
  EXPECT_EQ(Me().Credits, 10);
  // The deposit made it 2000; withdrawing 10 takes 10 and a penalty of 1, as 10 * 15 / 100 is cut
  // to a whole number.
  EXPECT_EQ(Me().BankCredits, 1989);
}

// Interest the daily run pays while the caller types survives the move, and
// a balance that shrank meanwhile is checked again.
TEST_F(BankTest, EachMoveIsAppliedToTheRecordAsItIsThen) {
  // The hook changes the record after the bank has read it for its prompt and before the typed
  // amount is applied.
  waiter_->beforeAnswer = [&](const std::string& answer) {
    if (answer == "100") SetMe([](PlayerRecord& p) { p.BankCredits += 50; });
    // The copy read earlier still shows 1100 credits and lets 900 pass; only the second check,
    // inside the update, sees 500 and refuses.
    if (answer == "900") SetMe([](PlayerRecord& p) { p.Credits = 500; });
  };
  Answers({"3", "100", "2", "900", "500", "1"});
  ASSERT_TRUE(Run(BankCommand));
  EXPECT_TRUE(InOrder(Screen(), {"penalty of 15 for", "Deposit How Many [0]? 900", "You don't have that many!",
                                 "Deposit How Many [0]? 500"}));
  // The 50 paid in meanwhile, the 100 withdrawn with its penalty of 15, and the deposit of 500 all
  // have to show: 1435.
  EXPECT_EQ(Me().BankCredits, 1050 - 115 + 500);
  EXPECT_EQ(Me().Credits, 0);
}

}  // namespace
}  // namespace starlane::testing
