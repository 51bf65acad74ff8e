// The README's SSH recipe on a real sshd: its Match block and its wrapper
// script, taken from the README, with this machine's user and the test's
// game put in, and its time-outs shortened. The sshd runs on a free loopback
// port with its own configuration and host key in a test directory; the
// test connects with the ssh client as a player (or an attacker) would. It
// is skipped where sshd cannot start.
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "front/hosted_game.h"
#include "gamedb/accounts.h"
#include "testing/harness.h"

namespace starlane {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPatience = 30s;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first indented block of the README after the line holding `marker`.
std::string ReadmeBlockAfter(const std::string& marker) {
  std::istringstream readme(ReadFile(STARLANE_README));
  std::string block;
  bool found = false;
  for (std::string line; std::getline(readme, line);) {
    if (!found) {
      found = line.find(marker) != std::string::npos;
      continue;
    }
    if (line.rfind("    ", 0) == 0) {
      block += line.substr(4) + "\n";
    } else if (!block.empty()) {
      break;
    }
  }
  return block;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool RunCommand(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The front doors that sshd started for `game`: their process ids.
std::vector<pid_t> FrontDoorsIn(const std::string& game) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto cwd = fs::read_symlink(entry.path() / "cwd", ec);
    if (ec || cwd != fs::path(game)) continue;
    const std::string command = ReadFile(entry.path() / "cmdline");
    if (command.rfind("./SLFRONT", 0) == 0) found.push_back(std::stoi(name));
  }
  return found;
}

class SshRecipe : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"/usr/sbin/sshd", "/usr/bin/ssh", "/usr/bin/ssh-keygen"}) {
      if (::access(program, X_OK) != 0) GTEST_SKIP() << program << " is not installed (openssh-server)";
    }
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    user_ = me->pw_name;
    // sshd's privilege separation needs its directory (the service makes it).
    if (::geteuid() == 0) fs::create_directories("/run/sshd");
    dir_ = harness::MakeTestDirectory("slfront-ssh");
    ASSERT_TRUE(RunCommand("ssh-keygen -q -t ed25519 -N '' -f " + dir_ + "/host"));
    ASSERT_TRUE(RunCommand("ssh-keygen -q -t ed25519 -N '' -f " + dir_ + "/client"));
    fs::copy_file(dir_ + "/client.pub", dir_ + "/authorized_keys");
    // The game, with the programs beside it as the recipe has them.
    for (const char* program : {"SL2", "SLFRONT", "SLMAINT", "SLEDIT"}) {
      fs::create_symlink(Bin(program), game_.Path() + "/" + program);
    }
    ASSERT_TRUE(Accounts(game_.Path()).Add("Ssh Pilot", "ssh secret").has_value());

    const std::string wrapperText = ReadmeBlockAfter("with `/home/starlane/game/SLFRONT-SSH`");
    ASSERT_EQ(wrapperText.rfind("#!/bin/sh\n", 0), 0u) << wrapperText;
    wrapper_ = game_.Path() + "/SLFRONT-SSH";
    std::ofstream(wrapper_) << Replaced(wrapperText, "/home/starlane/game", game_.Path());
    fs::permissions(wrapper_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    recipe_ = ReadmeBlockAfter("SSH: a forced command for a game user");
    for (const char* line :
         {"Match User starlane", "DisableForwarding yes", "MaxSessions 1", "UnusedConnectionTimeout",
          "ClientAliveInterval", "ClientAliveCountMax", "ForceCommand exec /home/starlane/game/SLFRONT-SSH"}) {
      ASSERT_NE(recipe_.find(line), std::string::npos) << line << " is not in the recipe:\n" << recipe_;
    }
  }

  void TearDown() override {
    sshd_.reset();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
    if (!sockets_.empty()) fs::remove_all(sockets_, ec);
  }

  // A short directory for sockets (their paths have a length limit).
  const std::string& Sockets() {
    if (sockets_.empty()) {
      char name[] = "/tmp/slsshXXXXXX";
      if (::mkdtemp(name) != nullptr) sockets_ = name;
    }
    return sockets_;
  }

  // sshd with the recipe, its time-outs shortened to `unused` and
  // `alive` seconds; false when it cannot start here.
  bool StartSshd(int unused = 60, int alive = 30) {
    std::string recipe = Replaced(recipe_, "Match User starlane", "Match User " + user_);
    recipe = Replaced(recipe, "/home/starlane/game", game_.Path());
    recipe = std::regex_replace(recipe, std::regex("UnusedConnectionTimeout \\d+"),
                                "UnusedConnectionTimeout " + std::to_string(unused));
    recipe = std::regex_replace(recipe, std::regex("ClientAliveInterval \\d+"),
                                "ClientAliveInterval " + std::to_string(alive));
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = FreeLoopbackPort();
      std::ofstream(dir_ + "/sshd_config")
          << "Port " << port_ << "\nListenAddress 127.0.0.1\nHostKey " << dir_ << "/host\nPidFile " << dir_
          << "/sshd.pid\nAuthorizedKeysFile " << dir_ << "/authorized_keys\nStrictModes no\nUsePAM no\n"
          << "PasswordAuthentication no\nKbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
          << "LogLevel INFO\n"
          << recipe;
      harness::SpawnOptions o;
      o.program = "/usr/sbin/sshd";
      o.args = {"-D", "-e", "-f", dir_ + "/sshd_config"};
      o.line = harness::LineKind::kPipes;
      sshd_ = std::make_unique<harness::Program>(o);
      const auto until = Clock::now() + kPatience;
      while (Clock::now() < until && !sshd_->Exited()) {
        sshd_->Pump(100);
        if (sshd_->Errors().Output().find("Server listening on 127.0.0.1 port") != std::string::npos) return true;
      }
      sshd_->Pump(100);
      if (sshd_->Errors().Output().find("Address already in use") == std::string::npos) {
        std::cerr << "sshd does not start: " << sshd_->Errors().Output() << std::endl;
        return false;
      }
    }
    return false;
  }

  std::vector<std::string> SshArgs(std::vector<std::string> more) const {
    std::vector<std::string> args{
        "-F", "/dev/null",      "-i", dir_ + "/client",           "-o", "IdentitiesOnly=yes",
        "-o", "BatchMode=yes",  "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
        "-o", "LogLevel=ERROR", "-p", std::to_string(port_)};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(user_ + "@127.0.0.1");
    return args;
  }

  // The ssh client on a pseudo-terminal of the test, as a player runs it.
  std::unique_ptr<harness::Program> Ssh(std::vector<std::string> more,
                                        std::vector<std::pair<std::string, std::string>> env = {}) const {
    harness::SpawnOptions o;
    o.program = "/usr/bin/ssh";
    o.args = SshArgs(std::move(more));
    o.env = std::move(env);
    o.line = harness::LineKind::kTerminal;
    return std::make_unique<harness::Program>(o);
  }

  static bool See(harness::Program& p, const std::string& text) {
    const auto until = Clock::now() + kPatience;
    while (harness::StripAnsi(p.Line().Output()).find(text) == std::string::npos) {
      if (Clock::now() > until || p.Exited()) {
        p.Pump(100);
        return harness::StripAnsi(p.Line().Output()).find(text) != std::string::npos;
      }
      p.Pump(100);
    }
    return true;
  }

  bool WaitForFrontDoors(std::size_t count) const {
    const auto until = Clock::now() + kPatience;
    while (FrontDoorsIn(game_.Path()).size() != count) {
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }

  HostedGame game_;
  std::string user_;
  std::string dir_;
  std::string wrapper_;
  std::string recipe_;
  std::string sockets_;
  int port_ = 0;
  std::unique_ptr<harness::Program> sshd_;
};

