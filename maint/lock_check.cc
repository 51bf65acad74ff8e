/*
 * Tests whether two processes sharing a directory see each other's byte locks and renamed files.
 * Run tries byte 0 of the lock file: the copy that gets it goes through RunFirst, a copy refused
 * goes through RunSecond. The first holds bytes 0 and 3, the second bytes 1 and 2, and each probes
 * the other's. Progress in the status files goes in a fixed order: first 1, second 1, first 2,
 * second 3, first 4, second 5. What the other copy is to check must be in place before the step is
 * announced, since it checks as soon as it reads the step.
 */
#include "maint/lock_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "gamedb/byte_lock.h"
#include "gamedb/errors.h"
#include "gamedb/small_file.h"

namespace starlane {
namespace {

constexpr const char* kLockFile = "SLLOCK.TST";
constexpr const char* kFirstFile = "SLLOCK.A";
constexpr const char* kSecondFile = "SLLOCK.B";
constexpr const char* kProbeFile = "SLLOCK.DAT";
// The limit of each wait once the copies have met; the caller's waitSeconds covers only the wait
// for a partner to appear.
constexpr int kStepSeconds = 30;
constexpr auto kPoll = std::chrono::milliseconds(100);

// What a copy last said in its file: "<token> <step> <who>" or
// "<token> fail <why>".
struct Said {
  std::string token;
  // Stays 0 for a failure or an unreadable file, below the steps waited for (1 to 5).
  int step = 0;
  bool failed = false;
  std::string rest;
};

class Check {
 public:
  Check(std::string directory, const std::function<void(std::string_view)>& show)
      : directory_(std::move(directory)), show_(show) {
    // The zeroed buffer and the size less one keep the name terminated even when it is cut short.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) std::snprintf(host, sizeof host, "this machine");
    who_ = std::string(host) + ", process " + std::to_string(::getpid());
  }
  ~Check() {
    if (fd_ >= 0) ::close(fd_);
  }

  LockCheckOutcome Run(int waitSeconds) {
    // Nothing is written to this file: a byte lock may lie beyond the end of a file, so bytes 0 to
    // 3 can be locked while it is empty.
    fd_ = ::open(Path(kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return Fail(std::string(kLockFile) + " cannot be opened: " + std::strerror(errno));
    const int first = SetByteLock(fd_, F_WRLCK, 0, 1, false);
    if (first == 0) return RunFirst(waitSeconds);
    // POSIX allows either error for a lock held by another process; a different one means that
    // locking itself failed here.
    if (first == EAGAIN || first == EACCES) return RunSecond(waitSeconds);
    return Fail(std::string("a lock in ") + kLockFile + " was refused: " + std::strerror(first));
  }

 private:
  std::string Path(const char* name) const { return directory_ + "/" + name; }

  // Tries the lock and gives it back at once if it was free. Ask only about bytes this copy does
  // not hold: the unlock would drop its own lock too.
  bool Busy(short type, off_t byte) {
    const int err = SetByteLock(fd_, type, byte, 1, false);
    if (err == 0) SetByteLock(fd_, F_UNLCK, byte, 1, false);
    return err == EAGAIN || err == EACCES;
  }

  void Say(const char* file, int step) { Publish(file, token_ + " " + std::to_string(step) + " " + who_); }

  // A failed write is shown but does not end the check; the other copy just sees no new step.
  void Publish(const char* file, const std::string& text) {
    try {
      ReplaceFile(Path(file), text + "\n", file);
    } catch (const GameError& e) {
      show_(std::string("Cannot write ") + file + ": " + e.what());
    }
  }

  // A missing or unreadable file gives an empty token, which WaitFor takes as "nothing said yet"
  // and polls again. "4711 2 a test" gives token 4711, step 2 and rest "a test"; "4711 fail why"
  // sets `failed` and leaves the step at 0.
  static Said Read(const std::string& path) {
    Said said;
    std::optional<std::string> text;
    try {
      text = ReadWholeFile(path, path);
    } catch (const GameError&) {
      return said;
    }
    if (!text) return said;
    std::istringstream in(*text);
    std::string step;
    in >> said.token >> step;
    said.failed = step == "fail";
    if (!said.failed) said.step = std::atoi(step.c_str());
    std::getline(in >> std::ws, said.rest);
    return said;
  }

  // Waits until the other copy's file names `token_` (or, with `follow`,
  // any token, which becomes ours) at `step` or beyond. False, with
  // `failure_` set, when it reports a failure or the time runs out.
  bool WaitFor(const char* file, int step, int seconds, bool follow = false) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      const Said said = Read(Path(file));
      if (!said.token.empty() && (said.token == token_ || follow)) {
        if (said.failed) {
          failure_ = "the other copy reports: " + said.rest;
          return false;
        }
        // A later step counts as well, so a step replaced by the next one between two polls is not
        // missed.
        if (said.step >= step) {
          if (follow) token_ = said.token;
          partner_ = said.rest;
          return true;
        }
      }
      std::this_thread::sleep_for(kPoll);
    }
    // Empty after a timeout, so callers can tell it from a failure the other copy reported.
    failure_.clear();
    return false;
  }

