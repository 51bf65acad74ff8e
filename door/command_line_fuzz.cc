// Fuzzes the command tail of the game and the editor.
#include <cstdint>
#include <string_view>

#include "door/door.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  starlane::DoorSession session;
  starlane::InitDoorSession(session, (data[0] & 1) ? starlane::DoorProgram::kEditor : starlane::DoorProgram::kGame);
  starlane::ParseCommandTail(session, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
