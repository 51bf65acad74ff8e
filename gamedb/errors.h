// Errors of file and device operations.
//
// A failed operation throws GameError carrying the run-time error code that
// each program's error trap keys on (53 file not found, 57 device I/O error,
// 64 bad file name, 24 device time-out, 6 overflow, 61 disk full, 70
// permission denied, 62 damaged file, 75 anything else) and the location of
// the operation, a short name such as "GetRecord SLDATA.DAT". Expected
// conditions (an optional file that is missing) are results, not errors.
#pragma once

#include <stdexcept>
#include <string>

namespace starlane {

// The error log of the game, the editor and the maintenance run.
inline constexpr const char* kErrorLogFile = "ERRORS.DOR";

enum ErrorCode : int {
  kErrOverflow = 6,
  kErrDeviceTimeout = 24,
  kErrFileNotFound = 53,
  kErrDeviceIO = 57,
  kErrDiskFull = 61,
  kErrDamagedFile = 62,
  kErrBadFileName = 64,
  kErrPermission = 70,
  kErrOther = 75,
};

class GameError : public std::runtime_error {
 public:
  GameError(int code, std::string location, const std::string& detail);
  int code() const { return code_; }
  const std::string& location() const { return location_; }

 private:
  int code_;
  std::string location_;
};

// Maps an errno value onto the run-time code of the error trap.
int ErrorCodeFromErrno(int err);

// Throws GameError for errno `err` at `location`, naming `file`.
[[noreturn]] void ThrowFileError(int err, const std::string& location, const std::string& file);

}  // namespace starlane
