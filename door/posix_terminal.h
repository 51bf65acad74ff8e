// The terminals and descriptors the layer changed, so that every way out,
// a terminating signal included, gives them back as they were found.
#pragma once

#include <termios.h>

namespace starlane::posix {

// Remembers `fd`'s state: its terminal settings when `settings` is given,
// its file status flags always; `resetScreen` also resets the scroll region
// on restore. Returns a slot for Restore, -1 when the table is full.
int Remember(int fd, const termios* settings, int flags, bool resetScreen);
// Restores the slot now and forgets it.
void Restore(int slot);

}  // namespace starlane::posix
