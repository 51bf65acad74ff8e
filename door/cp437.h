// CP437, the character set of every text the programs show, as UTF-8 for
// terminals that expect it. Bytes below 128 are ASCII and pass unchanged, so
// escape sequences survive the translation.
#pragma once

#include <string>
#include <string_view>

namespace starlane {

std::string Cp437ToUtf8(std::string_view text);

// True when the locale of the environment (LC_ALL, LC_CTYPE, LANG) is UTF-8.
bool LocaleIsUtf8();

}  // namespace starlane
