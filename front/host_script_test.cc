// host.sh as a sysop runs it, in the part that needs no build: it stops
// with a message naming the port when one of its two ports is in use, also
// from a directory whose path holds blanks.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/harness.h"
#include "testing/program_runs.h"

namespace starlane {
namespace {

namespace fs = std::filesystem;

// A socket listening on a free loopback port, for as long as it lives.
class BusyPort {
 public:
  BusyPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no port");
    }
    port_ = ntohs(address.sin_port);
  }
  ~BusyPort() { ::close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(HostScript, StopsWithAMessageWhenEitherPortIsInUse) {
  const std::string root = harness::MakeTestDirectory("host script") + "/star lane";
  fs::create_directories(root);
  for (const char* file : {"host.sh", "packages.sh"}) {
    fs::copy_file(std::string(STARLANE_SOURCE_DIR) + "/" + file, root + "/" + file);
  }
  BusyPort busy;
  const struct {
    std::string telnet;
    std::string web;
  } cases[] = {
      {std::to_string(busy.Port()), "0"},
      {"0", std::to_string(busy.Port())},
  };
  for (const auto& c : cases) {
    harness::SpawnOptions o;
    o.program = "/bin/bash";
    o.args = {root + "/host.sh"};
    o.env = {{"STARLANE_TELNET_PORT", c.telnet}, {"STARLANE_WEB_PORT", c.web}};
    o.line = harness::LineKind::kPipes;
    harness::Program host(o);
    const auto status = host.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_NE(host.Errors().Output().find("port " + std::to_string(busy.Port()) + " on 127.0.0.1 is in use"),
              std::string::npos)
        << host.Errors().Output() << host.Line().Output();
    // Nothing was built or made.
    EXPECT_FALSE(fs::exists(root + "/build"));
    EXPECT_FALSE(fs::exists(root + "/hostgame"));
  }
  std::error_code ec;
  fs::remove_all(fs::path(root).parent_path(), ec);
}

}  // namespace
}  // namespace starlane
