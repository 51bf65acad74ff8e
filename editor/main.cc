// SLEDIT, the sysop's editor of every record of the game.
#include "door/door.h"
#include "editor/editor.h"

int main(int argc, char** argv) {
  starlane::DoorSession session;
  return starlane::RunDoorProgram(session, starlane::DoorProgram::kEditor, argc, argv, [&session] {
    starlane::Editor editor(session);
    starlane::StartEditor(editor);
    starlane::EditorMainMenu(editor);
  });
}
