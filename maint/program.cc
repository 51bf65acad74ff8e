// The program SLMAINT around the daily run: the command line, the local
// screen, SL2.DAT, the headlines, and the end: with "/M" the program ends,
// otherwise it starts SL2 again with the same command line. "/LOCKTEST"
// runs the lock self-test of the game directory instead of a day. Handed a
// caller's session, it ends as soon as the caller hangs up.
#include "maint/program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "gamedb/clock.h"
#include "gamedb/name_index.h"
#include "gamedb/small_file.h"
#include "gamedb/text.h"
#include "maint/lock_check.h"
#include "maint/maintenance.h"

namespace starlane {
namespace {

constexpr const char* kCredit = "        Written by the Starlane developers for the sysops of today's BBSes";

constexpr int kLockTestWait = 120;

// "/LOCKTEST" or "/LOCKTEST=n": the seconds to wait for the second copy
// (1 to 3600); nothing when the command line does not ask for the test.
std::optional<int> LockTestWait(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    const std::string upper = ToUpper(a);
    if (upper.rfind("/LOCKTEST", 0) != 0) continue;
    if (upper.size() > 10 && upper[9] == '=') {
      const long long n = std::atoll(upper.c_str() + 10);
      if (n >= 1 && n <= 3600) return static_cast<int>(n);
    }
    return kLockTestWait;
  }
  return std::nullopt;
}

bool EndsAfterRun(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (ToUpper(a).find("/M") != std::string::npos) return true;
  }
  return false;
}

// "/REINDEX": the sysop's rebuild of the location index and check of the
// name index alone (after a game file was restored from a backup, say),
// without a day's run.
bool ReindexOnly(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (ToUpper(a) == "/REINDEX") return true;
  }
  return false;
}

// The local screen: the terminal SLMAINT runs at when it was started by
// hand, by a BBS event ("/M") or from a local session; after the hand-over
// from a caller's session, the console only when it is not the caller's line.
void AttachScreen(DoorSession& session, bool endAfter) {
  ParseCommandLine(session, session.run.commandArgs);
  if (endAfter || session.caller.localOption || session.run.commandArgs.empty()) session.terminal.local = true;
  AttachLocalConsole(session);
  const bool terminal = !session.terminal.local || ::isatty(STDOUT_FILENO) != 0;
  if (terminal) ShowStatusLine(session);
}

void ShowHeadlines(const Maintenance& m) {
  m.Show("");
  m.Show("");
  m.Show("             Starlane maintence program");
  m.Show(kCredit);
  m.Show("");
  m.Show("");
  m.Show("This program is run once per day.");
}

// The run under the error trap: a device input/output error is tried again,
// which goes on from the journal's last record of progress; any other error
// is logged and ends the program.
RunOutcome RunTrapped(DoorSession& session, Maintenance& m) {
  for (int attempt = 0;; ++attempt) {
    try {
      return RunDailyMaintenance(m);
    } catch (const GameError& e) {
      const int location = TrapLocationOf(e);
      if (e.code() != kErrDeviceIO || attempt >= kDeviceRetries) UntrappedError(session, e.code(), location, e.what());
      TrapError(session, e.code(), location);  // the debug line; returns for a retry
      if (session.run.waiter) session.run.waiter->Sleep(50);
    }
  }
}

// A replacement file older than this was left by a program that was
// stopped while it replaced a small file.
constexpr int kLeftReplacementMinutes = 10;

// The day's run: the run lock (waiting for a run under way), then the run
// or the finding that the day is done.
void RunTheDay(DoorSession& session, Maintenance& m) {
  const RunLock lock(m.files, [&m] { m.Show("Another maintenance run is under way; waiting for it to end..."); });
  Journal journal(m.files);
  m.journal = &journal;
  m.data = GameData::Open(m.files);
  m.today = DayNumber(ReadClock(), m.data.GetGeneral().StartYear);
  for (const std::string& name : RemoveLeftReplacements(m.files.directory, kLeftReplacementMinutes)) {
    LogForSysop(m.files, name + " was left by a program that was stopped: removed");
  }
  if (RunTrapped(session, m) == RunOutcome::kAlreadyDone) m.Show("Today's maintenance has already been run.");
  m.journal = nullptr;
  m.data.Sync();
  m.data.Close();
}

