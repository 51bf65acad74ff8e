// What the command line, SL2.DAT's BBS items and the drop file say about
// the caller and the node: who is calling, from which board and port, for
// how long, and which of the BBS's files belong to this node.
//
// The command line (ParseCommandTail) and SL2.DAT (ApplyConfig) fill in the
// node and the files to read; the drop file (ParseDropFile) the rest. The
// files' forms (-1/0 flags, numbers that stand for yes) are turned into
// these values where each file is read.
#pragma once

#include <string>
#include <vector>

namespace starlane {

struct CallerFacts {
  // --- the command line ---
  std::string node = "1";                    // node character ("LCL" with /L)
  int nodeRecord = 2;                        // record of this node in the RBBS node file
  bool localOption = false;                  // "/L": the sysop plays at the machine
  bool directExit = false;                   // straight back to the BBS/DOS at the end
  int opusMinutes = 0;                       // the two digits after "/T"
  std::string pcbInfoFile;                   // after "/P"
  std::string dropFilePath;                  // after "/D": the drop file, or its directory
  int graphicsOption = 0;                    // position of "/G" in the tail (0 = absent)
  int noGraphicsOption = 0;                  // position of "/N" in the tail (0 = absent)
  bool utf8Caller = false;                   // "/U": the caller's terminal is UTF-8
  bool bellForMusic = false;                 // "/B" or "/U": the terminal plays no ANSI music; tunes go as a bell
  std::vector<int> keptHandles;              // "/H"n: inherited descriptors to keep open (a front door's node lock)
  int frontAccount = 0;                      // "/A"n: the caller is the front door's account n, bound to its ship
  std::string timeoffFile = "TIMEOFF0.DOR";  // the node's file names
  std::string pointsFile = "POINTS0.DOR";
  std::string dorinfoFile = "DORINFO1.DEF";

  // --- SL2.DAT ---
  int bbsType = 0;  // 0-7, 8 DOOR32.SYS, 9 DOOR.SYS
  std::string bbsInfoFile = "MESSAGES";
  bool gmonMode = false;    // the front end is GMON
  int sessionMinutes = 30;  // longest session

  // --- the drop file ---
  std::string boardName;
  std::string sysopFirst;
  std::string sysopLast;
  std::string userFirst;
  std::string userLast;
  std::string userFullName;      // first name, plus a blank and the last name
  bool isSysop = false;          // the caller is the sysop
  std::string comPort = "COM0";  // "COM1", "COM2" ...; "COM0" = local
  int msrPort = 0;               // modem status register: 1022 for COM1, else 766
  bool useFossil = false;        // the caller's line is the FOSSIL path (standard I/O or a socket)
  std::string commSettings;      // "speed,parity,data,stop"; "E" = 7-bit output
  int lineHandle = -1;           // inherited descriptor of the caller's line
  bool bbsGraphics = false;      // the BBS reports an ANSI caller
  double timeAllowed = 0;        // seconds the BBS grants the caller

  // --- the RBBS time file ---
  double monitorPoints = 0;  // RBBS monitor points now
  double startPoints = 0;    // and at start
  std::string monitorPath;   // directory of the BBS monitor program
  bool localSound = false;   // tunes also on the local speaker (F7 switches it)
};

}  // namespace starlane
