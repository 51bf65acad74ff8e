#include "editor/password.h"

#include "gamedb/secrets.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

constexpr std::size_t kPasswordSlotWidth = 41;  // the whole text slot of the general record

// Writes the hash of `password` over the whole slot, so that no clear tail
// of an older password stays; with `onlyOverClear`, only while the slot
// still holds a clear password. The hash is made before the lock is taken.
void StoreHash(Editor& ed, const std::string& password, bool onlyOverClear) {
  const std::string hash = HashEditorPassword(password);
  ed.data.UpdateGeneral([&](GeneralRecord& r) {
    if (onlyOverClear && IsHashedPassword(r.EditorPassword)) return;
    r.EditorPassword = PadText(hash, kPasswordSlotWidth);
    r.EditorPasswordLength = static_cast<std::int16_t>(hash.size());
  });
}

}  // namespace

std::string AskPassword(Editor& ed, std::string_view prompt, bool upperCase) {
  return InputLine(ed.session, prompt,
                   {.keepSpaces = true, .noStacking = true, .upperCase = upperCase, .echo = Echo::kMasked})
      .text;
}

bool CheckEditorPassword(Editor& ed, const std::string& typed) {
  const GeneralRecord g = ed.data.GetGeneral();
  if (!EditorPasswordMatches(g.EditorPassword, typed)) return false;
  if (!IsHashedPassword(g.EditorPassword)) StoreHash(ed, typed, true);
  return true;
}

void StoreEditorPassword(Editor& ed, const std::string& password) { StoreHash(ed, password, false); }

}  // namespace starlane
