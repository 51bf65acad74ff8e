/*
 * Reduces a record to one number the journal can hold, and builds and erases the prefixed cursor
 * keys under which a step is noted.
 */
#include "maint/noted_step.h"

#include <algorithm>

#include "maint/journal.h"

namespace starlane {

long long RecordChecksum(const DataRecord& record) {
  const std::string_view bytes(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
  // A large sum turns negative here; equality still holds, since both sides of a comparison are
  // cast alike.
  return static_cast<long long>(Fnv1a(bytes));
}

namespace noted_detail {

std::string Key(const char* kind, const std::string& name) { return std::string(kind) + "." + name; }

void EraseKind(StepValues& cursor, const char* kind) {
  // The dot keeps erasing "move" from touching a kind such as "moved".
  const std::string prefix = std::string(kind) + ".";
  std::erase_if(cursor, [&prefix](const auto& entry) { return entry.first.starts_with(prefix); });
}

}  // namespace noted_detail
}  // namespace starlane
