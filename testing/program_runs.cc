/*
 * Turns a test's day number into a faked clock and starts the real programs under it. FakeNoon
 * works out the date, FakeTime writes it as text, and SpawnOnDay puts that text into the child's
 * environment beside the preloaded library. RunInitializer builds on SpawnOnDay to fill a game
 * directory, and MissingInOrder checks output text without touching any process.
 */
#include "testing/program_runs.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace starlane::harness {
namespace fs = std::filesystem;
namespace {

using namespace std::chrono;

constexpr auto kBaseDay = sys_days{year{2030} / March / 10};

// The clock library of faketime, preloaded straight into each program: the
// faketime wrapper keeps a semaphore named after its process number, which a
// killed run leaves behind for a later process of the same number to trip on.
std::string FaketimeLibrary() {
  for (const char* path :
       {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1", "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
        "/usr/lib/faketime/libfaketime.so.1", "/usr/local/lib/faketime/libfaketime.so.1"}) {
    if (fs::exists(path)) return path;
  }
  throw std::runtime_error("faketime is not installed: the tests move days with it");
}

}  // namespace

ClockReading FakeNoon(int day) {
  // The sum is made in days and then split into a date, so months carry over: day 21 is 31 March
  // 2030 and day 22 is 1 April.
  const year_month_day d{kBaseDay + days{day}};
  ClockReading noon;
  noon.year = static_cast<int>(d.year());
  noon.month = static_cast<int>(static_cast<unsigned>(d.month()));
  noon.day = static_cast<int>(static_cast<unsigned>(d.day()));
  noon.hour = 12;
  return noon;
}

std::string FakeTime(int day) {
  const ClockReading noon = FakeNoon(day);
  char text[64];
  // The leading "@" makes faketime start the clock at this moment and let it run on, rather than
  // freeze it.
  std::snprintf(text, sizeof text, "@%04d-%02d-%02d %02d:00:00", noon.year, noon.month, noon.day, noon.hour);
  return text;
}

SpawnOptions SpawnOnDay(const std::string& directory, int day, const std::string& program,
                        std::vector<std::string> args) {
  SpawnOptions o;
  o.program = program;
  o.args = std::move(args);
  o.directory = directory;
  // The sanitizer's runtime is content to follow the preloaded clock library.
  o.env = {{"LC_ALL", "C"},
           {"LANG", "C"},
           {"ASAN_OPTIONS", "verify_asan_link_order=0"},
           {"LD_PRELOAD", FaketimeLibrary()},
           {"FAKETIME", FakeTime(day)}};
  return o;
}

std::string MakeTestDirectory(const std::string& stem) {
  std::string pattern = (fs::temp_directory_path() / (stem + ".XXXXXX")).string();
  // mkdtemp writes the unique name over the X's in place, so the pattern is the finished path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  return pattern;
}

void RunInitializer(const std::string& directory, const std::string& dataDirectory, const std::string& slri,
                    const std::vector<std::string>& answers) {
  for (const auto& entry : fs::directory_iterator(dataDirectory)) {
    // copy_file throws on a subdirectory, so the data directory must hold plain files only.
    fs::copy_file(entry.path(), fs::path(directory) / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
  SpawnOptions o = SpawnOnDay(directory, 0, slri, {});
  o.line = LineKind::kPipes;
  Program run(o);
  std::string input;
  // All answers go in one send before the wait, each ended by a newline.
  for (const std::string& a : answers) input += a + "\n";
  run.Line().Send(input);
  if (run.WaitExit() != 0) throw std::runtime_error("SLRI failed: " + run.Line().Output() + run.Errors().Output());
}

std::string MissingInOrder(const std::string& text, const std::vector<std::string>& lines) {
  std::size_t from = 0;
  for (const std::string& line : lines) {
    const auto at = text.find(line, from);
    if (at == std::string::npos) return line;
    // Going on behind the match means a text listed twice must occur twice: "A", "A" in "A B"
    // returns the second "A".
    from = at + line.size();
  }
  return "";
}

}  // namespace starlane::harness
