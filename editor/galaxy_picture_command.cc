// The galaxy picture from SLEDIT: `SLEDIT /SVG=<file>` for a BBS event or
// cron, and the report menu's G. Both only read the game.
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "editor/editor.h"
#include "gamedb/config.h"
#include "picture/galaxy_picture.h"

namespace starlane {
namespace {

constexpr std::string_view kPictureOption = "/SVG=";

void WritePicture(const FileOptions& files, const GameData& data, const std::string& path) {
  // Every record is read (and its lock dropped) before the drawing starts.
  const GalaxyPicture picture = ReadGalaxyPicture(files, data, true);
  WriteGalaxySvg(path, DrawGalaxySvg(picture));
}

}  // namespace

std::optional<int> RunPictureCommand(int argc, const char* const* argv) {
  std::optional<std::string> path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, kPictureOption.size()) == kPictureOption) path = std::string(arg.substr(kPictureOption.size()));
  }
  if (!path) return std::nullopt;
  if (path->empty()) {
    std::cerr << "SLEDIT /SVG=<file> writes the galaxy as it is now to <file>; no file was named." << std::endl;
    return 2;
  }
  try {
    FileOptions files;
    GameConfig config;
    ReadConfig(files, config);
    files.network = config.IsNetwork();
    GameData data = GameData::Open(files);
    WritePicture(files, data, *path);
    std::cout << "The galaxy picture is in " << *path << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "SLEDIT: the galaxy picture was not written: " << e.what() << std::endl;
    return 1;
  }
}

void WriteLiveGalaxyPicture(Editor& ed) {
  try {
    WritePicture(ed.files, ed.data, ed.files.PathOf(kLiveGalaxyPicture));
    Say(ed, std::string(kLiveGalaxyPicture) + " (the galaxy as it is now) has been written");
  } catch (const std::exception& e) {
    Say(ed, std::string(kLiveGalaxyPicture) + " was not written: " + e.what());
  }
}

}  // namespace starlane
