// The start-up of a door session: the command line, SL2.DAT, the names, the
// session time and the TIMEOFF and POINTS files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/door_internal.h"
#include "door/drop_files.h"
#include "gamedb/random.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane {

using namespace door_internal;

namespace door_internal {

std::string GamePath(const DoorRun& run, const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  return run.gameDirectory + "/" + name;
}

void RemoveGameFile(DoorSession& session, const std::string& name) {
  TraceOpening(session, name);
  if (::unlink(GamePath(session.run, name).c_str()) != 0 && errno != ENOENT) {
    ThrowFileError(errno, "Kill", name);
  }
}

}  // namespace door_internal

void InitDoorSession(DoorSession& session, DoorProgram program) {
  session.program = program;
  session.terminal.colour = 7;
  if (!session.run.waiter) session.run.waiter = MakePollWaiter();
  if (!session.run.noticeFallback) {
    session.run.noticeFallback = [](std::string_view text) {
      if (::isatty(2)) return;  // standard error is the caller's terminal
      std::string line(text);
      line += "\n";
      [[maybe_unused]] auto n = ::write(2, line.data(), line.size());
    };
  }
  if (!session.run.failureStreams) {
    session.run.failureStreams = [&session](std::string_view text) {
      std::vector<int> shown;
      if (session.run.line) shown = session.run.line->Descriptors();
      if (session.run.console && session.run.console->WaitDescriptor() >= 0)
        shown.push_back(session.run.console->WaitDescriptor());
      WriteStandardStreams(text, shown);
    };
  }
}

namespace {

// Takes the drop-file option "/D" + path (or "/D", "/D:" or "/D=" and the
// path as the next word) out of the tail, so that the letters of the path
// are not read as options. The path keeps its case and holds no blank.
std::string TakeDropFileOption(std::string& tail) {
  const std::string upper = ToUpper(tail);
  std::size_t at = 0;
  while ((at = upper.find("/D", at)) != std::string::npos && at > 0 && upper[at - 1] != ' ') at += 2;
  if (at == std::string::npos) return "";
  std::size_t from = at + 2;
  if (from < tail.size() && (tail[from] == ':' || tail[from] == '=')) ++from;
  if (from >= tail.size() || tail[from] == ' ') from = tail.find_first_not_of(' ', from);
  if (from == std::string::npos) from = tail.size();
  const std::size_t end = std::min(tail.find(' ', from), tail.size());
  const std::string path = tail.substr(from, end - from);
  tail.erase(at, end - at);
  return path;
}

// The node: the whole number the tail begins with (node 10 is not node 1),
// else its first character; an empty tail counts as "-". The RBBS node
// record is the node's place in "-1234567890", so node 10 shares node 0's.
void SetNode(CallerFacts& c, const std::string& tail) {
  const std::size_t digits = std::min(tail.find_first_not_of("0123456789"), tail.size());
  c.node = digits > 0 ? tail.substr(0, digits) : std::string(1, tail.empty() ? '-' : tail.front());
  if (digits == 0) {
    const auto position = std::string("-1234567890").find(c.node.front());
    c.nodeRecord = position == std::string::npos ? 2 : std::max(2, static_cast<int>(position) + 1);
    return;
  }
  const std::string value = c.node.substr(std::min(c.node.find_first_not_of('0'), digits - 1));
  const int number = value.size() > 5 ? 99999 : std::stoi(value);
  c.nodeRecord = number == 0 ? 11 : std::min(number, 32766) + 1;
}

}  // namespace

