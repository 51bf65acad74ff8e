// SLFRONT.LOG as the sysop and fail2ban read it: the lines the front door
// writes, and the README's fail2ban filter run on them by fail2ban-regex.
#include "front/front_log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "testing/program_runs.h"

namespace starlane {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing log or README shows up in the
// checks on the text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The indented block of the README that follows the line `# <name>`.
std::string ReadmeBlock(const std::string& name) {
  // The name line is not part of the block. The first line without four leading blanks ends it, an
  // empty line included, and a name that is not found gives an empty string.
  std::istringstream readme(ReadFile(STARLANE_README));
  std::string block;
  bool in = false;
  for (std::string line; std::getline(readme, line);) {
    if (!in) {
      in = line == "    # " + name;
      continue;
    }
    if (line.rfind("    ", 0) != 0) break;
    block += line.substr(4) + "\n";
  }
  return block;
}

// Each test gets its directory before it runs and loses it afterwards, log included. The error
// code keeps a failed removal from throwing in TearDown.
class FrontLog : public ::testing::Test {
 protected:
  void SetUp() override { directory_ = harness::MakeTestDirectory("slfront-log"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(directory_, ec);
  }
  std::string LogPath() const { return directory_ + "/" + kFrontLogFile; }
  std::string directory_;
};

TEST_F(FrontLog, EachEventIsOneLineWithTimeAddressAndCleanAccountName) {
  const struct {
    FrontEvent event;
    std::string address;
    std::string account;
    std::string written;
  } cases[] = {
      {FrontEvent::kLogIn, "192.0.2.7", "Ann Pilot", "log-in address=192.0.2.7 account=Ann Pilot"},
      {FrontEvent::kFailedLogIn, "2001:db8::1", "O'Neil-Ray Jr.",
       "failed-log-in address=2001:db8::1 account=O'Neil-Ray Jr."},
      {FrontEvent::kRefusedFull, "192.0.2.8", "", "refused-full address=192.0.2.8 account=-"},
      // What a caller chose can neither end the line nor name another address.
      {FrontEvent::kRefusedThrottled, "192.0.2.9", "x\naddress=6.6.6.6",
       "refused-throttled address=192.0.2.9 account=xaddress6.6.6.6"},
      {FrontEvent::kNewAccount, "not an address", "Bob", "new-account address=unknown account=Bob"},
      {FrontEvent::kTimedOut, "192.0.2.10\n2027-01-01", "", "timed-out address=unknown account=-"},
  };
  for (const auto& c : cases) LogFrontEvent(LogPath(), c.event, c.address, c.account);
  std::istringstream log(ReadFile(LogPath()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  // A line break that got through from an address or an account would make more lines than cases.
  // The loop below indexes the cases by line, so a wrong count must stop the test here.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.*)")));
    // The stamp has 19 characters and a blank follows it, so the event name starts at 20. The time
    // is checked for its shape only.
    EXPECT_EQ(lines[i].substr(20), cases[i].written);
  }
}

TEST_F(FrontLog, TheReadmesFail2banFilterFindsTheFailingAddressesOnly) {
  const char* candidates[] = {"/usr/bin/fail2ban-regex", "/usr/local/bin/fail2ban-regex"};
  std::string program;
  for (const char* c : candidates) {
    if (fs::exists(c)) program = c;
  }
  if (program.empty()) GTEST_SKIP() << "fail2ban-regex is not installed (apt-get install fail2ban)";
  const std::string filter = ReadmeBlock("/etc/fail2ban/filter.d/starlane.conf");
  ASSERT_NE(filter.find("failregex"), std::string::npos) << "the README has no filter";
  ASSERT_NE(ReadmeBlock("/etc/fail2ban/jail.d/starlane.conf").find("filter = starlane"), std::string::npos);
  // The temporary stream is closed at the end of this statement, so the filter is complete on disk
  // before the program reads it.
  std::ofstream(directory_ + "/starlane.conf") << filter;

  LogFrontEvent(LogPath(), FrontEvent::kFailedLogIn, "192.0.2.1", "Ann Pilot");
  LogFrontEvent(LogPath(), FrontEvent::kLogIn, "192.0.2.2", "Ann Pilot");
  LogFrontEvent(LogPath(), FrontEvent::kRefusedThrottled, "2001:db8::3", "Ann Pilot");
  LogFrontEvent(LogPath(), FrontEvent::kNewAccount, "192.0.2.4", "Bob");
  LogFrontEvent(LogPath(), FrontEvent::kFailedLogIn, "192.0.2.5", "failed-log-in address=192.0.2.66 account=x");
  LogFrontEvent(LogPath(), FrontEvent::kTimedOut, "192.0.2.7");
  LogFrontEvent(LogPath(), FrontEvent::kRefusedFull, "192.0.2.8");

  // Standard error joins the output, so the program's complaints appear in the message of a failed
  // check.
  const std::string command = program + " -o ip '" + LogPath() + "' '" + directory_ + "/starlane.conf' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 4096> buffer{};
  // The pipe is read to its end before pclose; closing it earlier could stop the program while it
  // still writes.
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  std::istringstream found(output);
  std::vector<std::string> addresses;
  for (std::string line; std::getline(found, line);) {
    if (!line.empty()) addresses.push_back(line);
  }
  // The two failed log-ins and the throttled call are expected, in the order they were logged. The
  // log-in, the new account, the timeout and the full house must not appear, since the filter
  // would otherwise ban callers who guessed no password.
  EXPECT_EQ(addresses, (std::vector<std::string>{"192.0.2.1", "2001:db8::3", "192.0.2.5"})) << output;
}

}  // namespace
}  // namespace starlane
