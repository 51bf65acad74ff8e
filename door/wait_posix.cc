// Waiting without using the processor: poll on the descriptors, or a sleep.
#include <poll.h>
#include <time.h>

#include <vector>

#include "door/platform.h"

namespace starlane {
namespace {

class PollWaiter : public Waiter {
 public:
  void WaitForInput(const std::vector<int>& descriptors, int ms) override {
    std::vector<pollfd> fds;
    for (int fd : descriptors) {
      if (fd >= 0) fds.push_back({fd, POLLIN, 0});
    }
    if (fds.empty()) {
      Sleep(ms);
      return;
    }
    ::poll(fds.data(), fds.size(), ms);
  }

  void Sleep(int ms) override {
    if (ms <= 0) return;
    timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    ::nanosleep(&t, nullptr);
  }
};

}  // namespace

std::unique_ptr<Waiter> MakePollWaiter() { return std::make_unique<PollWaiter>(); }

}  // namespace starlane
