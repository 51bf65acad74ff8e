// What the game file must hold after a soak, against its state before.
#pragma once

#include <string>
#include <vector>

#include "gamedb/game_data.h"
#include "gamedb/messages.h"
#include "gamedb/teams.h"
#include "tools/soak/soak.h"

namespace starlane::soak {

struct Snapshot {
  GeneralRecord general;
  std::vector<PlayerRecord> players;  // by record number
  std::vector<SectorRecord> sectors;  // by sector
  std::vector<PortRecord> ports;      // by port
  std::vector<TeamRecord> teams;      // by team; index 0 unused
  std::vector<RadioMessage> radio;    // SLRMSG.DAT's records 2 .. last in use, from index 0
  std::vector<PlanetRecord> planets;  // by planet
  // The ships each sector's display finds (the location index, each
  // confirmed by its record), by sector.
  std::vector<std::vector<int>> shown;
  std::int64_t records = 0;
};

Snapshot TakeSnapshot(GameData& data, const FileOptions& files);

// Fighters on the ships still in the game and in the sectors.
long long FightersInGame(const Snapshot& s);

// Fighters that players' ships destroyed of other players' ships and that
// their owners have not been told of yet: the unread fighter-loss reports of
// SLPMSG.DAT. (Those told of were shown at log-on and counted there; the
// daily run drops them from the file.)
long long UnreportedShipFightLosses(const FileOptions& files);

// Every broken invariant, one text each: damaged or out-of-range records,
// two players in one record or one name in two, cargo beyond the holds,
// negative stock or counts, fighters not accounted for by what the callers
// were told, port stock that does not match the units traded, team member
// counts that differ from the players carrying the team, radio messages
// whose state does not fit their addressee, and a ship in play that the
// sector displays show in no sector or in two.
std::vector<std::string> CheckGame(const Snapshot& start, const Snapshot& end, const Accounts& books,
                                   const std::vector<std::string>& names);

}  // namespace starlane::soak
