/*
 * Formats news stamps and appends to or empties the news file; the switchable append checks the
 * general record, then hands the line to the unconditional one.
 */
#include "gamedb/news.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "gamedb/errors.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane {

std::string NewsStamp(const ClockReading& now) { return TimeText(now) + " " + DateText(now); }

bool AppendNews(const FileOptions& options, GameData& data, const std::string& line) {
  if (data.GetGeneral().SysopMessagesOff != 0) return false;
  AppendNewsUnconditionally(options, line);
  return true;
}

void AppendNewsUnconditionally(const FileOptions& options, const std::string& line) {
  options.TraceOpening(kNewsFile);
  AppendTextLine(options.PathOf(kNewsFile), line);
}

void ClearNews(const FileOptions& options) {
  options.TraceOpening(kNewsFile);
  // O_TRUNC empties an existing file and O_CREAT makes a missing one, so either way an empty file
  // is left.
  int fd = ::open(options.PathOf(kNewsFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) ThrowFileError(errno, "ClearNews", kNewsFile);
  ::close(fd);
}

}  // namespace starlane
