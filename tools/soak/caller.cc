// One scripted caller: its visits of SL2 and the reading of its screen.
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <iostream>

#include "tools/soak/soak.h"

namespace starlane::soak {
namespace {

// Indexed with node - 1, so node 1 becomes '1', node 10 becomes 'A' and node 35 becomes 'Z'. The
// constructor does not check the range, so node must lie from 1 to 35.
constexpr const char* kNodeChars = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// React looks for these three prompts with a plain text search after the colour codes are gone, so
// they must match the program's output byte for byte, the trailing space included. If the wording
// differs, the visit waits until it counts as stuck.
constexpr const char* kPaging = "[ENTER] to continue, [E] to end ";
constexpr const char* kMainPrompt = "Main Command (A,B,C,D,F,G,I,K,L,M,P,Q,R,S,T,Z,?)? ";
constexpr const char* kAttackPrompt = "Attack Command (A,D,I,K,Q,R,Z,1,2,?)? ";
// A screen that stays the same this long while the caller waits is stuck.
constexpr auto kStuck = std::chrono::seconds(60);

std::string Tail(const std::string& text, std::size_t n = 400) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}

}  // namespace

long long Accounts::FighterChange() const {
  long long sum = 0;
  for (const auto& [cause, n] : fighters) sum += n;
  return sum;
}

void Accounts::Merge(const Accounts& other) {
  for (const auto& [k, n] : other.fighters) fighters[k] += n;
  for (const auto& [k, n] : other.dealt) dealt[k] += n;
  for (const auto& [k, n] : other.failed) failed[k] += n;
  for (const auto& [k, n] : other.actions) actions[k] += n;
  for (const auto& [k, n] : other.events) events[k] += n;
}

// The way includes the starting sector as its first element, which is why NextStep takes index 1.
// An empty way means that no course was found.
std::vector<int> Galaxy::Way(int from, int to) const {
  const Course course = FindPath(outsideWays, from, to);
  if (!course.found) return {};
  std::vector<int> way{from};
  way.insert(way.end(), course.steps.begin(), course.steps.end());
  return way;
}

int Galaxy::NextStep(int from, int to) const {
  const std::vector<int> way = Way(from, to);
  return way.size() >= 2 ? way[1] : 0;
}

Caller::Caller(int node, const Galaxy& galaxy, const SoakOptions& options, unsigned seed)
    : node_(node), nodeChar_(kNodeChars[node - 1]), galaxy_(galaxy), options_(options), random_(seed) {}

// Both ends are included. An empty or reversed range gives low, since the standard distribution
// requires low <= high.
int Caller::Draw(int low, int high) {
  if (high <= low) return low;
  return std::uniform_int_distribution<int>(low, high)(random_);
}

bool Caller::Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

// This is a view into screen_, not a copy: it holds only until Read appends more text, so an
// answer that keeps the text must copy it.
std::string_view Caller::Before() const { return std::string_view(screen_).substr(segment_, promptAt_ - segment_); }

std::string Caller::PlayerFirst() const { return "Node" + std::to_string(node_); }
std::string Caller::PlayerLast() const { return "Pilot" + std::to_string(identity_); }

int Caller::Descriptor() { return program_ ? program_->Line().Descriptor() : -1; }

void Caller::Stop() { program_.reset(); }

void Caller::Fail(const std::string& what) {
  failures_.push_back("node " + std::to_string(node_) + " (" + PlayerFirst() + " " + PlayerLast() + "): " + what);
}

// The BBS's drop file for this node (WildCat's DORINFOn.DEF) and SL2 on a
// socket, as a BBS starts a door for a caller.
void Caller::StartVisit() {
  // Only the last name changes, for instance from "Node3 Pilot1" to "Node3 Pilot2", so the node
  // goes on as another player.
  if (newName) {
    ++identity_;
    newName = false;
  }
  const std::string name = PlayerFirst() + " " + PlayerLast();
  if (names_.empty() || names_.back() != name) names_.push_back(name);
  const std::vector<std::string> lines = {"SOAK BBS", "SAM",         "SYSOP",      "COM1",      "38400 BAUD,N,8,1",
                                          " 0",       PlayerFirst(), PlayerLast(), "SOAKVILLE", "0",
                                          "100",      "120",         "-1"};
  std::ofstream drop(options_.directory + "/DORINFO" + nodeChar_ + ".DEF", std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) drop << line << "\r\n";
  // Closing flushes the file to disk, which must happen before the program is started below,
  // because it may read the file at once.
  drop.close();

  harness::SpawnOptions o;
  o.program = options_.sl2;
  o.args = {std::string(1, nodeChar_), "/F"};
  o.directory = options_.directory;
  o.line = harness::LineKind::kSocket;
  o.env = {{"LC_ALL", "C"}, {"LANG", "C"}};
  program_ = std::make_unique<harness::Program>(o);
  // The offsets count from the start of one program's output, so all of them go back to zero
  // together with the new program and the cleared screen.
  rawSeen_ = 0;
  screen_.clear();
  cursor_ = segment_ = promptAt_ = 0;
  replying_ = visitEnds = false;
  lastChange_ = Clock::now();
  // Log-on has no key to send. Its action is opened here, with segment_ at 0, so that everything
  // shown before the first command prompt is read for its results.
  for (const Action& a : Actions()) {
    if (a.where == Where::kLogOn) Begin(a);
  }
}

