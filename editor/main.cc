// SLEDIT, the sysop's editor of every record of the game.
#include "door/door.h"
#include "editor/editor.h"

int main(int argc, char** argv) {
  // /SVG=<file> only reads the game: no drop file, no caller, no password.
  if (const auto status = starlane::RunPictureCommand(argc, argv)) return *status;
  starlane::DoorSession session;
  return starlane::RunDoorProgram(session, starlane::DoorProgram::kEditor, argc, argv, [&session] {
    starlane::Editor editor(session);
    starlane::StartEditor(editor);
    starlane::EditorMainMenu(editor);
  });
}
