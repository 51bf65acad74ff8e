#include "gamedb/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "gamedb/errors.h"
#include "gamedb/small_file.h"
#include "gamedb/write_all.h"

namespace starlane {
namespace {

// Anything but a directory, which opens but cannot be read as a file.
bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

// A file that opens but is empty gives an empty list, unlike one that cannot be opened.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Drops one CR only, so files with either LF or CR LF ends read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void AppendTextLine(const std::string& path, const std::string& line) {
  // O_APPEND makes each line one atomic write, so nodes appending at once never interleave.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) ThrowFileError(errno, "AppendLine", path);
  const std::string bytes = line + "\r\n";
  const auto [done, error] = WriteAllBytes(fd, bytes);
  int err = error;
  if (err != 0 && done > 0) {
    // A part of the line (a disk that filled up in the middle): taken back
    // while it is still the end of the file.
    struct stat st {};
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end >= 0 && ::fstat(fd, &st) == 0 && st.st_size == end) {
      if (::ftruncate(fd, end - static_cast<off_t>(done)) != 0) {
        // The part stays; the error below still reports the failure.
      }
    }
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) ThrowFileError(err, "AppendLine", path);
}

void WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) ThrowFileError(errno, "WriteFile", path);
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\r\n";
  if (const int err = WriteAllBytes(fd, bytes).error; err != 0) {
    ::close(fd);
    ThrowFileError(err, "WriteFile", path);
  }
  ::close(fd);
}

void ReplaceFileBytes(const std::string& path, const std::string& bytes) { ReplaceFile(path, bytes, path); }

void ReplaceTextLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\r\n";
  ReplaceFileBytes(path, bytes);
}

std::optional<std::string> FindFileIgnoringCase(const std::string& directory, const std::string& name) {
  // A NUL would cut the name short when it reaches the system.
  if (name.empty() || name.find('\0') != std::string::npos || directory.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  std::string dir = directory.empty() ? "." : directory;
  std::string exact = dir + "/" + name;
  // An exact match wins over names that differ in case, and saves reading the directory.
  if (IsFile(exact)) return exact;
  // The unique_ptr closes the directory on every way out.
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return std::nullopt;
  while (dirent* e = ::readdir(d.get())) {
    if (::strcasecmp(e->d_name, name.c_str()) != 0) continue;
    std::string candidate = dir + "/" + e->d_name;
    // A directory of that name is passed over and the search goes on; among several files the
    // first one readdir returns is taken.
    if (IsFile(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace starlane