void Caller::EndVisit() {
  Finish(screen_.size());
  const std::optional<int> status = program_->WaitExit(std::chrono::seconds(10));
  // An empty optional also compares unequal to 0, so a program that has not ended within the ten
  // seconds is reported here too, as "(none)".
  if (status != 0) {
    Fail("SL2 ended with status " + (status ? std::to_string(*status) : std::string("(none)")) + "\n" + Tail(screen_) +
         "\n" + Tail(program_->Errors().Output(), 2000));
  } else if (!visitEnds) {
    Fail("the visit ended unexpectedly:\n" + Tail(screen_));
  }
  if (options_.verbose) {
    std::cout << "=== node " << node_ << ", " << PlayerFirst() << " " << PlayerLast() << ":\n" << screen_ << std::endl;
  }
  program_.reset();
  ++accounts_.events["visits"];
}

// The new output of the visit, without colour codes; an escape sequence
// still being received waits for the next read.
void Caller::Read() {
  program_->Pump(0);
  const std::string& raw = program_->Line().Output();
  if (raw.size() == rawSeen_) return;
  std::size_t end = raw.size();
  const std::size_t escape = raw.rfind('\x1b');
  // Only an escape in the unread part is held back. With "\x1b[1;3" at the end, the scan starts at
  // '1', past the '[' that would itself count as a final byte, finds no byte from 0x40 to 0x7E,
  // and sets end to the escape. The next read starts there and sees the sequence whole. Beyond 15
  // bytes it is passed on as it is, so stray bytes cannot hold up the text for good.
  if (escape != std::string::npos && escape >= rawSeen_ && end - escape < 16) {
    bool closed = false;
    for (std::size_t i = escape + 2; i < end && !closed; ++i) closed = raw[i] >= 0x40 && raw[i] <= 0x7E;
    if (!closed) end = escape;
  }
  screen_ += harness::StripAnsi(std::string_view(raw).substr(rawSeen_, end - rawSeen_));
  rawSeen_ = end;
  lastChange_ = Clock::now();
}

// Keeps a pointer to the action, so the action must outlive its run; the callers pass entries of
// the Actions() table. The segment starts at cursor_, which must already be past the prompt being
// answered.
void Caller::Begin(const Action& action) {
  action_ = &action;
  segment_ = cursor_;
  ++accounts_.actions[action.name];
}

