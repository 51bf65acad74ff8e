/*
 * Runs a child program and exchanges bytes with it from a single thread. The constructor opens the
 * descriptors, forks and hands the child's ends to exec; after that Pump does all the reading,
 * appending to the buffer of whichever channel has data. WaitFor and WaitExit call it in slices of
 * at most 50 ms, so output on the console or standard error keeps draining while the test waits on
 * the line. Exited reaps the child once and keeps the result in status_; Signal and the destructor
 * ask it before they use pid_.
 */
#include "testing/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace starlane::harness {
namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

void CloseFd(int& fd) {
  // Clearing the descriptor makes a second call do nothing; closing the old number again could hit
  // a file opened since.
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// In the child: directory, environment, exec. Never returns.
[[noreturn]] void StartChild(const SpawnOptions& o) {
  // _exit skips the exit handlers and stdio buffers copied from the test process, which would
  // otherwise run or be written twice.
  if (!o.directory.empty() && ::chdir(o.directory.c_str()) != 0) ::_exit(126);
  ::signal(SIGPIPE, SIG_DFL);  // as a program is started outside the tests
  for (const auto& [name, value] : o.env) ::setenv(name.c_str(), value.c_str(), 1);
  std::vector<std::string> words{o.program};
  words.insert(words.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::execv(o.program.c_str(), argv.data());
  ::_exit(127);
}

void MoveTo(int from, int to) {
  // dup2 onto the same number does nothing and would leave close-on-exec set, so the program would
  // start without its line.
  if (from == to) {
    ::fcntl(to, F_SETFD, 0);  // keep it across exec
    return;
  }
  ::dup2(from, to);
}

}  // namespace

void Channel::Send(std::string_view bytes) {
  sentAt_ = received_.size();
  std::size_t done = 0;
  while (done < bytes.size() && writeFd_ >= 0) {
    const ssize_t n = ::write(writeFd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      program_->Pump(50);  // let the program read while its input is full
    } else {
      // A closed line (EPIPE) ends here: the remaining bytes are dropped without an error.
      break;
    }
  }
}

bool Channel::WaitFor(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto at = received_.find(text, mark_);
    if (at != std::string::npos) {
      mark_ = at + text.size();
      return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Nothing more can arrive on an ended channel, so there is no need to sit out the deadline. A
    // hit here goes round again, so that the search at the top moves mark_.
    if (ended_ && program_->Exited()) {
      program_->Pump(0);
      if (received_.find(text, mark_) == std::string::npos) return false;
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    program_->Pump(static_cast<int>(std::min<long long>(left, 50)));
  }
}

void Channel::Close() {
  // A terminal or socket uses one descriptor both ways, which must be closed once.
  if (readFd_ == writeFd_) {
    CloseFd(readFd_);
    writeFd_ = -1;
  } else {
    CloseFd(readFd_);
    CloseFd(writeFd_);
  }
  ended_ = true;
}

Program::Program(const SpawnOptions& o) : kind_(o.line), keyAtFarewell_(o.keyAtFarewell) {
  // A key sent as the program ends meets a closed line: an error, no signal.
  ::signal(SIGPIPE, SIG_IGN);
  line_.program_ = console_.program_ = errors_.program_ = this;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(o.rows);
  ws.ws_col = static_cast<unsigned short>(o.columns);

  if (o.line == LineKind::kTerminal) {
    int master = -1;
    pid_ = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid_ < 0) Fail("forkpty");
    if (pid_ == 0) StartChild(o);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    line_.readFd_ = line_.writeFd_ = master;
    console_.ended_ = errors_.ended_ = true;
    return;
  }

  int consoleMaster = -1;
  int consoleSlave = -1;
  if (o.console) {
    if (::openpty(&consoleMaster, &consoleSlave, nullptr, nullptr, &ws) != 0) Fail("openpty");
    ::fcntl(consoleMaster, F_SETFD, FD_CLOEXEC);
    ::fcntl(consoleSlave, F_SETFD, FD_CLOEXEC);
  }
  int errPipe[2] = {-1, -1};
  if (!o.console && ::pipe2(errPipe, O_CLOEXEC) != 0) Fail("pipe");

  int ours = -1;
  int theirs = -1;
  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  if (o.line == LineKind::kSocket) {
    int pair[2];
    // Without close-on-exec the program would inherit the test's end and never see a hang-up. The
    // copies dup2 makes do not carry the flag.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair");
    ours = pair[0];
    theirs = pair[1];
  } else {
    if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0) Fail("pipe");
  }

  pid_ = ::fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    ::setsid();
    // setsid has left the child without a controlling terminal, a condition for TIOCSCTTY to give
    // it this one.
    if (o.console) {
      ::ioctl(consoleSlave, TIOCSCTTY, 0);
      ::dup2(consoleSlave, 2);
    } else {
      ::dup2(errPipe[1], 2);
    }
    if (o.line == LineKind::kSocket) {
      if (o.lineDescriptor >= 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        MoveTo(theirs, o.lineDescriptor);
      } else {
        ::dup2(theirs, 0);
        ::dup2(theirs, 1);
      }
    } else {
      ::dup2(inPipe[0], 0);
      ::dup2(outPipe[1], 1);
    }
    StartChild(o);
  }

  if (o.console) {
    ::close(consoleSlave);
    console_.readFd_ = console_.writeFd_ = consoleMaster;
  } else {
    console_.ended_ = true;
  }
  // The test must drop its copy of the child's end, or reading would never meet end of file.
  if (errPipe[1] >= 0) {
    ::close(errPipe[1]);
    errors_.readFd_ = errPipe[0];
  } else {
    errors_.ended_ = true;
  }
  if (o.line == LineKind::kSocket) {
    ::close(theirs);
    line_.readFd_ = line_.writeFd_ = ours;
  } else {
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    line_.writeFd_ = inPipe[1];
    line_.readFd_ = outPipe[0];
  }
}

