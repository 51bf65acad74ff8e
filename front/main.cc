// SLFRONT, the front door of a game hosted without a BBS.
#include <cstdio>
#include <exception>

#include "front/front_door.h"
#include "front/front_log.h"
#include "front/server.h"
#include "front/sysop_site.h"
#include "gamedb/config.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string error;
  const auto options = starlane::ParseFrontOptions(args, error);
  if (!options) {
    std::fprintf(stderr,
                 "SLFRONT: %s\nUsage: SLFRONT [/NODES=n] [/MINUTES=m] [/U] [/LOGON=s]\n"
                 "       SLFRONT /TELNET=[address:]port /WEB=[address:]port /SITE=directory [options]\n",
                 error.c_str());
    return 2;
  }
  const char* argv0 = argc > 0 ? argv[0] : nullptr;
  // Without Serves() no server is made, and the result of RunFrontDoor is the exit status.
  if (!options->Serves()) return starlane::RunFrontDoor(*options, argv0);
  try {
    starlane::FrontServer server(*options, argv0);
    // The sysop's page, read-only, on the web side of the same server.
    starlane::FileOptions files;
    starlane::GameConfig config;
    starlane::ReadConfig(files, config);
    // Set before files is handed to SysopSite below; the configuration has to be read first
    // because it tells whether the game is in network mode.
    files.network = config.IsNetwork();
    // Declared after server and alive until Run returns, so handlers it adds can refer to it while
    // requests are served.
    starlane::SysopSite sysop(files, options->nodes, files.PathOf(starlane::kFrontLogFile));
    sysop.AddTo(server);
    return server.Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "SLFRONT: %s\n", e.what());
    return 1;
  }
}
