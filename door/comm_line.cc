// Opening the caller's line and attaching the local console.
#include "door/comm_line.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "door/door.h"
#include "door/door_internal.h"
#include "door/drop_files.h"
#include "gamedb/text.h"

namespace starlane {

using namespace door_internal;

std::optional<int> FossilParameters(long speed, bool sevenBitsEven) {
  int baud = 0;
  switch (speed) {
    case 300: baud = 0x40; break;
    case 600: baud = 0x60; break;
    case 1200: baud = 0x80; break;
    case 2400: baud = 0xA0; break;
    case 4800: baud = 0xC0; break;
    case 9600: baud = 0xE0; break;
    case 19200: baud = 0x00; break;
    case 38400: baud = 0x20; break;
    default: return std::nullopt;
  }
  const int parity = sevenBitsEven ? 3 : 2;
  const int data = sevenBitsEven ? 2 : 3;
  return baud | (parity << 3) | data;
}

void OpenCommLine(DoorSession& session) {
  if (session.terminal.local || session.run.line) return;
  const std::string settings = session.caller.commSettings + ",CS,DS,CD";
  if (session.terminal.debug) LocalNotice(session, "OPENING " + session.caller.comPort + ":" + settings);
  const bool sevenBits = session.caller.commSettings.find('E') != std::string::npos;
  const long speed = WholeOrZero(LeadingNumber(session.caller.commSettings));

  // The game and the editor alike: the editor is handed the game's command
  // line and drop file, and so the caller's connection.
  if (session.caller.useFossil) {
    auto line = MakeStreamLine(session.caller.lineHandle);
    if (!line->Activate()) {
      StartFailure(session, kErrBadFileName, kTrapOpenLine, "ERROR INITIALIZING FOSSIL DRIVER, EXITING SL2");
    }
    // A speed the driver does not know leaves the line as the BBS set it.
    if (FossilParameters(speed, sevenBits)) line->SetLineParameters(speed, sevenBits);
    session.run.line = std::move(line);
    return;
  }

  // A serial line that is not there, cannot be opened or has no caller on it
  // ends the door before anything is shown: under a BBS that runs the door
  // on standard I/O, a port named by mistake would leave the caller with no
  // line at all.
  const int number = ComPortNumber(session.caller.comPort);
  if (number == 0) {
    StartFailure(
        session, kErrBadFileName, kTrapOpenLine,
        "The drop file names the port \"" + session.caller.comPort + "\", which is no serial port (COM1 ...).");
  }
  const std::string port = session.caller.comPort + " (" + SerialDevicePath(number) + ")";
  const std::string hint = "\nA door run on standard input/output needs /F, or COM0:STDIO in DOOR.SYS.";
  int err = 0;
  auto line = MakeSerialLine(number, settings, &err);
  if (!line) {
    StartFailure(session, ErrorCodeFromErrno(err), kTrapOpenLine,
                 "The serial port " + port + " cannot be opened: " + std::strerror(err) + "." + hint);
  }
  if (!line->Carrier()) {
    StartFailure(session, kErrDeviceIO, kTrapOpenLine,
                 "The serial port " + port + " shows no carrier: no caller is on it." + hint);
  }
  session.run.line = std::move(line);
}

void AttachLocalConsole(DoorSession& session) {
  if (session.run.console) return;
  const bool local = session.terminal.local || session.caller.localOption;
  std::vector<int> lineDescriptors;
  if (session.run.line) {
    lineDescriptors = session.run.line->Descriptors();
  } else if (!local) {
    lineDescriptors = {0, 1};
  }
  session.run.console = MakeLocalConsole(local, lineDescriptors);
  session.terminal.localCursor.row = session.terminal.localCursor.column = 1;
}

}  // namespace starlane