TEST_F(SshRecipe, APlayerGetsTheGameAndNothingElse) {
  if (!StartSshd()) GTEST_SKIP() << "sshd cannot start here";
  // An agent for the client to offer (ssh -A).
  const std::string agent = Sockets() + "/agent";
  const std::string control = Sockets() + "/control";
  harness::SpawnOptions a;
  a.program = "/usr/bin/ssh-agent";
  a.args = {"-D", "-a", agent};
  a.line = harness::LineKind::kPipes;
  harness::Program agentProgram(a);
  const auto until = Clock::now() + kPatience;
  while (!fs::exists(agent) && Clock::now() < until) agentProgram.Pump(50);
  ASSERT_TRUE(fs::exists(agent)) << "ssh-agent does not start";

  auto player = Ssh({"-tt", "-A", "-M", "-S", control}, {{"SSH_AUTH_SOCK", agent}});
  ASSERT_TRUE(See(*player, "Your name: ")) << player->Line().Output();
  ASSERT_TRUE(WaitForFrontDoors(1));
  ASSERT_TRUE(fs::exists(control)) << "the connection is not shared";
  // The front door has SSH's own word of the caller, and no agent.
  const pid_t door = FrontDoorsIn(game_.Path()).front();
  const std::string environment = ReadFile("/proc/" + std::to_string(door) + "/environ");
  EXPECT_NE(environment.find("SSH_CONNECTION="), std::string::npos);
  EXPECT_EQ(environment.find("SSH_AUTH_SOCK="), std::string::npos) << "agent forwarding was let through";

  // A second session on the same connection is refused (the client then
  // makes a connection of its own, which is let go here).
  {
    auto second = Ssh({"-tt", "-S", control});
    EXPECT_TRUE(See(*second, "Session open refused by peer")) << second->Line().Output();
  }
  EXPECT_TRUE(WaitForFrontDoors(1));

  // The player plays on.
  player->Line().Send("Ssh Pilot\r");
  ASSERT_TRUE(See(*player, "Password: "));
  player->Line().Send("ssh secret\r");
  EXPECT_TRUE(See(*player, "starting the game...")) << player->Line().Output();
  EXPECT_TRUE(See(*player, "Welcome Ssh Pilot!")) << player->Line().Output();

  // Forwarding a port back to the caller is refused.
  auto forward = Ssh({"-N", "-o", "ExitOnForwardFailure=yes", "-R", "0:127.0.0.1:" + std::to_string(port_)});
  const auto forwarded = forward->WaitExit(kPatience);
  ASSERT_TRUE(forwarded.has_value());
  EXPECT_NE(*forwarded, 0);
  EXPECT_NE(forward->Line().Output().find("forwarding failed"), std::string::npos) << forward->Line().Output();
}

