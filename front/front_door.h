// SLFRONT, the front door: serves one caller on its standard input/output
// (a telnet connection, an SSH session or a browser's WebSocket), logs the
// player in with a name and a password, takes a free node, writes that
// node's DOOR32.SYS and becomes SL2 on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace starlane {

struct FrontOptions {
  int nodes = 4;         // /NODES=n, 1 to 99
  int minutes = 60;      // /MINUTES=m, 1 to 1440: the time of one call
  bool utf8 = false;     // /U: the caller's terminal is UTF-8 (SL2 /U)
};

// The options of the command line (after the program name); nothing, with
// `error` set, for an unknown option or a number out of range.
std::optional<FrontOptions> ParseFrontOptions(const std::vector<std::string>& args, std::string& error);

// The node's drop file as SL2 reads it (relative to the game directory).
std::string NodeDropFileName(int node);

// Writes `node`'s DOOR32.SYS in the game directory for a caller on standard
// input/output with ANSI on; replaces the old one whole.
void WriteNodeDropFile(const std::string& gameDirectory, int node, const std::string& name, int playerNumber,
                       int minutes);

// The whole visit; the exit status when SL2 was not started.
int RunFrontDoor(const FrontOptions& options, const char* argv0);

}  // namespace starlane