// The running action's text is read for its results.
void Caller::Finish(std::size_t end) {
  if (action_ == nullptr) return;
  // The matches stored in the hits point into this string, so it must live until the last count
  // has run.
  const std::string text = screen_.substr(segment_, end - segment_);
  struct Hit {
    std::size_t at;
    std::size_t order;
    const Tally* tally;
    std::smatch match;
  };
  std::vector<Hit> hits;
  std::vector<const Tally*> tallies;
  for (const Tally& t : action_->tallies) tallies.push_back(&t);
  for (const Tally& t : CommonTallies()) tallies.push_back(&t);
  for (std::size_t i = 0; i < tallies.size(); ++i) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), tallies[i]->pattern); it != std::sregex_iterator();
         ++it) {
      hits.push_back({static_cast<std::size_t>(it->position(0)), i, tallies[i], *it});
    }
  }
  // Counts run in the order of the screen, as a later one may depend on what an earlier one set.
  // For matches at the same place the action's own tallies go before the common ones.
  std::sort(hits.begin(), hits.end(),
            [](const Hit& a, const Hit& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
  for (const Hit& h : hits) h.tally->count(*this, h.match);
  action_ = nullptr;
}

// When ending, the "Q" entry of this prompt is taken if there is one. Otherwise the draw is by
// weight: with weights 5, 3 and 2 a pick of 7 drops to 2, then to -1, and the second entry is
// chosen. Both loops must see the same entries as possible, so the possible functions must not
// change their answer in between. If nothing can be picked, the first entry of the table is
// returned.
const Action& Caller::Choose(Where where, bool ending) {
  const std::vector<Action>& table = Actions();
  if (ending) {
    for (const Action& a : table) {
      if (a.where == where && a.key == "Q") return a;
    }
  }
  int total = 0;
  for (const Action& a : table) {
    if (a.where == where && (!a.possible || a.possible(*this))) total += a.weight;
  }
  int pick = Draw(1, std::max(total, 1));
  for (const Action& a : table) {
    if (a.where != where || (a.possible && !a.possible(*this))) continue;
    pick -= a.weight;
    if (pick <= 0) return a;
  }
  return table.front();
}

// Returns false only when no visit is running and none is to start. A visit under way when ending
// is set is still played on, with Choose steering it to "Q".
bool Caller::Poll(Clock::time_point now, bool ending) {
  if (!program_) {
    if (ending || nodeDone) return false;
    StartVisit();
  }
  Read();
  React(now, ending);
  return true;
}

void Caller::React(Clock::time_point now, bool ending) {
  // While a reply is waiting for its time, no prompt is looked for, so the same question cannot
  // get a second answer.
  if (replying_) {
    if (now < replyAt_) return;
    program_->Line().Send(reply_ + "\r");
    replying_ = false;
    lastChange_ = now;
    return;
  }
  // The earliest prompt after what was answered: the paging prompt, the
  // prompts that end the action, or one of the action's questions.
  std::size_t best = std::string::npos, length = 0;
  int kind = -1;  // 0 paging, 1 main, 2 attack, 3 step
  const Step* step = nullptr;
  std::smatch stepMatch;
  // Takes a candidate only if it starts earlier than the best so far: a step at 850 beats the
  // paging prompt at 900. At equal places the one considered first stays.
  const auto consider = [&](std::size_t at, std::size_t n, int k) {
    if (at == std::string::npos || at >= best) return false;
    best = at;
    length = n;
    kind = k;
    return true;
  };
  consider(screen_.find(kPaging, cursor_), std::string_view(kPaging).size(), 0);
  consider(screen_.find(kMainPrompt, cursor_), std::string_view(kMainPrompt).size(), 1);
  consider(screen_.find(kAttackPrompt, cursor_), std::string_view(kAttackPrompt).size(), 2);
  if (action_ != nullptr) {
    const auto from = screen_.cbegin() + static_cast<std::ptrdiff_t>(cursor_);
    for (const Step& s : action_->steps) {
      std::smatch m;
      if (!std::regex_search(from, screen_.cend(), m, s.prompt)) continue;
      if (consider(cursor_ + static_cast<std::size_t>(m.position(0)), static_cast<std::size_t>(m.length(0)), 3)) {
        step = &s;
        stepMatch = m;
      }
    }
  }

  if (kind < 0) {
    if (program_->Exited()) {
      // The program can exit with output still unread, so reading goes on until a pass brings
      // nothing new; EndVisit then sees the whole text.
      for (std::size_t before = 0; before != program_->Line().Output().size();) {
        before = program_->Line().Output().size();
        Read();
      }
      EndVisit();
      return;
    }
    if (now - lastChange_ > kStuck) {
      Fail("stuck at an unknown prompt:\n" + Tail(screen_));
      program_->Signal(SIGKILL);
      visitEnds = true;
      lastChange_ = now;  // reported once; the kill ends the visit
    }
    return;
  }
  // Both are set before any answer is worked out: Before() ends at promptAt_, and cursor_ past the
  // prompt keeps it from being found again.
  promptAt_ = best;
  cursor_ = best + length;
  const auto reply = [&](std::string text, bool slow) {
    reply_ = std::move(text);
    replying_ = true;
    // With think at 1000, a normal reply comes after 20 to 1000 ms and a slow one after 1600 to
    // 10000 ms. The min keeps the range valid when think is below 20.
    const int think = options_.think;
    replyAt_ =
        now + std::chrono::milliseconds(slow ? Draw(think * 8 / 5, think * 10) : Draw(std::min(20, think), think));
  };
  switch (kind) {
    case 0: program_->Line().Send("\r"); return;
    case 1:
    case 2: {
      // The old action is counted before the next is chosen, so the choice rests on up-to-date
      // results. A paging prompt or a step leaves the action open instead.
      Finish(best);
      const Action& next = Choose(kind == 1 ? Where::kMain : Where::kAttack, ending);
      cursor_ = best + length;
      Begin(next);
      reply(next.key, false);
      return;
    }
    default: reply(step->answer(*this, stepMatch), step->slow); return;
  }
}

}  // namespace starlane::soak
