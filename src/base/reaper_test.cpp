#include "base/reaper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace base {
namespace {

using namespace std::chrono_literals;

// Work whose destruction blocks until the test lets it go, as a walk's does
// while one of its listings is held in the kernel.
struct Stuck {
  Stuck(std::shared_future<void> r, std::atomic<bool>* g) : release(std::move(r)), gone(g) {}
  Stuck(const Stuck&) = delete;
  std::shared_future<void> release;
  std::atomic<bool>* gone;
  ~Stuck() {
    release.wait();
    *gone = true;
  }
};

TEST(Reaper, BlockedWorkHoldsUpNeitherTheCallerNorTheWayOut) {
  std::promise<void> release;
  std::atomic<bool> gone{false};
  auto r = std::make_unique<Reaper>();

  const auto t0 = std::chrono::steady_clock::now();
  r->take(std::make_shared<Stuck>(release.get_future().share(), &gone));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 100ms);  // handed over, not waited for

  // Leaving waits only as long as asked, and says the work is still there.
  const auto t1 = std::chrono::steady_clock::now();
  EXPECT_FALSE(r->finish(50ms));
  EXPECT_LT(std::chrono::steady_clock::now() - t1, 1s);
  EXPECT_FALSE(gone);

  // Once the work ends, a later wait sees it gone.
  release.set_value();
  EXPECT_TRUE(r->finish(5s));
  EXPECT_TRUE(gone);
  r.reset();
}

TEST(Reaper, FinishesAtOnceWhenNothingWasTaken) {
  Reaper r;
  EXPECT_TRUE(r.finish(0ms));
  // Work handed over after the end is destroyed on the caller.
  std::atomic<bool> gone{false};
  std::promise<void> release;
  release.set_value();
  r.take(std::make_shared<Stuck>(release.get_future().share(), &gone));
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace base
