// The pirates' day (MovePirates in maintenance.h).
#pragma once

namespace starlane {

// No pile of fighters the pirates form reaches this.
inline constexpr int kPirateCap = 25'000;

}  // namespace starlane