  // With `myFile` the reason also goes to the other copy, whose WaitFor then stops at once instead
  // of running out its time. Without a token there is nothing the other would recognise, so
  // nothing is written.
  LockCheckOutcome Fail(const std::string& why, const char* myFile = nullptr) {
    if (myFile != nullptr && !token_.empty()) Publish(myFile, token_ + " fail " + why);
    show_("Lock test FAILED: " + why + ".");
    show_("Do not play the game from several machines on this directory.");
    return LockCheckOutcome::kFailed;
  }

  LockCheckOutcome NoPartner(int waitSeconds) {
    show_("Lock test: no second copy came within " + std::to_string(waitSeconds) + " seconds.");
    show_("Start SLMAINT /LOCKTEST on the other machine at the same time. If it runs there already,");
    show_("its locks are not seen here: do not play the game from several machines on this directory.");
    return LockCheckOutcome::kNoPartner;
  }

  LockCheckOutcome Passed() {
    show_("Lock test passed: locks and files replaced by a rename work between this copy (" + who_ +
          ") and the other (" + partner_ + ").");
    return LockCheckOutcome::kPassed;
  }

  LockCheckOutcome RunFirst(int waitSeconds) {
    std::random_device random;
    // Digits only, without a space, so that Read gets it back as one word.
    token_ = std::to_string(random()) + std::to_string(::getpid());
    show_("Lock test: this is the first copy (" + who_ + "); waiting for the second...");
    // What a stopped test left; the second copy writes only once byte 3 is held.
    for (const char* name : {kSecondFile, kProbeFile}) ::unlink(Path(name).c_str());
    Say(kFirstFile, 1);
    if (SetByteLock(fd_, F_WRLCK, 3, 1, false) != 0) return Fail("a free lock could not be taken");
    if (!WaitFor(kSecondFile, 1, waitSeconds)) {
      // Another copy that took the same lock at the same time says so.
      if (Read(Path(kFirstFile)).token != token_) {
        return Fail("another copy took the same lock at the same time: locks are not shared between them", kFirstFile);
      }
      return failure_.empty() ? NoPartner(waitSeconds) : Fail(failure_);
    }
    show_("The second copy is " + partner_ + ".");
    if (!Busy(F_WRLCK, 1)) return Fail("the other copy's write lock was not seen here", kFirstFile);
    if (Busy(F_RDLCK, 2)) return Fail("a read lock was refused beside the other copy's read lock", kFirstFile);
    if (!Busy(F_WRLCK, 2)) return Fail("the other copy's read lock did not keep out a write lock", kFirstFile);
    // Written twice so that the second write replaces an existing file. Step 2 comes after both,
    // as it sends the second copy to read the result.
    Publish(kProbeFile, "old");
    Publish(kProbeFile, token_ + " 0 replaced");
    Say(kFirstFile, 2);
    if (!WaitFor(kSecondFile, 3, kStepSeconds)) return Fail(failure_.empty() ? "the other copy stopped" : failure_);
    // Released before step 4 is announced, because the second copy tries byte 0 on reading that
    // step.
    SetByteLock(fd_, F_UNLCK, 0, 1, false);
    SetByteLock(fd_, F_UNLCK, 3, 1, false);
    Say(kFirstFile, 4);
    if (!WaitFor(kSecondFile, 5, kStepSeconds)) return Fail(failure_.empty() ? "the other copy stopped" : failure_);
    // Step 5 is the second copy's last use of the files, so they can go now.
    for (const char* name : {kFirstFile, kSecondFile, kProbeFile, kLockFile}) ::unlink(Path(name).c_str());
    return Passed();
  }

