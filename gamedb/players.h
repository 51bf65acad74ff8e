// Operations on players shared by the game, the editor and maintenance.
#pragma once

#include <vector>

#include "gamedb/config.h"
#include "gamedb/game_data.h"

namespace starlane {

// Each player slot's sector (index = record number; 0 for a free slot or a
// destroyed ship). Index 0 and 1 are unused.
std::vector<int> BuildPlayerLocations(const GameData& data);

// DeletePlayer: frees slot p and removes its traces: its sector fighters pass
// to the pirates, every KilledBy naming p becomes -98, its messages are
// cleared (SLPMSG.DAT, SLRMSG.DAT), its team loses a member, and with aliases
// its SLNAME.DAT entry goes.
void DeletePlayer(const FileOptions& options, const GameConfig& config, GameData& data, int p);

// Removes p's traces from the small files only (messages, team, name file).
void RemovePlayerFromSmallFiles(const FileOptions& options, const GameConfig& config,
                                const PlayerRecord& player, int p);

}  // namespace starlane
