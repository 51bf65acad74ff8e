// Fuzzes PORTINIT.SL2: the first byte says how many entries are wanted.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "init/port_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int wanted = 1 + data[0] % 8;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<starlane::PortEntry> entries;
  std::string error;
  if (!starlane::ParsePortList(text, wanted, &entries, &error)) return 0;
  if (entries.size() != static_cast<std::size_t>(wanted)) std::abort();
  // An entry written back reads as the same entry (the writer quotes the
  // name, so a name holding a quote cannot come back whole).
  for (const starlane::PortEntry& e : entries) {
    if (e.name.find('"') != std::string::npos) continue;
    std::vector<starlane::PortEntry> again;
    if (!starlane::ParsePortList(starlane::PortEntryLine(e), 1, &again, &error)) std::abort();
    if (again[0].name != e.name || again[0].production != e.production || again[0].maxChange != e.maxChange) {
      std::abort();
    }
  }
  return 0;
}
