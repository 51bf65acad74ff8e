/*
 * Keeps the news file, a run of text lines that grows at its end and is cut from its front.
 * Writers take a hold on the file first: a shared one to append, the sole one to clear it or
 * delete lines. The size and checksum queries take no hold; together they can tell whether a given
 * line landed past a size noted earlier.
 */
#include "gamedb/news.h"

#include <sys/stat.h>

#include <algorithm>

#include "gamedb/errors.h"
#include "gamedb/small_file.h"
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
  const SmallFileHold hold(options, kNewsFile, SmallFileHold::Kind::kShared);
  options.TraceOpening(kNewsFile);
  AppendTextLine(options.PathOf(kNewsFile), line);
}

long long NewsSize(const FileOptions& options) {
  struct stat st {};
  if (::stat(options.PathOf(kNewsFile).c_str(), &st) != 0) return 0;
  return static_cast<long long>(st.st_size);
}

bool NewsHasLine(const FileOptions& options, long long from, std::uint64_t sum) {
  const auto lines = ReadTextLines(options.PathOf(kNewsFile));
  if (!lines) return false;
  // Each line's end is CR LF, as written.
  long long at = 0;
  // A file now shorter than `from` was cut after that offset was noted, so the offset no longer
  // marks a place and every line is compared.
  const bool shorter = NewsSize(options) < from;
  for (const std::string& line : *lines) {
    if ((shorter || at >= from) && Fnv1a(line) == sum) return true;
    // Lines of 10 and 20 characters put the line starts at bytes 0, 12 and 34, so `from` 12 passes
    // over just the first.
    at += static_cast<long long>(line.size()) + 2;
  }
  return false;
}

void ClearNews(const FileOptions& options) {
  const SmallFileHold hold(options, kNewsFile, SmallFileHold::Kind::kSole);
  options.TraceOpening(kNewsFile);
  ReplaceFile(options.PathOf(kNewsFile), "", kNewsFile);
}

bool DeleteNewsLines(const FileOptions& options, const std::vector<std::string>& shown) {
  const SmallFileHold hold(options, kNewsFile, SmallFileHold::Kind::kSole);
  options.TraceOpening(kNewsFile);
  std::vector<std::string> now = ReadTextLines(options.PathOf(kNewsFile)).value_or(std::vector<std::string>{});
  // The size test comes first because std::equal walks the whole of `shown` and would run past the
  // end of a shorter `now`.
  if (now.size() < shown.size() || !std::equal(shown.begin(), shown.end(), now.begin())) return false;
  now.erase(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(shown.size()));
  std::string bytes;
  for (const std::string& line : now) bytes += line + "\r\n";
  ReplaceFile(options.PathOf(kNewsFile), bytes, kNewsFile);
  return true;
}

}  // namespace starlane