  LockCheckOutcome RunSecond(int waitSeconds) {
    show_("Lock test: this is the second copy (" + who_ + ").");
    // Both locks must be held before step 1 is announced below: the first copy probes bytes 1 and
    // 2 on reading it.
    if (SetByteLock(fd_, F_WRLCK, 1, 1, false) != 0 || SetByteLock(fd_, F_RDLCK, 2, 1, false) != 0) {
      return Fail("a free lock could not be taken");
    }
    // The first copy holds byte 3 once its file is written: an older file
    // (of a test that was stopped) is not taken for it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    while (!Busy(F_WRLCK, 3)) {
      if (std::chrono::steady_clock::now() >= until) return NoPartner(waitSeconds);
      std::this_thread::sleep_for(kPoll);
    }
    if (!WaitFor(kFirstFile, 1, kStepSeconds, true))
      return Fail(failure_.empty() ? "the other copy stopped" : failure_);
    show_("The first copy is " + partner_ + ".");
    Say(kSecondFile, 1);
    if (!WaitFor(kFirstFile, 2, kStepSeconds)) return Fail(failure_.empty() ? "the other copy stopped" : failure_);
    if (!Busy(F_WRLCK, 0)) return Fail("the other copy's write lock was not seen here", kSecondFile);
    const Said probe = Read(Path(kProbeFile));
    // The old contents would read as token "old" with an empty rest; the new ones carry the shared
    // token and "replaced".
    if (probe.token != token_ || probe.rest != "replaced") {
      return Fail("a file replaced by a rename on the other machine was not read with its new contents", kSecondFile);
    }
    Say(kSecondFile, 3);
    if (!WaitFor(kFirstFile, 4, kStepSeconds)) return Fail(failure_.empty() ? "the other copy stopped" : failure_);
    if (Busy(F_WRLCK, 0)) return Fail("a lock that the other copy released could not be taken", kSecondFile);
    Say(kSecondFile, 5);
    return Passed();
  }

  std::string directory_;
  // A reference: the caller's function must outlive this object.
  const std::function<void(std::string_view)>& show_;
  std::string who_;
  // Names this test in the files; made by the first copy and empty in the second until WaitFor
  // adopts it.
  std::string token_;
  std::string partner_;
  std::string failure_;
  int fd_ = -1;
};

}  // namespace

LockCheckOutcome RunLockCheck(const std::string& directory, int waitSeconds,
                              const std::function<void(std::string_view)>& show) {
  // An empty directory would turn the paths into "/SLLOCK.TST", at the root of the file system.
  Check check(directory.empty() ? "." : directory, show);
  return check.Run(waitSeconds);
}

int LockCheckStatus(LockCheckOutcome outcome) {
  switch (outcome) {
    case LockCheckOutcome::kPassed: return 0;
    case LockCheckOutcome::kFailed: return 1;
    case LockCheckOutcome::kNoPartner: break;
  }
  return 2;
}

}  // namespace starlane
