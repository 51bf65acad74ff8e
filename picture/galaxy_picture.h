// The galaxy as an SVG picture drawn with Graphviz: every sector at its
// cell of the sysop map NEWMAP.SL2 (pinned positions, so the picture and the
// text map agree), each warp a line and each one-way warp an arrow, ports by
// class, the Union, the Cabal's sectors and planets, with a legend. The live
// form adds who holds each sector and with how many fighters, the teams'
// territory, mines and the planets' owners.
//
// Reading and drawing are apart: ReadGalaxyPicture takes what it needs with
// range reads of SLDATA.DAT (each lock held for its read only) and the map,
// and DrawGalaxySvg works on that copy alone, so no record stays locked
// while Graphviz lays out and renders the picture.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "gamedb/galaxy_map.h"
#include "gamedb/game_data.h"

namespace starlane {

inline constexpr const char* kNewGalaxyPicture = "NEWMAP.SVG";
inline constexpr const char* kLiveGalaxyPicture = "GALAXY.SVG";

struct PictureSector {
  MapCell cell;                // column 0: not on the map, not drawn
  std::array<int, 6> warps{};  // in the sector record's direction order
  int portClass = -1;          // -1 = no port
  std::string portName;
  int planet = 0;  // planet number, 0 = none
  int planetOwner = 0;
  std::string planetName;
  int fighters = 0;
  int fighterOwner = 0;
  int mine = 0;
};

struct PicturePlayer {
  std::string name;
  int team = 0;
};

struct GalaxyPicture {
  bool live = false;
  std::string title;
  std::array<PictureSector, kSectorCount + 1> sectors{};  // index = sector
  int headquarters = 0;
  int secondary = 0;
  std::vector<int> hangOuts;
  // Live form: the players in use by record number, and the active teams'
  // names by team number.
  std::map<int, PicturePlayer> players;
  std::map<int, std::string> teams;
};

// The galaxy of the game directory as it is now. Without `live` only the
// layout is taken: warps, ports, planets and the Cabal's sectors. Throws
// GameError when NEWMAP.SL2 is missing.
GalaxyPicture ReadGalaxyPicture(const FileOptions& files, const GameData& data, bool live);

// The SVG document; throws std::runtime_error when Graphviz fails.
std::string DrawGalaxySvg(const GalaxyPicture& picture);

// Writes `svg` to `path` through a new file renamed over the old one, so a
// reader finds the old picture or the new, never a part.
void WriteGalaxySvg(const std::string& path, const std::string& svg);

}  // namespace starlane
