// SLMAINT's program frame (the daily run itself is maintenance.h).
#pragma once

#include "door/door.h"

namespace starlane {

// The whole program inside RunDoorProgram: never returns normally (it ends
// with "/M" or hands over to SL2).
void RunMaintenanceProgram(DoorSession& session);

}  // namespace starlane