// The descriptor of the caller's connection when SL2 handed a caller's
// session over: standard input, or the socket the drop file names. Nothing
// for a local session, a serial port (its carrier is SL2's to watch when it
// starts again) or a drop file that cannot be read.
std::optional<int> CallerDescriptor(DoorSession& session) {
  if (session.terminal.local) return std::nullopt;
  session.run.quietStart = true;
  try {
    ReadDropFile(session);
  } catch (const QuietStartFailure&) {
    return std::nullopt;
  }
  session.run.quietStart = false;
  if (session.terminal.local || !session.caller.useFossil) return std::nullopt;
  return session.caller.lineHandle >= 0 ? session.caller.lineHandle : STDIN_FILENO;
}

bool HungUp(const pollfd& caller) {
  return HangupSignalled() || (caller.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

// A caller's visit waits for the run, which may take long (another node's
// run under way, a big galaxy). The run goes on in a process of its own,
// out of the caller's session; this one waits for it or for the caller to
// hang up, whichever comes first. A caller who hangs up ends the visit at
// once, as a BBS expects, and the run still finishes the day. Nothing is
// read from the caller's line: what the caller types goes to SL2.
void RunBesideTheCaller(DoorSession& session, Maintenance& m, int callerFd) {
  int done[2];
  if (::pipe2(done, O_CLOEXEC) != 0) return RunTheDay(session, m);
  const pid_t run = ::fork();
  if (run < 0) {
    ::close(done[0]);
    ::close(done[1]);
    return RunTheDay(session, m);
  }
  if (run == 0) {
    ::close(done[0]);
    ::setsid();  // neither the line's hang-up nor the BBS's end of the door reaches it
    // A hang-up that came before the line was left is the caller's, not the run's.
    ForgetHangup();
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (const int fd : {static_cast<int>(STDIN_FILENO), static_cast<int>(STDOUT_FILENO), callerFd}) {
      if (null >= 0 && fd != null) ::dup2(null, fd);
    }
    RunTheDay(session, m);
    EndProgram(session, 0);  // the end of `done` closes with the process
  }
  ::close(done[1]);
  for (;;) {
    pollfd fds[2] = {{done[0], POLLIN, 0}, {callerFd, POLLRDHUP, 0}};
    const int n = ::poll(fds, 2, -1);
    if (n < 0 && errno != EINTR) break;
    if (HungUp(fds[1])) {
      ::close(done[0]);
      m.Show("The caller hung up; the maintenance run goes on without the call.");
      EndProgram(session, 0);
    }
    if (fds[0].revents != 0) break;  // the run ended
  }
  ::close(done[0]);
  int status = 0;
  while (::waitpid(run, &status, 0) < 0 && errno == EINTR) {
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  if (code != 0) EndProgram(session, code);  // the run's error is in ERRORS.DOR
}

}  // namespace

void RunMaintenanceProgram(DoorSession& session) {
  if (const auto wait = LockTestWait(session.run.commandArgs)) {
    AttachScreen(session, true);
    const auto show = [&session](std::string_view line) { ShowLocal(session, std::string(line) + "\r\n"); };
    EndProgram(session, LockCheckStatus(RunLockCheck(session.run.gameDirectory, *wait, show)));
  }
  const bool reindex = ReindexOnly(session.run.commandArgs);
  const bool endAfter = reindex || EndsAfterRun(session.run.commandArgs);
  AttachScreen(session, endAfter);

  Maintenance m;
  ReadSessionConfig(session);
  m.config = session.run.config;
  m.files = SessionFiles(session, m.config.IsNetwork());
  m.show = [&session](std::string_view line) { ShowLocal(session, std::string(line) + "\r\n"); };
  m.files.notice = [&m](const std::string& line) { m.Show(line); };
  session.run.hooks.closeAllFiles = [&m] { m.data.Close(); };
  session.run.hooks.closeGameData = CloseGameDataHook(m.data);

  if (reindex) {
    m.data = GameData::Open(m.files);
    m.Show("Rebuilding the location index " + std::string(kLocationIndexFile) + "...");
    m.data.RebuildLocationIndex();
    m.Show("The location index is rebuilt.");
    m.Show("Checking the name index " + std::string(kNameIndexFile) + "...");
    m.Show(CheckNameIndex(m.files, m.data) ? "The name index is rebuilt." : "The name index agrees with the records.");
    m.data.Close();
    EndProgram(session, 0);
  }
  ShowHeadlines(m);
  const std::optional<int> caller = endAfter ? std::nullopt : CallerDescriptor(session);
  if (caller) {
    RunBesideTheCaller(session, m, *caller);
  } else {
    RunTheDay(session, m);
  }
  if (endAfter) EndProgram(session, 0);
  HandOver(session, "SL2");
}

}  // namespace starlane
