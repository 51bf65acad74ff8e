// Fuzzes the reading of SL2.DAT: the whole-file parser, the item splitter of
// one line and the leading number of an answer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gamedb/config.h"
#include "gamedb/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  starlane::ParseConfig(text);

  // Every item is a piece of the line, so none can be longer than it.
  for (const std::string& item : starlane::SplitInputItems(text)) {
    if (item.size() > text.size()) std::abort();
  }

  const double value = starlane::LeadingNumber(text);
  if (!std::isfinite(value)) std::abort();
  starlane::WholeOrZero(value);
  return 0;
}