TEST_F(SshRecipe, ConnectionsWithoutASessionOrWithoutAnAnswerAreClosed) {
  if (!StartSshd(2, 1)) GTEST_SKIP() << "sshd cannot start here";
  // ssh -N opens no session: the connection is closed by the server.
  auto idle = Ssh({"-N"});
  const auto status = idle->WaitExit(kPatience);
  ASSERT_TRUE(status.has_value()) << "ssh -N is still connected";
  EXPECT_NE(*status, 0);

  // A client that stops answering: the server gives up on it, and its front
  // door ends.
  auto player = Ssh({"-tt"});
  ASSERT_TRUE(See(*player, "Your name: ")) << player->Line().Output();
  ASSERT_TRUE(WaitForFrontDoors(1));
  player->Signal(SIGSTOP);
  EXPECT_TRUE(WaitForFrontDoors(0)) << "the front door of a silent client stays";
  player->Signal(SIGCONT);
}

TEST_F(SshRecipe, ACallerSeesNoPathOrInternalError) {
  if (!StartSshd()) GTEST_SKIP() << "sshd cannot start here";
  // A game whose players' file cannot be read.
  fs::remove(game_.Path() + "/" + kAccountsFile);
  fs::create_directory(game_.Path() + "/" + kAccountsFile);
  auto player = Ssh({"-tt"});
  ASSERT_TRUE(See(*player, "Your name: ")) << player->Line().Output();
  player->Line().Send("Ssh Pilot\r");
  ASSERT_TRUE(See(*player, "The game cannot be reached now. Please call again later.")) << player->Line().Output();
  player->WaitExit(kPatience);
  const std::string shown = player->Line().Output();
  EXPECT_EQ(shown.find(game_.Path()), std::string::npos) << shown;
  EXPECT_EQ(shown.find(kAccountsFile), std::string::npos) << shown;
  EXPECT_EQ(shown.find("directory"), std::string::npos) << shown;
  // The sysop finds the reason in the game's error file.
  EXPECT_NE(game_.Read("SLFRONT.ERR").find(kAccountsFile), std::string::npos) << game_.Read("SLFRONT.ERR");

  // A game directory that is not there at all.
  const std::string text = ReadFile(wrapper_);
  std::ofstream(wrapper_) << Replaced(text, "cd " + game_.Path(), "cd " + game_.Path() + "/gone");
  auto lost = Ssh({"-tt"});
  ASSERT_TRUE(See(*lost, "The game cannot be reached now.")) << lost->Line().Output();
  lost->WaitExit(kPatience);
  EXPECT_EQ(lost->Line().Output().find("/gone"), std::string::npos) << lost->Line().Output();
}

}  // namespace
}  // namespace starlane