void ParseCommandTail(DoorSession& session, std::string_view rawTail) {
  CallerFacts& c = session.caller;
  std::string original = TrimLeft(rawTail);
  c.dropFilePath = TakeDropFileOption(original);
  original = TrimLeft(original);
  const std::string upper = ToUpper(original);
  const bool editor = session.program == DoorProgram::kEditor;
  // "/P" takes the rest of the tail as its file name: the letters of that
  // path ("/usr/local/...") are no options.
  const std::size_t infoAt = upper.find("/P");
  const std::string tail = upper.substr(0, infoAt);
  auto has = [&](const char* option) { return tail.find(option); };

  if (has("/L") != std::string::npos) {
    c.localOption = true;
    c.directExit = true;
    c.node = "LCL";
  }
  // The editor takes "/F" too: handed the game's command line, it must talk
  // to the caller on the same connection.
  if (has("/F") != std::string::npos) c.useFossil = true;
  if (auto at = has("/T"); !editor && at != std::string::npos) {
    const double minutes = LeadingNumber(tail.substr(at + 2, 2));
    c.opusMinutes = static_cast<int>(minutes);  // two characters: 0 to 99
  }
  if (infoAt != std::string::npos) {
    // The file name keeps the case it was given in: Linux file names have case.
    c.pcbInfoFile = infoAt + 3 < original.size() ? original.substr(infoAt + 3) : "";
  }
  if (auto at = has("/G"); at != std::string::npos) c.graphicsOption = static_cast<int>(at) + 1;
  if (auto at = has("/N"); at != std::string::npos) c.noGraphicsOption = static_cast<int>(at) + 1;
  if (has("/U") != std::string::npos) c.utf8Caller = true;
  // "/A"n: the front door's account of the caller.
  if (const auto at = tail.find("/A"); at != std::string::npos) {
    const auto number = ParseWholeNumber(tail.substr(at + 2, std::min(tail.find(' ', at), tail.size()) - at - 2));
    if (number && *number >= 1 && *number <= 1'000'000) c.frontAccount = static_cast<int>(*number);
  }
  // "/H"n (any number of them): an inherited descriptor to keep open.
  for (std::size_t at = tail.find("/H"); at != std::string::npos; at = tail.find("/H", at + 2)) {
    const std::size_t from = at + 2;
    const std::size_t end = std::min(tail.find_first_not_of("0123456789", from), tail.size());
    if (end == from || end - from > 5) continue;
    const int fd = std::stoi(tail.substr(from, end - from));
    if (fd > 2) c.keptHandles.push_back(fd);
  }
  // Today's UTF-8 terminals take the music sequence's ESC [ M for "delete
  // line" and print the notes: their callers hear a bell instead.
  if (has("/B") != std::string::npos || c.utf8Caller) c.bellForMusic = true;

  if (c.localOption) {
    c.nodeRecord = 2;
    return;
  }
  SetNode(c, upper);
  if (upper.empty()) {
    c.node = "1";
    c.timeoffFile = "TIMEOFF0.DOR";
    c.pointsFile = "POINTS0.DOR";
    c.dorinfoFile = "DORINFO1.DEF";
    return;
  }
  c.timeoffFile = "TIMEOFF" + c.node + ".DOR";
  c.pointsFile = "POINTS" + c.node + ".DOR";
  c.dorinfoFile = "DORINFO" + c.node + ".DEF";
}

void ParseCommandLine(DoorSession& session, const std::vector<std::string>& args) {
  std::string tail;
  for (const std::string& a : args) {
    if (!tail.empty()) tail += ' ';
    tail += a;
  }
  ParseCommandTail(session, tail);
}

void ApplyConfig(DoorSession& session, const GameConfig& config) {
  session.clock.keyboardTimeout = config.idleTime;
  session.status.aliases = config.UsesAliases();
  session.caller.sessionMinutes = config.maxMinutes;
  session.terminal.debug = config.debug != 0;
  // "%N" in the information file stands for the node, so that every node
  // of a BBS that writes a drop file per node reads its own.
  CallerFacts& c = session.caller;
  c.bbsInfoFile = config.bbsInfoFile;
  for (auto at = ToUpper(c.bbsInfoFile).find("%N"); at != std::string::npos;
       at = ToUpper(c.bbsInfoFile).find("%N", at + c.node.size())) {
    c.bbsInfoFile.replace(at, 2, c.node);
  }
  c.bbsType = config.bbsType;
  c.gmonMode = config.gmon != 0;
  session.status.network = config.IsNetwork();
}

