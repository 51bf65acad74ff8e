// SLFRONT, the front door of a game hosted without a BBS.
#include <cstdio>

#include "front/front_door.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string error;
  const auto options = starlane::ParseFrontOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "SLFRONT: %s\nUsage: SLFRONT [/NODES=n] [/MINUTES=m] [/U]\n", error.c_str());
    return 2;
  }
  return starlane::RunFrontDoor(*options, argc > 0 ? argv[0] : nullptr);
}
