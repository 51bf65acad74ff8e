// The descriptors a door inherits: a BBS that starts its doors from one
// process may leave other callers' lines (pseudo-terminal masters, sockets)
// open in each door. The game closes all of them but its own line.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/door.h"

namespace starlane {

std::vector<int> OpenDescriptorsAbove2() {
  std::vector<int> open;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) {
    // No /proc: every number up to the usual limit is tried.
    for (int fd = 3; fd < 1024; ++fd) {
      if (::fcntl(fd, F_GETFD) != -1) open.push_back(fd);
    }
    return open;
  }
  const int own = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == own) continue;
    open.push_back(static_cast<int>(fd));
  }
  ::closedir(dir);
  std::sort(open.begin(), open.end());
  return open;
}

void CloseUnexpectedDescriptors(DoorSession& session) {
  std::vector<int> keep = session.caller.keptHandles;
  if (session.caller.lineHandle > 2) keep.push_back(session.caller.lineHandle);
  for (const int fd : session.run.inheritedDescriptors) {
    if (std::find(keep.begin(), keep.end(), fd) == keep.end()) ::close(fd);
  }
  session.run.inheritedDescriptors.clear();
}

}  // namespace starlane
