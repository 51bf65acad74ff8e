// Fuzzes the drop-file readers of every BBS type.
//
// Input: a byte choosing the BBS type (mod 10), a byte choosing the program
// (bit 0: the editor) and the node record (bits 1-3), then up to four files
// separated by "~~~\n": the file the type reads first (DORINFO1.DEF, the
// information file, DOOR32.SYS or DOOR.SYS), DROP1, DROP2 and the RBBS node
// file. The files are written to a temporary game directory and read there.
// A reader ending the program (DoorExit) or a GameError is an expected result.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "gamedb/errors.h"
#include "gamedb/testing.h"
#include "gamedb/text.h"
#include "testing/door_fakes.h"

namespace {

std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find("~~~\n");
    if (at == std::string_view::npos || parts.size() == 3) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + 4);
  }
  parts.push_back(text);
  return parts;
}

bool NamesADevice(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '/' && text[i] != '\\') continue;
    const std::string rest(text.substr(i + 1, 4));
    const std::string upper = starlane::ToUpper(rest);
    if (upper.starts_with("DEV") || upper.starts_with("PROC")) return true;
  }
  return false;
}

void Write(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view files(reinterpret_cast<const char*>(data) + 2, size - 2);
  // No file name may reach the devices: one such as /dev/zero or /dev/stdin
  // would never end or would wait for ever.
  if (NamesADevice(files)) return 0;

  static const starlane::testing::TempDir dir;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path(), ec)) {
    std::filesystem::remove(entry.path(), ec);
  }

  const int bbsType = data[0] % 10;
  const auto program = (data[1] & 1) ? starlane::DoorProgram::kEditor : starlane::DoorProgram::kGame;
  starlane::testing::FakeSession f(program);
  starlane::DoorSession& s = f.session;
  s.run.gameDirectory = dir.path();
  s.caller.bbsType = bbsType;
  s.caller.nodeRecord = 2 + ((data[1] >> 1) & 7);
  s.caller.dorinfoFile = "DORINFO1.DEF";
  s.caller.pcbInfoFile = "PCBOARD.INF";
  s.caller.bbsInfoFile = bbsType == 0 ? "NODES" : (bbsType >= 8 ? "" : "INFO");
  s.run.hooks.probeCarrier = [&](int) { return (data[1] & 0x10) != 0; };

  std::string first = "INFO";
  if (bbsType == 0 || bbsType == 3 || bbsType == 6) first = s.caller.dorinfoFile;
  if (bbsType == 1) first = s.caller.pcbInfoFile;
  if (bbsType == 8) first = "DOOR32.SYS";
  if (bbsType == 9) first = "DOOR.SYS";
  const std::string names[] = {first, "DROP1", "DROP2", "NODES"};
  const auto parts = Split(files);
  for (std::size_t i = 0; i < parts.size(); ++i) Write(dir.File(names[i]), parts[i]);

  try {
    starlane::ReadDropFile(s);
  } catch (const starlane::DoorExit&) {
  } catch (const starlane::GameError&) {
  }
  return 0;
}
