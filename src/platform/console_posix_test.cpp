// The SIGINT capture.
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/console.h"

namespace platform {
namespace {

bool waitFor(const std::atomic<int>& n, int want) {
  for (int i = 0; i < 500 && n.load() < want; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return n.load() >= want;
}

TEST(ConsoleInterruptCapture, EveryInterruptCallsBackWhileInForce) {
  std::atomic<int> calls{0};
  {
    InterruptCapture capture([&] { calls.fetch_add(1); });
    raise(SIGINT);
    ASSERT_TRUE(waitFor(calls, 1));
    // A second Ctrl+C during the wrap-up does not end the process either.
    raise(SIGINT);
    ASSERT_TRUE(waitFor(calls, 2));
  }
  // Released: the previous disposition is back (ignored here, so the process lives).
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &previous);
  {
    InterruptCapture capture([&] { calls.fetch_add(1); });
  }
  raise(SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(calls.load(), 2);
  sigaction(SIGINT, &previous, nullptr);
}

}  // namespace
}  // namespace platform
