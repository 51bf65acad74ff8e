// The password file: hashes only, and one name to one player however many
// callers choose it at once.
#include "gamedb/accounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "testing/program_runs.h"

namespace starlane {
namespace {

class AccountsTest : public ::testing::Test {
 protected:
  // The error_code overload keeps a failed removal from throwing out of the teardown.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(directory_, ec);
  }
  std::string FileText() const {
    std::ifstream in(directory_ + "/" + kAccountsFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // GoogleTest builds a new fixture object for each test, so this initializer gives each test a
  // directory of its own.
  std::string directory_ = harness::MakeTestDirectory("slfront-accounts");
};

TEST_F(AccountsTest, APasswordIsKeptAsAHashAndCheckedAgainstIt) {
  const Accounts accounts(directory_);
  EXPECT_FALSE(accounts.Find("Ann Pilot").has_value());
  EXPECT_FALSE(accounts.PasswordMatches("Ann Pilot", "anything"));
  EXPECT_EQ(accounts.Add("Ann Pilot", "first secret"), 1);
  EXPECT_EQ(accounts.Add("Bob Pilot", "first secret"), 2);
  // A name already taken yields nullopt, and the checks below show that the first password still
  // holds and the refused one was not stored.
  EXPECT_EQ(accounts.Add("Ann Pilot", "other secret"), std::nullopt);

  EXPECT_EQ(accounts.Find("Bob Pilot"), 2);
  EXPECT_TRUE(accounts.PasswordMatches("Ann Pilot", "first secret"));
  EXPECT_FALSE(accounts.PasswordMatches("Ann Pilot", "other secret"));
  // One character short of the right password, so a comparison that accepts a prefix fails here.
  EXPECT_FALSE(accounts.PasswordMatches("Ann Pilot", "first secre"));
  EXPECT_FALSE(accounts.PasswordMatches("Cid Pilot", "first secret"));

  const std::string text = FileText();
  // Both passwords used above contain this word, so one search covers them.
  EXPECT_EQ(text.find("secret"), std::string::npos);
  // Salted: one password, two different hashes.
  const auto ann = text.substr(text.find('\t') + 1, text.find('\n') - text.find('\t') - 1);
  // The search starts at the end of the first line, so the first player's own entry cannot match
  // itself.
  EXPECT_EQ(text.find(ann, text.find('\n')), std::string::npos) << text;
  EXPECT_EQ(
      std::filesystem::status(directory_ + "/" + kAccountsFile).permissions() & std::filesystem::perms::others_read,
      std::filesystem::perms::none);
}

TEST_F(AccountsTest, OneNameChosenOnManyNodesAtOnceGoesToOnePlayer) {
  std::atomic<int> made{0};
  std::vector<std::thread> nodes;
  for (int n = 0; n < 6; ++n) {
    // n is captured by value because the loop goes on changing it while the threads run. Each
    // thread builds its own Accounts, so they share the directory and no object.
    nodes.emplace_back([&, n] {
      if (Accounts(directory_).Add("Dee Pilot", "secret " + std::to_string(n))) ++made;
    });
  }
  for (auto& t : nodes) t.join();
  EXPECT_EQ(made, 1);
  const std::string text = FileText();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

}  // namespace
}  // namespace starlane
