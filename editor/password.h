// The editor password: checked in full against its salted hash, stored only
// as a hash (gamedb/secrets.h).
#pragma once

#include <string>

#include "editor/editor.h"

namespace starlane {

// A password answer: echoed as "*", spaces and ";" kept as typed; with
// `upperCase`, upper-cased (the team editor's answers).
std::string AskPassword(Editor& ed, std::string_view prompt, bool upperCase = false);
// True when `typed` is the editor password of the general record read now.
// A clear password of an older game file that matches is replaced by its
// hash at once, the clear text blanked.
bool CheckEditorPassword(Editor& ed, const std::string& typed);
// Stores the hash of `password` in the general record.
void StoreEditorPassword(Editor& ed, const std::string& password);

}  // namespace starlane
