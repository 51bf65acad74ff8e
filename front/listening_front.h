// Tests and benchmarks of SLFRONT's listening server: the real SLFRONT on
// ports it chose, and raw clients of the test's own from any loopback
// address.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "front/hosted_game.h"
#include "testing/harness.h"
#include "testing/program_runs.h"

namespace starlane {

inline constexpr std::chrono::seconds kServerPatience{30};

// The real SLFRONT serving `game` on ports it chose.
class ListeningFront {
 public:
  // `measured`: the server's memory is measured, so the address
  // sanitizer's quarantine of freed memory (of a sanitized build) is off.
  // `program`: the SLFRONT to run (SL2 is looked for beside it).
  ListeningFront(const HostedGame& game, std::vector<std::string> options = {}, bool measured = false,
                 const std::string& program = Bin("SLFRONT"))
      : site_(game.Path() + "/site page") {
    std::filesystem::create_directories(site_);
    std::ofstream(site_ + "/index.html") << "<!doctype html><title>Starlane</title><p>the page</p>\n";
    std::vector<std::string> args{"/TELNET=127.0.0.1:0", "/WEB=127.0.0.1:0", "/SITE=" + site_};
    args.insert(args.end(), options.begin(), options.end());
    harness::SpawnOptions o = harness::SpawnOnDay(game.Path(), 0, program, args);
    o.line = harness::LineKind::kPipes;
    for (auto& [name, value] : o.env) {
      if (measured && name == "ASAN_OPTIONS") value += ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
    }
    program_ = std::make_unique<harness::Program>(o);
    if (!program_->Line().WaitFor("SLFRONT: web on ")) throw std::runtime_error("SLFRONT does not listen");
    program_->Line().WaitFor("\n");
    std::smatch m;
    const std::string said = program_->Line().Output();
    if (!std::regex_search(said, m,
                           std::regex("telnet on 127\\.0\\.0\\.1:(\\d+)[\\s\\S]*web on 127\\.0\\.0\\.1:(\\d+)"))) {
      throw std::runtime_error("SLFRONT said: " + said);
    }
    telnet_ = std::stoi(m[1]);
    web_ = std::stoi(m[2]);
  }
  ~ListeningFront() {
    if (!program_->Exited()) program_->Signal(SIGTERM);
    program_->WaitExit();
  }
  int TelnetPort() const { return telnet_; }
  int WebPort() const { return web_; }
  harness::Program& Process() { return *program_; }
  // The server's resident memory.
  long RssKiB() const {
    std::ifstream status("/proc/" + std::to_string(program_->Pid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }

 private:
  std::string site_;
  std::unique_ptr<harness::Program> program_;
  int telnet_ = 0;
  int web_ = 0;
};

// A client of the test's own, from a loopback address of its choice.
class RawClient {
 public:
  RawClient(const std::string& from, int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
      throw std::runtime_error("cannot connect from " + from);
    }
  }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // False once the server has closed the connection.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Reads for at most `wait`; false when the server closed the connection.
  bool Pump(std::chrono::milliseconds wait) {
    if (closed_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return true;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    received_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  bool See(const std::string& text, std::chrono::milliseconds timeout = kServerPatience) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto at = received_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > until || !Pump(std::chrono::milliseconds(100)))
        return received_.find(text, seen_) != std::string::npos;
    }
  }
  // True when the server closes the connection within `timeout`.
  bool ClosedWithin(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      if (!Pump(std::chrono::milliseconds(100))) return true;
    }
    return false;
  }
  bool Closed() const { return closed_; }
  const std::string& Received() const { return received_; }
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
  std::string received_;
  std::size_t seen_ = 0;
  bool closed_ = false;
};

}  // namespace starlane
