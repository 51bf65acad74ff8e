/*
 * Plays a scripted user of SLEDIT, one run of the program after another, until the soak is ending
 * or a run fails. The caller's loop calls Poll again and again; it never waits for a prompt, but
 * pumps output, watches for an exit or a stall, and sends an answer once its think time is over.
 * Reply picks that answer from the prompt at the end of the cleaned screen and keeps the place in
 * the menus through its counters and flags.
 */
#include "tools/soak/sysop.h"

#include <utility>

namespace starlane::soak {
namespace {

constexpr auto kStuck = std::chrono::seconds(60);

// Fields the sysop changes: what the callers' accounts do not follow.
struct FieldEdit {
  const char* key;
  const char* prompt;
  int low;
  int high;
};
constexpr FieldEdit kEdits[] = {
    {"Q", "Number of Banking Credits? ", 0, 2000000},
    {"S", "Number of Probes? ", 0, 30},
    {"R", "Number of Sectors Mines? ", 0, 20},
};

// The screen as the sysop reads it: without the status line's updates
// (written between a cursor save and restore) and without colour codes.
std::string Screen(harness::Program& program) {
  const std::string& raw = program.Line().Output();
  std::string text;
  for (std::size_t at = 0; at < raw.size();) {
    // The literal is split because a hex escape takes every hex digit after it, so the 7 would
    // become part of the escape. For "ab", save, "xx", restore, "cd" the loop yields "abcd".
    const std::size_t save = raw.find(
        "\x1b"
        "7",
        at);
    text.append(raw, at, save == std::string::npos ? std::string::npos : save - at);
    if (save == std::string::npos) break;
    const std::size_t restore = raw.find(
        "\x1b"
        "8",
        save);
    // A save without its restore yet hides the rest; the next call starts over from the whole
    // output and picks it up.
    if (restore == std::string::npos) break;
    at = restore + 2;
  }
  return harness::StripAnsi(text);
}

bool EndsWith(const std::string& text, std::string_view tail) {
  // The size test must come first, or the subtraction would wrap for a text shorter than the tail.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

SysopEditor::SysopEditor(const std::string& directory, const std::string& password, int lastPlayerRecord, unsigned seed)
    : directory_(directory), password_(password), lastPlayerRecord_(lastPlayerRecord), random_(seed) {}

void SysopEditor::StartVisit() {
  harness::SpawnOptions o;
  o.program = std::string(STARLANE_BIN_DIR) + "/SLEDIT";
  o.args = {"/L"};
  o.directory = directory_;
  o.line = harness::LineKind::kTerminal;
  o.env = {{"LC_ALL", "C"}, {"LANG", "C"}};
  program_ = std::make_unique<harness::Program>(o);
  // Both lengths belong to one program's output, so a new run starts them at zero; an empty screen
  // then counts as already answered.
  answeredAt_ = lastSize_ = 0;
  pending_.reset();
  lastChange_ = Clock::now();
  commandsLeft_ = Draw(3, 8);
  ++accounts_.actions["editor: visit"];
}

// Changes counters and flags as it picks, so it must run once per prompt; Poll ensures this by
// holding the answer in pending_. Returns nothing while no known prompt ends the screen.
std::optional<std::string> SysopEditor::Reply(bool ending) {
  const std::string screen = Screen(*program_);
  if (screen.size() == answeredAt_) return std::nullopt;  // nothing new since the last answer
  // An empty answer is a bare Enter, since Poll adds the carriage return.
  const std::pair<const char*, const char*> fixed[] = {
      {"Please input FIRST name? ", "Soak"},
      {"Please input LAST name? ", "Sysop"},
      {"Delete this list (Y/[N])? ", ""},
      {"[ENTER] to continue, [E] to end ", ""},
      {"User Editor Command (A)? ", ""},
      {"[ENTER] - Exit Cabal Editor: ", ""},
      {"[ENTER] quits? ", ""},
  };
  for (const auto& [prompt, answer] : fixed) {
    if (EndsWith(screen, prompt)) return answer;
  }
  if (EndsWith(screen, "Password please: ")) return password_;
  for (const char* menu : {"Well? ", "What now! ", "Soak say? ", "Speak: "}) {
    if (!EndsWith(screen, menu)) continue;
    // With commandsLeft_ at 3, three menus get a pick and the fourth gets X. When ending, X goes
    // out at the next menu whatever is left.
    if (ending || commandsLeft_-- <= 0) return "X";
    const int pick = Draw(1, 10);
    ++accounts_.actions[pick <= 8 ? "editor: user" : pick == 9 ? "editor: cabal" : "editor: general"];
    return pick <= 8 ? "U" : pick == 9 ? "C" : "G";
  }
  if (EndsWith(screen, "[ENTER] - Exit User Editor: ")) {
    // This prompt shows both before and after a player is edited, so the flag alternates: a record
    // number first, then a bare Enter to leave.
    playerChosen_ = !playerChosen_;
    fieldEdited_ = false;
    return playerChosen_ ? std::to_string(Draw(2, lastPlayerRecord_)) : "";
  }
  if (EndsWith(screen, "!,?=List)? ")) {
    // One field per player: the second time round, Enter leaves the list.
    if (fieldEdited_) return "";
    fieldEdited_ = true;
    const FieldEdit& edit = kEdits[Draw(0, static_cast<int>(std::size(kEdits)) - 1)];
    ++accounts_.actions[std::string("editor: field ") + edit.key];
    return edit.key;
  }
  for (const FieldEdit& edit : kEdits) {
    if (EndsWith(screen, edit.prompt)) return std::to_string(Draw(edit.low, edit.high));
  }
  return std::nullopt;
}

bool SysopEditor::Poll(Clock::time_point now, bool ending) {
  if (done_) return false;
  if (!program_) {
    // The end is acted on only between visits; a running SLEDIT is first led out through its
    // menus.
    if (ending) {
      done_ = true;
      return false;
    }
    StartVisit();
  }
  program_->Pump(0);
  if (program_->Exited()) {
    // Collects what the program wrote between the last pump and its exit, so that the farewell
    // text is not missed.
    program_->Pump(0);
    const auto status = program_->WaitExit();
    const std::string screen = Screen(*program_);
    // A missing status also differs from 0 and so counts as a failure.
    if (status != 0 || screen.find("[Exit to DOS]") == std::string::npos) {
      failures_.push_back("SLEDIT ended with status " + (status ? std::to_string(*status) : std::string("?")) + ":\n" +
                          screen.substr(screen.size() > 600 ? screen.size() - 600 : 0));
      done_ = true;
      program_.reset();
      return false;
    }
    program_.reset();
    return true;
  }
  // The raw size is used, so status line updates that Screen drops still count as signs of life.
  const std::size_t size = program_->Line().Output().size();
  if (size != lastSize_) {
    lastSize_ = size;
    lastChange_ = now;
  } else if (now - lastChange_ > kStuck) {
    const std::string screen = Screen(*program_);
    failures_.push_back("SLEDIT stuck:\n" + screen.substr(screen.size() > 600 ? screen.size() - 600 : 0));
    done_ = true;
    program_.reset();
    return false;
  }
  if (!pending_) {
    pending_ = Reply(ending);
    // The sysop thinks as a person does, so that the callers play on while
    // a question waits for the answer.
    if (pending_) replyAt_ = now + std::chrono::milliseconds(Draw(100, 700));
  }
  if (pending_ && now >= replyAt_) {
    // Taken before the send, so the echo and all that follows count as new text for Reply.
    answeredAt_ = Screen(*program_).size();
    program_->Line().Send(*pending_ + "\r");
    pending_.reset();
  }
  return true;
}

}  // namespace starlane::soak