void ProperCaseNames(CallerFacts& c) {
  c.userFirst = NameCase(c.userFirst);
  c.userLast = NameCase(c.userLast);
  c.userFullName = c.userFirst;
  if (!c.userLast.empty()) c.userFullName += (c.userFirst.empty() ? "" : " ") + c.userLast;
}

void AskLocalNames(DoorSession& session) {
  if (!session.run.console) AttachLocalConsole(session);
  CallerFacts& c = session.caller;
  while (c.userFirst.empty() || c.userLast.empty()) {
    if (!session.run.console || !session.run.console->Present()) EndProgram(session, 1);
    if (c.userFirst.empty()) c.userFirst = TrimRight(TrimLeft(LocalInput(session, "Please input FIRST name? ")));
    if (c.userLast.empty()) c.userLast = TrimRight(TrimLeft(LocalInput(session, "Please input LAST name? ")));
  }
  session.terminal.snoop = true;
  session.terminal.local = true;
}

namespace {

// The RBBS time file: deadline, (ignored), points, (ignored), (ignored),
// colour choice, monitor directory, sound answer.
bool ReadTimeoffFile(DoorSession& session) {
  session.flow.openFailed = false;
  std::optional<std::vector<std::string>> lines;
  TraceOpening(session, session.caller.timeoffFile);
  const bool opened = Trapped(session, kTrapOpenTimeoff, [&] {
    lines = ReadTextLines(GamePath(session.run, session.caller.timeoffFile));
    if (!lines) throw GameError(kErrFileNotFound, "Open " + session.caller.timeoffFile, session.caller.timeoffFile);
  });
  if (!opened || session.flow.openFailed) return false;
  const ItemReader items(session.caller.timeoffFile, *lines);
  session.clock.sessionDeadline = items.Number(0, 0, 2 * 86400, "the session deadline");
  session.caller.monitorPoints = items.Number(2, -2e9, 2e9, "the monitor points");
  session.terminal.TakeColourSetting(items.Number(5, -32768, 32767, "the colour setting"));
  session.caller.monitorPath = items.Text(6, "the monitor directory");
  if (ToUpper(TrimLeft(items.Text(7, "the sound answer"))).starts_with("Y")) session.caller.localSound = true;
  session.caller.startPoints = session.caller.monitorPoints;
  return true;
}

}  // namespace

void SetupSessionTime(DoorSession& session) {
  const bool local = session.caller.localOption;
  const bool editor = session.program == DoorProgram::kEditor;
  bool timeoff = false;
  if (session.caller.bbsType == 0 && !local) {
    try {
      timeoff = ReadTimeoffFile(session);
    } catch (const DropFileError& e) {
      StartFailure(session, kErrDamagedFile, kTrapOpenTimeoff, e.what());
    }
  }
  if (session.caller.bbsType != 0 || !timeoff) session.caller.directExit = true;

  const double now = WholeNow();
  const double longest = now + session.caller.sessionMinutes * 60.0;
  if (local) {
    session.clock.sessionDeadline = longest;
  } else if (session.caller.directExit) {
    session.clock.sessionDeadline = now + session.caller.timeAllowed;
    if (!editor && session.clock.sessionDeadline > longest) session.clock.sessionDeadline = longest;
  }
  if (!local && session.clock.sessionDeadline > now + session.caller.timeAllowed)
    session.clock.sessionDeadline = now + session.caller.timeAllowed;
  // Decided after every cut, so that a deadline brought back before
  // midnight is not rolled back once more.
  MarkMidnight(session.clock);
  session.clock.warningTime = session.clock.sessionDeadline - 180;

  if (session.caller.graphicsOption != 0) {
    if (editor) {
      session.terminal.ansi = true;
    } else {
      session.terminal.graphics = true;
      session.terminal.ansi = false;
    }
    session.terminal.ansiTunes = false;
  }
  if (session.caller.noGraphicsOption != 0) {
    session.terminal.graphics = false;
    session.terminal.ansi = false;
    session.terminal.ansiTunes = false;
  }
}

