/*
 * Translates an errno into the run-time error codes and throws it as a GameError. The message
 * joins the file name and the system's text, while code and location travel separately for the
 * error trap. An errno without a case of its own, such as EBADF, becomes kErrOther.
 */
#include "gamedb/errors.h"

#include <cerrno>
#include <cstring>

namespace starlane {

GameError::GameError(int code, std::string location, const std::string& detail)
    : std::runtime_error(detail), code_(code), location_(std::move(location)) {}

int ErrorCodeFromErrno(int err) {
  switch (err) {
    case ENOENT: return kErrFileNotFound;
    case EIO: return kErrDeviceIO;
    case EINVAL:
    case ENAMETOOLONG: return kErrBadFileName;
    case EAGAIN: return kErrDeviceTimeout;
    case ENOSPC: return kErrDiskFull;
    case EACCES:
    case EPERM: return kErrPermission;
    default: return kErrOther;
  }
}

void ThrowFileError(int err, const std::string& location, const std::string& file) {
  throw GameError(ErrorCodeFromErrno(err), location, file + ": " + std::strerror(err));
}

}  // namespace starlane
