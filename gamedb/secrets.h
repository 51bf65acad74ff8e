// The editor password: stored as a marker byte and a salted argon2id hash
// (base64, 32 characters) in the general record's text slot, never in the clear.
#pragma once

#include <string>

namespace starlane {

// The 33-character slot text for `password`: marker byte + hash.
std::string HashEditorPassword(const std::string& password);
// True when `typed` matches `stored`; a stored text without the marker is an
// older game file's clear password, compared as written (trailing blanks removed).
bool EditorPasswordMatches(const std::string& stored, const std::string& typed);
// True when `stored` already holds a hash.
bool IsHashedPassword(const std::string& stored);

}  // namespace starlane
