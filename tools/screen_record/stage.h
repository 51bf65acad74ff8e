// The stage of the screen recorder: one scenario played in process by SL2's
// or SLEDIT's own code, in one of four forms (plain or ANSI, a remote caller
// or the sysop at the local console), on a copy of a galaxy made once by
// SLRI's own code. Everything that could vary from run to run is fixed: the
// clock stands at noon of the galaxy's day and moves only on pauses and on
// the script's idle steps, and the random draws start from one seed. Two runs
// of one build write the same bytes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "door/door.h"
#include "gamedb/config.h"
#include "gamedb/game_data.h"

namespace starlane::recorder {

struct Form {
  bool ansi = false;
  bool local = false;
  std::string Name() const { return std::string(ansi ? "ansi" : "plain") + (local ? "-local" : "-remote"); }
};

// The four forms every scenario is played in.
std::vector<Form> AllForms();

// One step of a script, as text:
//   "text"        the caller types text and Enter (at the local keyboard in
//                 the local forms)
//   "<F8>"        the sysop presses a function key (F1-F10) at the console
//   "<IDLE 290>"  nobody types for 290 seconds
//   "<KEYS ...>"  raw keys at the local console, no Enter added (a chat)
//   "<PAGING E>"  the paging prompts from now on are answered E ("<PAGING>":
//                 Enter alone, as at the start)
//   "$NAME"       the value the set-up gave NAME (a sector of this galaxy)
// A step that begins with "ansi:", "plain:", "local:" or "remote:" is taken
// only in the forms it names (a dialogue that differs between them).
using Script = std::vector<std::string>;

// The drop file a remote caller comes with (SL2.DAT's BBS type follows it).
enum class DropFile {
  kDoor32,       // DOOR32.SYS of a caller
  kDoor32Sysop,  // DOOR32.SYS of the sysop calling in
  kDoorSys,      // DOOR.SYS
  kDorinfo,      // WildCat's DORINFO1.DEF
  kMissing,      // none: the start fails
};

// The galaxy and the player the scenario starts from, set up through the
// record layer before the program starts.
struct World {
  GameData& data;
  FileOptions files;
  const Form& form;
  int today;
  int sectorCount;
  std::map<std::string, std::string> values;  // for the script's "$NAME" steps
  DropFile drop = DropFile::kDoor32;          // remote forms
};
using Setup = std::function<void(World&)>;

enum class Program { kGame, kEditor };

struct Scenario {
  const char* name;
  Program program;
  Setup setup;
  Script script;
};

// What one play produced.
struct Recording {
  std::string line;     // the bytes the caller's line got (remote forms)
  std::string console;  // the bytes the local console got
  bool ended = false;   // the program left by its exit (not by the script running out)
  std::string trouble;  // why not
};

// Makes the galaxy all scenarios start from (in a temporary directory,
// removed at the end of the process).
void MakeTemplateGalaxy();

// Plays `scenario` in `form` on a fresh copy of the galaxy.
Recording Play(const Scenario& scenario, const Form& form);

// The scenarios of each program.
std::vector<Scenario> GameScenarios();
std::vector<Scenario> EditorScenarios();

// Helpers for the set-ups.
inline constexpr int kPlayer = 2;
inline constexpr const char* kPlayerName = "John Smith";
inline constexpr const char* kEditorPassword = "editor secret";
// A player in use with a ship in `sector`, on today already (no lottery, no
// day's events), ANSI screens as the form has them.
void AddPlayer(World& w, int record, const std::string& name, int sector);
// SL2.DAT changed by `change`.
void ChangeConfig(World& w, const std::function<void(GameConfig&)>& change);
// The first sector beyond the Union with a warp out of the Union (not the
// Cabal's home): where the player's ship is placed.
int HomeSector(World& w);
// The first sector beyond the Union with a port: the space dock when `dock`,
// else a trading port.
int PortSector(World& w, bool dock);

}  // namespace starlane::recorder
