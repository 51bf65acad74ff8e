// Building the galaxy into SLDATA.DAT: placing the sectors, writing the sysop
// map NEWMAP.SL2, scanning it back into warps and markers, and writing the
// sector records and the Cabal's locations in the general record.
#pragma once

#include "gamedb/game_data.h"
#include "init/console.h"
#include "init/template.h"

namespace starlane {

// Needs the game data's map set (sectors in place). Returns the scan, whose
// marker lists place the ports and the Cabal.
GalaxyScan BuildGalaxy(Console& console, const FileOptions& files, GameData& data, const GalaxyTemplate& galaxy);

}  // namespace starlane
