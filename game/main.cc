// SL2, the game: one caller's visit from start-up to the way out.
#include "door/door.h"
#include "game/commands.h"

int main(int argc, char** argv) {
  starlane::DoorSession session;
  return starlane::RunDoorProgram(session, starlane::DoorProgram::kGame, argc, argv, [&session] {
    starlane::Game game(session);
    starlane::RunGame(game);
  });
}
