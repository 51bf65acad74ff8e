#include "gamedb/write_all.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "gamedb/testing.h"

namespace starlane {
namespace {

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7) % 26);
  return bytes;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// At the file's position (after what is there) and at an offset (over it,
// the position left alone).
TEST(WriteAllBytes, WritesAtThePositionOrAtAnOffset) {
  testing::TempDir dir;
  const std::string path = dir.File("file");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const WriteOutcome first = WriteAllBytes(fd, "0123456789");
  EXPECT_EQ(first.written, 10u);
  EXPECT_EQ(first.error, 0);
  const WriteOutcome over = WriteAllBytes(fd, "abc", 4);
  EXPECT_EQ(over.written, 3u);
  EXPECT_EQ(over.error, 0);
  EXPECT_EQ(WriteAllBytes(fd, "XY").written, 2u);
  ::close(fd);
  EXPECT_EQ(FileText(path), "0123abc789XY");
}

TEST(WriteAllBytes, AFailureGivesItsErrnoAndWhatWentOut) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const WriteOutcome onFull = WriteAllBytes(full, "bytes");
  EXPECT_EQ(onFull.error, ENOSPC);
  EXPECT_EQ(onFull.written, 0u);
  ::close(full);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &old), 0);
  const WriteOutcome noReader = WriteAllBytes(ends[1], "bytes");
  ::sigaction(SIGPIPE, &old, nullptr);
  ::close(ends[1]);
  EXPECT_EQ(noReader.error, EPIPE);
  EXPECT_EQ(noReader.written, 0u);
}

void NoteSignal(int) {}

// A writer blocked on a full pipe is interrupted again and again by a
// signal whose handler does not restart the call: each write comes back
// short or with EINTR, and every byte still arrives once, in order.
TEST(WriteAllBytes, GoesOnAfterShortWritesAndSignals) {
  struct sigaction note {};
  struct sigaction old {};
  note.sa_handler = NoteSignal;
  note.sa_flags = 0;  // no SA_RESTART
  ASSERT_EQ(::sigaction(SIGUSR1, &note, &old), 0);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);

  const std::string bytes = Pattern(1 << 20);
  WriteOutcome outcome;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    outcome = WriteAllBytes(ends[1], bytes);
    done = true;
    ::close(ends[1]);
  });
  std::string received;
  char buffer[4096];
  for (;;) {
    if (!done) ::pthread_kill(writer.native_handle(), SIGUSR1);
    const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    ASSERT_GE(got, 0);
    if (got == 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  writer.join();
  ::close(ends[0]);
  ::sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(outcome.error, 0);
  EXPECT_EQ(outcome.written, bytes.size());
  EXPECT_TRUE(received == bytes) << "received " << received.size() << " of " << bytes.size() << " bytes";
}

}  // namespace
}  // namespace starlane
