// SLMAINT, the daily maintenance run.
#include "door/door.h"
#include "maint/program.h"

// The callback borrows session by reference, so session has to outlive the RunDoorProgram call,
// whose result becomes the exit status.
int main(int argc, char** argv) {
  starlane::DoorSession session;
  return starlane::RunDoorProgram(session, starlane::DoorProgram::kMaintenance, argc, argv,
                                  [&session] { starlane::RunMaintenanceProgram(session); });
}