Program::~Program() {
  if (!Exited()) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  for (Channel* c : {&line_, &console_, &errors_}) c->Close();
}

void Program::Pump(int ms) {
  std::vector<pollfd> fds;
  std::vector<Channel*> owners;
  for (Channel* c : {&line_, &console_, &errors_}) {
    // An ended descriptor would make poll return at once every time.
    if (c->readFd_ >= 0 && !c->ended_) {
      fds.push_back({c->readFd_, POLLIN, 0});
      owners.push_back(c);
    }
  }
  if (fds.empty()) {
    // Sleeping here keeps callers that loop on Pump from spinning when no channel is left.
    if (ms > 0) ::poll(nullptr, 0, ms);
    return;
  }
  if (::poll(fds.data(), fds.size(), ms) <= 0) return;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      owners[i]->received_.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      owners[i]->ended_ = true;  // EIO on a pty master once the child is gone
    }
  }
}

bool Program::Exited() {
  if (status_) return true;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r != pid_) return false;
  // An exit code of 3 stays 3; a kill by signal 9 gives 128 + 9 = 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

std::optional<int> Program::WaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!Exited()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    Pump(50);
    // Send moves sentAt_ to the end of what has arrived, so one farewell is answered once.
    if (keyAtFarewell_ && line_.writeFd_ >= 0 &&
        StripAnsi(std::string_view(line_.received_).substr(line_.sentAt_)).find("Returning to ") != std::string::npos) {
      line_.Send("\r");
    }
  }
  Pump(0);
  return status_;
}

void Program::Signal(int sig) {
  if (!Exited()) ::kill(pid_, sig);
}

std::string StripAnsi(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1b') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t j = i + 2;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
        // j stands on the final byte and the loop steps past it: ESC[1;31mHi becomes Hi. A
        // sequence cut off at the end is dropped, so the result for a longer input still begins
        // with this one.
        i = j;
      } else {
        ++i;  // ESC 7, ESC 8 and the like
      }
      continue;
    }
    if (c == '\r') continue;
    out += c;
  }
  return out;
}

}  // namespace starlane::harness
