// Each program's frame: set-up, the body, and the way out.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/door_internal.h"

namespace starlane {

using namespace door_internal;

// Falls back to argv0 made absolute against the current directory; a null argv0 becomes "." there,
// and the parent of "/cwd/." is "/cwd".
std::string ProgramDirectory(const char* argv0) {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.parent_path().string();
  const auto given = std::filesystem::absolute(argv0 != nullptr ? argv0 : ".", ec).parent_path();
  return given.string();
}

namespace {

// Gives the devices back as they were found.
void ReleaseDevices(DoorSession& session) {
  if (session.run.line) {
    // Deactivate flushes what the caller has yet to receive, so it must run before the line is
    // destroyed.
    session.run.line->Deactivate();
    session.run.line.reset();
  }
  if (session.run.console) {
    session.run.console->Flush();
    session.run.console.reset();
  }
}

// Returns only on failure, with 1 as the exit status; a successful exec replaces the process.
int Exec(const Handover& next) {
  if (!next.directory.empty() && ::chdir(next.directory.c_str()) != 0) {
    std::fprintf(stderr, "Cannot change to %s: %s\n", next.directory.c_str(), std::strerror(errno));
    return 1;
  }
  std::vector<std::string> words{next.program};
  words.insert(words.end(), next.args.begin(), next.args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `words`, which must stay alive and unchanged until the
  // exec.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  if (next.searchPath) {
    ::execvp(next.program.c_str(), argv.data());
  } else {
    ::execv(next.program.c_str(), argv.data());
  }
  std::fprintf(stderr, "Cannot start %s: %s\n", next.program.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace

int RunDoorProgram(DoorSession& session, DoorProgram program, int argc, char** argv,
                   const std::function<void()>& body) {
  // Taken before this program opens anything of its own.
  session.run.inheritedDescriptors = OpenDescriptorsAbove2();
  InitDoorSession(session, program);
  // The min keeps the start within the array: argc 3 copies argv[1] and argv[2], argc 0 copies
  // nothing.
  session.run.commandArgs.assign(argv + std::min(argc, 1), argv + argc);
  session.run.programDirectory = ProgramDirectory(argc > 0 ? argv[0] : nullptr);
  InstallSignalHandlers();

  DoorExit exit;
  // Two levels, because a DoorExit thrown while an inner handler runs can only be caught by an
  // enclosing try.
  try {
    try {
      body();
    } catch (const GameError& e) {
      // The body has unwound: its hooks may point at objects that are gone.
      session.run.hooks = {};
      UntrappedError(session, e.code(), TrapLocationOf(e), e.what());
    } catch (const std::exception& e) {
      session.run.hooks = {};
      LocalNotice(session, std::string("Stopped by an unexpected error: ") + e.what());
      exit.status = 1;
    }
  } catch (const DoorExit& e) {
    exit = e;
  }
  // Must come before Exec, which runs no destructors: the next program would otherwise inherit a
  // terminal still in raw mode.
  ReleaseDevices(session);
  if (exit.handover) return Exec(*exit.handover);
  return exit.status;
}

}  // namespace starlane
