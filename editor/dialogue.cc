// The editor's output, its questions and the record search.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "editor/editor.h"
#include "gamedb/clock.h"
#include "gamedb/name_index.h"
#include "gamedb/text.h"

namespace starlane {

// Puts questions to the sysop, turns the answers into checked values and finds records by number
// or name. The question functions build on each other: AskDaysAgo uses AskInRange, which repeats
// AskNumber, which parses through AnswerValue. ENTER travels up that chain as nullopt, so a caller
// can tell "keep the value" from a typed 0. Whole lines leave through Say, while prompts go
// straight to InputLine and so bypass reportSink. Today counts from general.StartYear, so the
// general record must be loaded first.
int Editor::Today() const { return DayNumber(ReadClock(), general.StartYear); }

void Say(Editor& ed, std::string_view text) {
  // Calling an empty std::function throws, and the sink is set only while a report is produced.
  if (ed.reportSink) ed.reportSink(text);
  SendLine(ed.session, text);
}

void Say(Editor& ed, std::string_view text, int colour) {
  ed.session.terminal.colour = colour;
  Say(ed, text);
}

void AppendColumn(std::string& line, long long number, std::size_t column) {
  const std::string text = NumberText(number);
  // A blank-signed 42 takes three characters, so on a line of 10 with column 20, 7 blanks go in.
  // The test also keeps the unsigned subtraction from wrapping on a long line.
  if (line.size() + text.size() < column) line.append(column - line.size() - text.size(), ' ');
  line += text + " ";
}

char CommandKey(std::string_view answer) {
  if (answer.empty()) return 0;
  // toupper is undefined for negative values, which a plain char above 127 can be.
  return static_cast<char>(std::toupper(static_cast<unsigned char>(answer.front())));
}

std::string AskText(Editor& ed, std::string_view prompt, int longest) {
  return InputLine(ed.session, prompt, {.longest = longest, .keepSpaces = true}).text;
}

long long AnswerValue(std::string_view answer) {
  const double value = LeadingNumber(answer);
  // clamp lets NaN through, and converting NaN to an integer is undefined. Infinity also becomes 0
  // here, not the limit.
  if (!std::isfinite(value)) return 0;
  return static_cast<long long>(std::clamp(std::round(value), -1e12, 1e12));
}

std::optional<long long> AskNumber(Editor& ed, std::string_view prompt) {
  const std::string answer = InputLine(ed.session, prompt).text;
  // Tested before parsing, because AnswerValue would make ENTER a 0.
  if (answer.empty()) return std::nullopt;
  return AnswerValue(answer);
}

std::string RangeMessage(long long low, long long high) {
  return "Invalid Number. Valid Numbers are" + NumberText(low) + " to" + NumberText(high);
}

std::optional<long long> AskInRange(Editor& ed, std::string_view prompt, long long low, long long high,
                                    std::string_view refusal) {
  while (true) {
    const std::optional<long long> value = AskNumber(ed, prompt);
    if (!value || (*value >= low && *value <= high)) return value;
    Say(ed, refusal.empty() ? RangeMessage(low, high) : std::string(refusal));
  }
}

std::optional<int> AskDaysAgo(Editor& ed, std::string_view prompt) {
  const int today = ed.Today();
  // On day 400 the accepted answers run from -32367 (day 32767) to 33168 (day -32768).
  constexpr long long kLow = std::numeric_limits<std::int16_t>::min();
  constexpr long long kHigh = std::numeric_limits<std::int16_t>::max();
  // today - answer must fit the day field.
  const std::optional<long long> ago = AskInRange(ed, prompt, today - kHigh, today - kLow);
  if (!ago) return std::nullopt;
  return static_cast<int>(today - *ago);
}

std::optional<std::string> AskName(Editor& ed, std::string_view prompt, std::size_t low, std::size_t high,
                                   std::string_view refusal) {
  while (true) {
    const std::string name = AskText(ed, prompt);
    if (name.empty()) return std::nullopt;
    // The length is that of the answer as typed, blanks included, before NameCase.
    if (name.size() >= low && name.size() <= high) return NameCase(name);
    Say(ed, refusal);
  }
}

namespace {

// The name of a port or planet that a search looks at.
std::optional<std::string> SearchName(const Editor& ed, SearchForm form, int n) {
  switch (form) {
    case SearchForm::kRecords: break;  // the players are searched by their whole names
    case SearchForm::kPorts: return TrimRight(ed.data.GetPort(n).Name);
    case SearchForm::kPlanets: return TrimRight(ed.data.GetPlanet(n).Name);
  }
  return std::nullopt;
}

}  // namespace

int FindRecord(Editor& ed, std::string_view answer, SearchForm form, int low, int high) {
  if (answer.empty()) return 0;
  const long long v = AnswerValue(answer);
  // low itself is excluded: with 0 and 5, "5" selects record 5, while "0" and "6" are searched for
  // as names.
  if (v > low && v <= high) return static_cast<int>(v);
  const std::string wanted = ToUpper(answer);
  // Players by their whole names, from one read of the index and the records.
  std::vector<std::string> players;
  if (form == SearchForm::kRecords) players = WholePlayerNames(ed.files, ed.data);
  for (int n = low + 1; n <= high; ++n) {
    const std::optional<std::string> name = form != SearchForm::kRecords ? SearchName(ed, form, n)
                                            : static_cast<std::size_t>(n) < players.size()
                                                ? std::optional<std::string>(players[static_cast<std::size_t>(n)])
                                                : std::nullopt;
    // The match may lie anywhere in the name, not just at its start.
    if (!name || name->empty() || ToUpper(*name).find(wanted) == std::string::npos) continue;
    const std::string reply = InputLine(ed.session, *name + " ([Y]/N)? ").text;
    if (reply.empty() || CommandKey(reply) == 'Y') return n;
  }
  Say(ed, "Not found.");
  return 0;
}

}  // namespace starlane
