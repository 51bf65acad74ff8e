/*
 * Runs one table of cases over the journal's extra block: each case writes 5000 bytes, disturbs
 * the file, the checksum or nothing, then asks a newly opened Journal for the block. Opening a
 * second Journal makes the answer come from the file and not from the memory of the writer. The
 * `found` column tells whether the block must come back, and then it must match byte for byte.
 */
#include "maint/journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>

#include <functional>
#include <string>

#include "gamedb/testing.h"

namespace starlane {
namespace {

// The block beside the saves comes back only whole and under the checksum
// that named it.
TEST(JournalBlock, ReadBackOnlyWholeAndUnderItsChecksum) {
  const std::string block(5000, 'x');
  // A negative length cuts the file to `at` bytes; length 1 puts a 'y' over one 'x', so the byte
  // really changes. ASSERT_ leaves only this lambda, not the test.
  const auto damage = [](const std::string& path, off_t at, off_t length) {
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    if (length < 0) {
      ASSERT_EQ(::ftruncate(fd, at), 0);
    } else {
      ASSERT_EQ(::pwrite(fd, "y", static_cast<std::size_t>(length), at), length);
    }
    ::close(fd);
  };
  const struct {
    const char* what;
    std::function<void(Journal&, const std::string& path, long long& sum)> after;
    bool found;
  } cases[] = {
      {"as written", [](Journal&, const std::string&, long long&) {}, true},
      {"with saves after it",
       [](Journal& j, const std::string&, long long&) {
         // Saves take the two slots in turn, so three of them rewrite both slots beside the block.
         for (int i = 0; i < 3; ++i) j.Save(JournalState{1, 2, i, {{"deletions", 7}}}, false);
       },
       true},
      {"under another checksum", [](Journal&, const std::string&, long long& sum) { ++sum; }, false},
      {"a byte of it changed",
       [&](Journal&, const std::string& path, long long&) { damage(path, 2 * 8192 + 16 + 4000, 1); }, false},
      {"its end cut off",
       [&](Journal&, const std::string& path, long long&) { damage(path, 2 * 8192 + 16 + 4000, -1); }, false},
      {"a shorter block written over it", [](Journal& j, const std::string&, long long&) { j.WriteBlock("short"); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    Journal journal(dir.Options());
    long long sum = journal.WriteBlock(block);
    // `sum` goes in by reference: a case can spoil the checksum itself before the read below uses
    // it.
    c.after(journal, dir.File(kJournalFile), sum);
    const std::optional<std::string> read = Journal(dir.Options()).ReadBlock(sum);
    EXPECT_EQ(read.has_value(), c.found);
    if (c.found && read) {
      EXPECT_TRUE(*read == block);
    }
  }
  testing::TempDir empty;
  EXPECT_FALSE(Journal(empty.Options()).ReadBlock(0).has_value()) << "a new journal holds no block";
}

}  // namespace
}  // namespace starlane