void WritePointsFile(DoorSession& session) {
  const std::vector<std::string> lines = {
      NumberText(WholeNow()),
      NumberText(std::llround(session.caller.monitorPoints - session.caller.startPoints)),
  };
  TraceOpening(session, session.caller.pointsFile);
  Trapped(session, kTrapItself, [&] { WriteTextLines(GamePath(session.run, session.caller.pointsFile), lines); });
}

namespace {

// Every program writes to the game directory (the game files, ERRORS.DOR, the
// POINTS file): one it cannot write ends the start at once, with the reason.
void RequireWritableDirectory(DoorSession& session) {
  if (::faccessat(AT_FDCWD, session.run.gameDirectory.c_str(), W_OK, AT_EACCESS) == 0) return;
  const int err = errno;
  std::error_code ec;
  std::string path = std::filesystem::absolute(session.run.gameDirectory, ec).lexically_normal().string();
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  StartFailure(session, ErrorCodeFromErrno(err), kTrapItself,
               "The game directory " + path + " cannot be written by this program's user (uid " +
                   std::to_string(::geteuid()) + "): " + std::strerror(err));
}

// The sysop's setting that switches the shell key (F2) on; off unless it
// says 1, Y, YES or ON.
bool ShellKeySwitchedOn() {
  const char* value = std::getenv("STARLANE_SYSOP_SHELL");
  if (value == nullptr) return false;
  const std::string v = ToUpper(TrimRight(TrimLeft(value)));
  return v == "1" || v == "Y" || v == "YES" || v == "ON";
}

}  // namespace

FileOptions SessionFiles(DoorSession& session, bool network) {
  FileOptions files;
  files.directory = session.run.gameDirectory;
  files.network = network;
  if (session.terminal.debug) {
    files.trace = [&session](const std::string& line) { ShowLocal(session, line + "\r\n"); };
  }
  files.notice = [&session](const std::string& line) { LocalNotice(session, line); };
  return files;
}

std::function<void()> CloseGameDataHook(GameData& data) {
  return [&data] {
    if (!data.File().IsOpen()) return;
    data.Sync();
    data.Close();
  };
}

void ReadSessionConfig(DoorSession& session) {
  GameConfig config;
  FileOptions options;
  options.directory = session.run.gameDirectory;
  const bool read = Trapped(session, kTrapOpenConfig, [&] {
    if (ReadConfig(options, config) == ConfigStatus::kMissing) {
      throw GameError(kErrFileNotFound, "Open SL2.DAT", kConfigFile);
    }
  });
  session.run.configMissing = !read;
  ApplyConfig(session, config);
  session.run.config = config;
}

void StartDoorSession(DoorSession& session, const std::vector<std::string>& args) {
  session.run.starting = true;
  session.status.shellKey = ShellKeySwitchedOn();
  ParseCommandLine(session, args);
  if (session.caller.localOption) AttachLocalConsole(session);
  RequireWritableDirectory(session);

  ReadSessionConfig(session);

  if (!session.caller.localOption) ReadDropFile(session);
  if (session.program == DoorProgram::kGame) CloseUnexpectedDescriptors(session);
  if (session.caller.bbsGraphics) session.terminal.graphics = true;
  if (session.caller.localOption && session.caller.userFirst.empty() && session.caller.userLast.empty()) {
    AskLocalNames(session);
  }
  ProperCaseNames(session.caller);
  if (!session.terminal.local) OpenCommLine(session);
  if (!session.run.console) AttachLocalConsole(session);
  if (!session.run.console) session.terminal.snoop = false;
  SetupSessionTime(session);
}

FileOptions StartCallerSession(DoorSession& session) {
  ReseedFromClock();
  StartDoorSession(session, session.run.commandArgs);
  FileOptions files = SessionFiles(session, session.run.config.IsNetwork());
  ShowStatusLine(session);
  return files;
}

}  // namespace starlane
