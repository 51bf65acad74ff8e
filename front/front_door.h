// SLFRONT, the front door: logs a caller in with a name and a password,
// takes a free node, writes that node's DOOR32.SYS and starts SL2 on it.
// It serves either one caller on its standard input/output (an SSH forced
// command, a socket handed over by inetd or systemd) and then becomes SL2,
// or, with /TELNET= or /WEB=, every caller as one listening server
// (front/server.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "front/caller_talk.h"
#include "front/gatekeeper.h"
#include "front/node_lock.h"

namespace boost::asio {
class thread_pool;
}

namespace starlane {

class Accounts;
struct FileOptions;
struct GameConfig;

// Where a server listens: an address (empty: every address) and a port
// (0: any free one, as the tests use).
struct ListenAt {
  std::string address;
  int port = 0;
};

struct FrontOptions {
  int nodes = 4;          // /NODES=n, 1 to 99
  int minutes = 60;       // /MINUTES=m, 1 to 1440: the time of one call
  bool utf8 = false;      // /U: the caller's terminal is UTF-8 (SL2 /U); the browser always is
  int logOnSeconds = 60;  // /LOGON=s, 5 to 3600: from the connection to the end of the log-in
  // The listening server.
  std::optional<ListenAt> telnet;  // /TELNET=[address:]port
  std::optional<ListenAt> web;     // /WEB=[address:]port
  std::string site;                // /SITE=directory: the browser page's files
  GateLimits limits;               // /PERADDRESS=n, /NEWPLAYERS=n (an hour, per address)
  int waiting = 64;                // /WAITING=n: connections not yet logged in, in all

  bool Serves() const { return telnet.has_value() || web.has_value(); }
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

// A caller who has logged in.
struct FrontPlayer {
  std::string name;
  int number = 0;
};

// What the log-in needs from where it runs.
struct LogOnPlace {
  const FileOptions& files;
  const GameConfig& config;
  const Accounts& accounts;
  Gatekeeper& gate;
  std::string address;  // the caller's, for the limits and the log
  std::string logPath;
  // Password hashing runs there, off the loop that serves the callers;
  // without a pool it runs in place.
  boost::asio::thread_pool* pool = nullptr;
};

// The log-in: a known player's password, or a new player's name and
// password. Nothing after a hang-up, a deadline, a refusal or too many
// failures (each said to the caller and logged).
asio::awaitable<std::optional<FrontPlayer>> LogOn(CallerTalk& talk, LogOnPlace& place);

// The greeting; false (the caller told, the refusal logged) when every node
// is in use.
bool Greet(CallerTalk& talk, const std::string& game, int nodes, const std::string& address,
           const std::string& logPath);
// The node count the game allows: several nodes need its record locks.
int NodesOfGame(const FrontOptions& options, const GameConfig& config);
// The longest wait for a key at the log-on (the idle time of SL2.DAT).
int IdleSeconds(const GameConfig& config);
void SayFullHouse(CallerTalk& talk, int nodes);
// Takes the lowest free node for `player` and writes its drop file, saying
// so; nothing (the caller told, the refusal logged) when none is free.
std::optional<NodeLock> TakeNodeFor(CallerTalk& talk, const std::string& game, int nodes, const FrontPlayer& player,
                                    int minutes, const std::string& address, const std::string& logPath);

// The whole visit of the caller on standard input/output; the exit status
// when SL2 was not started.
int RunFrontDoor(const FrontOptions& options, const char* argv0);

}  // namespace starlane
