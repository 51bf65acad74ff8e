// How the session's output reaches the screens: where it goes (the local
// screen, the caller's line, both), how it is coloured, and what the layer
// follows of each screen (the cursor, the text still unread).
#pragma once

#include <string>

#include "door/local_screen.h"

namespace starlane {

// Cursor strings of the sector display; empty in plain mode (SetScreenCodes).
struct ScreenCodes {
  std::string ClearEol;
  std::string Row18;
  std::string Row19;
  std::string Row20;
  std::string Row21;
  std::string Row22;
  std::string Row23;
  std::string ClearLower;
};

struct TerminalModes {
  bool local = false;           // a local session: there is no caller's line
  bool snoop = false;           // a remote session is also shown on the local screen
  int colour = 7;               // ANSI colour 0-7 of the next output
  bool blink = false;           // the next coloured output blinks
  bool ansi = false;            // the caller chose ANSI colour
  bool ansiTunes = false;       // a colour setting other than 0 and 1: no colour, but tunes go as ANSI music
  bool textFileShows = false;   // a text file is being shown: no colour meanwhile
  bool graphics = false;        // the caller has ANSI; forces the game's colouring
  bool playsMusic = false;      // the player said the terminal plays ANSI music (else a bell)
  bool debug = false;           // "OPENING " traces, the trap's debug line
  ScreenCodes screen;           // SetScreenCodes
  CursorPosition localCursor;   // the local screen after the last local output
  CursorPosition callerCursor;  // the caller's screen (the local one in local mode)
  UnreadText unread;            // its text written since the caller last waited
  bool markUnread = false;      // a result is being written

  bool ShowsLocally() const { return local || snoop; }
  // A stored colour setting (the TIMEOFF file's, a player's Ansi field): 1
  // is colour; any other value but 0 leaves colour off while the tunes still
  // take their ANSI form.
  void TakeColourSetting(double setting) {
    ansi = setting == 1;
    ansiTunes = setting != 0 && !ansi;
  }
  // Output is coloured: ANSI chosen, and no text file showing.
  bool ColourOn() const { return ansi && !textFileShows; }
};

}  // namespace starlane
