#include "gamedb/small_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "gamedb/messages.h"
#include "gamedb/names.h"
#include "gamedb/news.h"
#include "gamedb/testing.h"
#include "gamedb/text_file.h"

namespace starlane {
namespace {

std::string Contents(const std::string& path) { return ReadWholeFile(path, path).value_or("<missing>"); }

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs `body` in `count` child processes at once (child number 0 .. count-1)
// while `meanwhile` runs here until they have all ended; true when every
// child ended with status 0.
bool InChildren(int count, const std::function<void(int)>& body, const std::function<void()>& meanwhile) {
  std::vector<pid_t> children;
  for (int c = 0; c < count; ++c) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int status = 0;
      try {
        body(c);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "child %d: %s\n", c, e.what());
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  bool ok = true;
  std::size_t ended = 0;
  std::vector<bool> done(children.size(), false);
  while (ended < children.size()) {
    meanwhile();
    for (std::size_t i = 0; i < children.size(); ++i) {
      int status = 0;
      if (done[i] || ::waitpid(children[i], &status, WNOHANG) != children[i]) continue;
      done[i] = true;
      ++ended;
      ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
  }
  meanwhile();
  return ok;
}

// A file that is missing or empty is made again in its empty form, with a
// line in ERRORS.DOR, and the operation that needed it goes through.
TEST(SmallFiles, AMissingOrEmptyFileIsMadeAgainAndLogged) {
  struct Case {
    const char* file;
    std::function<void(const FileOptions&)> use;
    std::function<void(const FileOptions&)> check;
  };
  const Case cases[] = {
      {kPlayerMessageFile, [](const FileOptions& o) { RecordFighterLoss(o, 5, 3, 7); },
       [](const FileOptions& o) {
         const RecordFile f = RecordFile::Open(o, kPlayerMessageFile, kPlayerMessageLength);
         EXPECT_EQ(f.RecordCount(), 100);
         const PlayerMessage head = DecodePlayerMessage(f.Get(1));
         EXPECT_EQ(head.To, 2);
         EXPECT_EQ(DecodePlayerMessage(f.Get(2)).Count, 7);
       }},
      {kRadioMessageFile,
       [](const FileOptions& o) { SendRadioMessage(o, 4, kCabal, "SUBJECT", "text", ReadClock(), 10); },
       [](const FileOptions& o) {
         const RecordFile f = RecordFile::Open(o, kRadioMessageFile, kRadioMessageLength);
         EXPECT_EQ(DecodeRadioMessage(f.Get(1)).Active, 2);
         EXPECT_EQ(DecodeRadioMessage(f.Get(2)).To, 4);
       }},
      {kRadioMessageFile, [](const FileOptions& o) { CompactRadioMessages(o); },
       [](const FileOptions& o) {
         const RecordFile f = RecordFile::Open(o, kRadioMessageFile, kRadioMessageLength);
         EXPECT_EQ(f.RecordCount(), 2);
         EXPECT_EQ(DecodeRadioMessage(f.Get(1)).Active, 1);
       }},
      {kNameFile, [](const FileOptions& o) { AddName(o, "Ann Trader", "Ace"); },
       [](const FileOptions& o) {
         EXPECT_EQ(LookUpAlias(o, "Dummy"), "Dummy");
         EXPECT_EQ(LookUpAlias(o, "Ann Trader"), "Ace");
       }},
  };
  for (const Case& c : cases) {
    for (const bool empty : {false, true}) {
      for (const bool network : {false, true}) {
        testing::TempDir dir;
        const FileOptions o = dir.Options(network);
        if (empty) WriteBytes(dir.File(c.file), "");
        c.use(o);
        c.check(o);
        const auto log = ReadTextLines(dir.File(kErrorLogFile));
        ASSERT_TRUE(log && log->size() == 1) << c.file;
        const std::string said =
            std::string(c.file) + (empty ? " was empty" : " was missing") + ": made again in its empty form";
        EXPECT_NE(log->front().find(said), std::string::npos) << log->front();
      }
    }
  }
}

// A file whose length is not whole records is not touched: the error names it.
TEST(SmallFiles, ADamagedFileIsLeftAsItIsWithAnErrorNamingIt) {
  const struct {
    const char* file;
    int length;
    std::function<void(const FileOptions&)> use;
  } cases[] = {
      {kPlayerMessageFile, kPlayerMessageLength, [](const FileOptions& o) { RecordFighterLoss(o, 5, 3, 7); }},
      {kPlayerMessageFile, kPlayerMessageLength, [](const FileOptions& o) { CompactPlayerMessages(o); }},
      {kRadioMessageFile, kRadioMessageLength,
       [](const FileOptions& o) { SendRadioMessage(o, 4, kCabal, "S", "t", ReadClock(), 10); }},
      {kNameFile, kNameRecordLength, [](const FileOptions& o) { RemoveNamesByRealName(o, "Ann Trader"); }},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const std::string bytes(static_cast<std::size_t>(c.length + 3), 'x');
    WriteBytes(dir.File(c.file), bytes);
    try {
      c.use(dir.Options(true));
      ADD_FAILURE() << c.file << " was used";
    } catch (const GameError& e) {
      EXPECT_EQ(e.code(), kErrDamagedFile) << c.file;
      EXPECT_TRUE(IsDamagedSmallFile(e)) << e.location();
      EXPECT_NE(std::string(e.what()).find(std::string(c.file) + ": damaged"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Contents(dir.File(c.file)), bytes) << c.file;
  }
}

// A failed replacement leaves the old file and no new one behind.
TEST(SmallFiles, AFailedReplacementLeavesTheOldFile) {
  testing::TempDir dir;
  const std::string path = dir.File("SLNAME.DAT");
  WriteBytes(path, "old");
  // A directory in the place of the new file's directory: the rename fails.
  std::filesystem::create_directory(dir.File("sub"));
  WriteBytes(dir.File("sub/keep"), "x");
  EXPECT_THROW(ReplaceFile(dir.File("sub"), "new", "sub"), GameError);
  EXPECT_EQ(Contents(path), "old");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2u) << "a new file was left behind";

  // The new file keeps the old one's permissions.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ReplaceFile(path, "new", "SLNAME.DAT");
  EXPECT_EQ(Contents(path), "new");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A file the sysop made read-only is not replaced, though the directory
// would let a rename do it. (Root may write any file: the check runs as an
// unprivileged user then.)
TEST(SmallFiles, AReadOnlyFileIsNotReplaced) {
  testing::TempDir dir;
  const std::string path = dir.File(kRadioMessageFile);
  const bool root = ::geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  if (root) {
    ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
    WriteBytes(path, "old");
    if (::chmod(path.c_str(), 0444) != 0) ::_exit(4);
    try {
      ReplaceFile(path, "new", kRadioMessageFile);
      ::_exit(1);
    } catch (const GameError& e) {
      const bool named = std::string(e.what()) == std::string(kRadioMessageFile) + ": Permission denied";
      ::_exit(named && Contents(path) == "old" ? 0 : 2);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaced, 2: the wrong error or the file changed, 3-4: set-up";
}

// The sysop's deletion of the newspaper while nodes append to it: every
// line appended is either among the lines deleted (they were listed) or
// still in the file, and none is in both.
TEST(SmallFiles, NewsAppendedDuringDeletionsIsNeverLost) {
  testing::TempDir dir;
  const FileOptions o = dir.Options(true);
  constexpr int kNodes = 8;
  constexpr int kLines = 250;
  std::multiset<std::string> deleted;
  const bool ok = InChildren(
      kNodes,
      [&](int c) {
        for (int i = 0; i < kLines; ++i)
          AppendNewsUnconditionally(o, "node " + std::to_string(c) + " line " + std::to_string(i));
      },
      [&] {
        const auto shown = ReadTextLines(dir.File(kNewsFile)).value_or(std::vector<std::string>{});
        if (DeleteNewsLines(o, shown)) deleted.insert(shown.begin(), shown.end());
      });
  ASSERT_TRUE(ok);
  std::multiset<std::string> seen = deleted;
  for (const std::string& line : ReadTextLines(dir.File(kNewsFile)).value_or(std::vector<std::string>{})) {
    seen.insert(line);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kNodes * kLines));
  for (int c = 0; c < kNodes; ++c) {
    for (int i = 0; i < kLines; ++i) {
      EXPECT_EQ(seen.count("node " + std::to_string(c) + " line " + std::to_string(i)), 1u) << c << " " << i;
    }
  }
  EXPECT_FALSE(deleted.empty()) << "no deletion ran while the nodes appended";
}

// Compactions replacing the message files while nodes add messages and
// names: nothing added is lost or doubled.
TEST(SmallFiles, CompactionsAndRebuildsLoseNothingAddedMeanwhile) {
  testing::TempDir dir;
  const FileOptions o = dir.Options(true);
  CreatePlayerMessageFile(o);
  CreateRadioMessageFile(o);
  CreateNameFile(o);
  constexpr int kNodes = 6;
  constexpr int kEach = 25;
  int rewrites = 0;
  const bool ok = InChildren(
      kNodes,
      [&](int c) {
        for (int i = 0; i < kEach; ++i) {
          const int to = 100 + c * kEach + i;
          SendRadioMessage(o, to, c + 2, "S", "t", ReadClock(), 1);
          RecordFighterLoss(o, to, c + 2, 1);
          AddName(o, "Real " + std::to_string(to), "Alias " + std::to_string(to));
        }
      },
      [&] {
        CompactRadioMessages(o);
        CompactPlayerMessages(o);
        RemoveNamesByRealName(o, "Nobody At All");
        RemoveNamesByRealName(o, "Real 100");  // gone for good once added
        ++rewrites;
      });
  ASSERT_TRUE(ok);
  EXPECT_GT(rewrites, 1);

  std::map<int, int> radio, losses;
  {
    const RecordFile f = RecordFile::Open(o, kRadioMessageFile, kRadioMessageLength);
    const int last = DecodeRadioMessage(f.Get(1)).Active;
    for (int n = 2; n <= last; ++n) {
      const RadioMessage m = DecodeRadioMessage(f.Get(n));
      if (m.Active != 0) ++radio[m.To];
    }
  }
  {
    const RecordFile f = RecordFile::Open(o, kPlayerMessageFile, kPlayerMessageLength);
    const int last = DecodePlayerMessage(f.Get(1)).To;
    for (int n = 2; n <= last; ++n) {
      const PlayerMessage m = DecodePlayerMessage(f.Get(n));
      if (m.Type != 0) losses[m.To] += m.Count;
    }
  }
  for (int to = 100; to < 100 + kNodes * kEach; ++to) {
    EXPECT_EQ(radio[to], 1) << "radio message to " << to;
    EXPECT_EQ(losses[to], 1) << "fighter loss of " << to;
    const auto alias = LookUpAlias(o, "Real " + std::to_string(to));
    if (to == 100) {
      // Added once, then removed by a rebuild or never: never half there.
      EXPECT_TRUE(!alias || *alias == "Alias 100");
    } else {
      EXPECT_EQ(alias, "Alias " + std::to_string(to));
    }
  }
  EXPECT_EQ(LookUpAlias(o, "Dummy"), "Dummy");
  EXPECT_TRUE(std::filesystem::exists(dir.File(kNameBackupFile)));
}

}  // namespace
}  // namespace starlane
