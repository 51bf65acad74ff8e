// SLMAINT /LOCKTEST: a self-test of the game directory for games whose nodes
// run on several machines sharing it (a network file system). Run at the
// same time on two machines (or twice on one), the two copies find each
// other through the directory and check what the game relies on there:
//
//   - a byte-range write lock taken by one copy keeps the other from taking
//     it, a read lock is shared but keeps a write lock out, and a released
//     lock can be taken by the other copy;
//   - a file replaced by a rename on one machine is read with its new
//     contents on the other.
//
// The first copy to start holds byte 0 of SLLOCK.TST (and byte 3 once it
// has written its file); each copy tells the other how far it has got in
// SLLOCK.A or SLLOCK.B (replaced by a rename each time, read afresh by the
// other). The files of a test that passed are removed at its end.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace starlane {

enum class LockCheckOutcome {
  kPassed,     // both copies saw every lock and every replacement
  kFailed,     // something did not hold (the lines say what)
  kNoPartner,  // no second copy came within the wait
};

// Runs the check in `directory`, waiting at most `waitSeconds` for the
// other copy; `show` gets each line of the report, the last one the verdict.
LockCheckOutcome RunLockCheck(const std::string& directory, int waitSeconds,
                              const std::function<void(std::string_view)>& show);

// The exit status of SLMAINT for an outcome: 0 passed, 1 failed, 2 no partner.
int LockCheckStatus(LockCheckOutcome outcome);

}  // namespace starlane
