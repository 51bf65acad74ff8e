// The caller's line parameters as the FOSSIL driver took them.
#pragma once

#include <optional>

namespace starlane {

// The parameter byte of the driver's set-line call: baud code in bits 5-7,
// parity in bits 3-4 (2 none, 3 even), stop bits in bit 2 (always 0 = one)
// and data bits in bits 0-1 (3 eight, 2 seven). Nothing for a speed the
// driver does not know.
std::optional<int> FossilParameters(long speed, bool sevenBitsEven);

}  // namespace starlane
