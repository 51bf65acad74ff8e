// The ranking of players and teams, shared by the game, the daily run and
// the editor's report. Each program picks its value formula; the list is
// kept in the player records' RankValue and RankNext fields.
//
// Values are summed in 64 bits and clamped into RankValue when stored. The
// ranking writes only RankValue and RankNext, each player in one locked
// update, so it never overwrites what another node changed meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gamedb/game_data.h"

namespace starlane {

enum class RankFormula {
  kGame,    // credits and bank credits each counted a tenth, rounded
  kDaily,   // the daily run: credits and bank credits counted in full
  kEditor,  // the editor's report: trading credits in full, no bank, no
            // planets; a destroyed ship is worth 0
};

struct RankedPlayer {
  int record = 0;
  std::int32_t value = 0;
};

// The name and team of a ranked player, for a list.
struct ShownPlayer {
  std::string Name;  // as stored, padding kept
  int Team = 0;
};

struct PlayerRanking {
  int top = 0;                        // the top player's record, 0 = no player
  std::vector<RankedPlayer> players;  // in rank order
  // The name and team of the first ranks (as many as asked), in rank order,
  // as the records held them when the ranking read them.
  std::vector<ShownPlayer> shown;
};

// The worth of one ship by `formula`, before the sector and planet bonuses:
// -1 for a free slot; 0 (the game and the daily run) for a destroyed ship.
std::int64_t ShipValue(const PlayerRecord& player, RankFormula formula);

// RankPlayers: values every player slot, adds 100 per fighter a player has
// stationed in a sector and (but for the editor) 10,000 per planet owned,
// and links the players in descending order of value; equal values keep
// record order. `progressDot` (may be empty) is called whenever the record
// being processed is a multiple of 30. `named` ranks from the top come with
// their names (PlayerRanking::shown).
//
// The records are read, and their links written, a run of slots at a time
// (each run one locked read-modify-write of its changed records, with one
// read and one write): the memory it takes is a few numbers per player.
PlayerRanking RankPlayers(GameData& data, RankFormula formula, const std::function<void()>& progressDot = {},
                          std::size_t named = 0);

// The list as the records hold it: from `top` along RankNext until -1.
// Every slot is visited at most once, so a damaged or cyclic list ends.
std::vector<int> WalkRanking(const GameData& data, int top);

struct RankedTeam {
  int team = 0;
  std::int64_t total = 0;
  std::string name;  // without trailing blanks
};

// RankTeams: the sum of the RankValue of each team's living members, for
// every record of SLTEAM.DAT (none when the file is missing or empty), in
// descending order of total.
std::vector<RankedTeam> RankTeams(const FileOptions& options, const GameData& data);

}  // namespace starlane
