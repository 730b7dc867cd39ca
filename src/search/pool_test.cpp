#include "search/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace search {
namespace {

// A tree of paths without a file system: "r" has children "r0".."r4", each
// of those five more, down to `depth` levels.
struct Tree {
  int fanout = 5;
  int depth = 5;
  std::string failing;  // visiting this path throws

  std::mutex mu;
  std::vector<std::string> visited, lost;
  std::atomic<int> drained{0};

  Pool::Handlers handlers() {
    return {[this](Pending& p, Pool::Worker& w) {
              if (p.path == failing) throw std::runtime_error("boom");
              {
                std::lock_guard lock(mu);
                visited.push_back(p.path);
              }
              if (static_cast<int>(p.path.size()) > depth) return;
              for (int i = 0; i < fanout; ++i) w.push(Pending(p.path + std::to_string(i), false));
            },
            [this](const Pending& p) {
              std::lock_guard lock(mu);
              lost.push_back(p.path);
            },
            [this] { ++drained; }};
  }
};

int countBelow(int fanout, int levels) {
  int n = 0, level = 1;
  for (int i = 0; i <= levels; ++i, level *= fanout) n += level;
  return n;
}

TEST(Pool, EveryFolderIsVisitedOnceAndAFailureLosesOnlyItsSubtree) {
  for (int threads : {1, 2, 16}) {
    Tree t;
    t.failing = "r01";
    std::vector<Pending> start;
    start.emplace_back("r", true);
    {
      Pool pool(threads, t.handlers(), std::move(start));
      pool.Wait();
    }
    std::sort(t.visited.begin(), t.visited.end());
    EXPECT_EQ(std::adjacent_find(t.visited.begin(), t.visited.end()), t.visited.end()) << threads;
    // All five levels below "r", without "r01" and the 5 + 25 + 125 below it.
    EXPECT_EQ(static_cast<int>(t.visited.size()), countBelow(5, 5) - countBelow(5, 3)) << threads;
    EXPECT_EQ(t.lost, std::vector<std::string>{"r01"}) << threads;
    EXPECT_FALSE(std::binary_search(t.visited.begin(), t.visited.end(), "r012")) << threads;
    EXPECT_EQ(t.drained.load(), 1) << threads;
  }
}

TEST(Pool, FoldersAddedLaterAreWaitedFor) {
  Tree t;
  t.depth = 3;
  Pool pool(4, t.handlers());
  pool.Wait();  // nothing added yet
  pool.Add(Pending("a", true));
  pool.Add(Pending("b", true));
  pool.Wait();
  EXPECT_EQ(static_cast<int>(t.visited.size()), 2 * countBelow(5, 3));
}

// A visit held up in the system (here: until the test lets it go) keeps the
// pool busy; a wait given a token returns as soon as the token is cancelled,
// whether before the wait or during it. (Should it not, the visit is let go
// after a few seconds, and the test fails instead of hanging.)
TEST(Pool, WaitEndsOnCancellationWhileAVisitIsHeld) {
  std::mutex mu;
  std::condition_variable cv;
  bool held = false, released = false;
  auto release = [&] {
    std::lock_guard lock(mu);
    released = true;
    cv.notify_all();
  };
  std::vector<Pending> start;
  start.emplace_back("r", true);
  Pool pool(2,
            Pool::Handlers{[&](Pending&, Pool::Worker&) {
                             std::unique_lock lock(mu);
                             held = true;
                             cv.notify_all();
                             cv.wait(lock, [&] { return released; });
                           },
                           {},
                           {}},
            std::move(start));
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return held; });
  }
  base::CancelSource early, later;
  std::thread helper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    later.cancel();
    std::unique_lock lock(mu);
    if (!cv.wait_for(lock, std::chrono::seconds(5), [&] { return released; })) {
      released = true;
      cv.notify_all();
    }
  });
  early.cancel();
  pool.Wait(early.token());
  pool.Wait(later.token());
  {
    std::lock_guard lock(mu);
    EXPECT_FALSE(released) << "the waits should have ended on cancellation";
  }
  release();
  helper.join();
  pool.Wait();
}

// From memory one worker per processor pays, but never past the point where
// listings contend in the kernel; while listings wait, many reads in flight
// pay on any machine, and a large one may have more.
TEST(Pool, WidthsForAProcessorCount) {
  for (auto [processors, fromMemory, whileWaiting] :
       {std::tuple{1, 2, 64}, std::tuple{2, 2, 64}, std::tuple{4, 4, 64}, std::tuple{6, 6, 64}, std::tuple{15, 6, 64},
        std::tuple{64, 6, 256}}) {
    EXPECT_EQ(WorkersFromMemory(processors), fromMemory) << processors;
    EXPECT_EQ(WorkersWhileWaiting(processors), whileWaiting) << processors;
  }
}

// A pool that starts at its width from memory reaches its whole limit while
// every listing waits (a cold disk, a network share), within the first fifth
// of the work: the wide pool is what such a disk needs. (Doubling gets there
// after some 120 visits; adding one worker at a time would take 700.)
TEST(Pool, GrowsFromItsWidthFromMemoryToTheLimitWhileEveryVisitWaits) {
  const int width = WorkersFromMemory(15), most = WorkersWhileWaiting(15);
  std::mutex mu;
  std::set<std::thread::id> seen;
  int visits = 0, allSeenAt = 0;
  std::vector<Pending> start;
  for (int i = 0; i < 2000; ++i) start.emplace_back(std::to_string(i), true);
  Pool pool(width,
            {[&](Pending&, Pool::Worker&) {
               std::this_thread::sleep_for(std::chrono::milliseconds(2));
               std::lock_guard lock(mu);
               ++visits;
               if (seen.insert(std::this_thread::get_id()).second && static_cast<int>(seen.size()) == most) {
                 allSeenAt = visits;
               }
             },
             {},
             {}},
            std::move(start), most);
  pool.Wait();
  ASSERT_EQ(static_cast<int>(seen.size()), most);
  EXPECT_LE(allSeenAt, 400);
}

// Workers whose visits wait (here: sleep) are joined by more, up to the
// limit; a pool without a limit keeps its count.
TEST(Pool, GrowsWhileVisitsWaitAndOnlyThen) {
  for (auto [threads, growTo, most] : {std::tuple{2, 8, 8}, std::tuple{2, 0, 2}}) {
    std::mutex mu;
    std::set<std::thread::id> seen;
    std::vector<Pending> start;
    for (int i = 0; i < 400; ++i) start.emplace_back(std::to_string(i), true);
    Pool pool(threads,
              {[&](Pending&, Pool::Worker&) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(2));
                 std::lock_guard lock(mu);
                 seen.insert(std::this_thread::get_id());
               },
               {},
               {}},
              std::move(start), growTo);
    pool.Wait();
    EXPECT_EQ(static_cast<int>(seen.size()), most) << threads << " growing to " << growTo;
  }
}

// Listings that all wait (a network share's round trips) add workers after
// the first few of them, not only once a whole window of 32 has passed.
TEST(Pool, GrowsEarlyWhenEveryVisitWaits) {
  std::mutex mu;
  std::vector<std::thread::id> order;
  std::vector<Pending> start;
  for (int i = 0; i < 64; ++i) start.emplace_back(std::to_string(i), true);
  Pool pool(1,
            {[&](Pending&, Pool::Worker&) {
               std::this_thread::sleep_for(std::chrono::milliseconds(2));
               std::lock_guard lock(mu);
               order.push_back(std::this_thread::get_id());
             },
             {},
             {}},
            std::move(start), 2);
  pool.Wait();
  ASSERT_EQ(order.size(), 64u);
  const auto second = std::find_if(order.begin(), order.end(), [&](auto id) { return id != order.front(); });
  ASSERT_NE(second, order.end());
  EXPECT_LE(second - order.begin(), 16);
}

// The first workers may already grow the pool while the rest are starting.
TEST(Pool, GrowsSafelyWhileItStarts) {
  for (int round = 0; round < 5; ++round) {
    std::atomic<int> visits{0};
    std::vector<Pending> start;
    for (int i = 0; i < 2000; ++i) start.emplace_back(std::to_string(i), true);
    {
      Pool pool(64,
                {[&](Pending&, Pool::Worker&) {
                   // Counted as a wait on every platform: a sleep (a switch)
                   // that lasts over 100 µs.
                   const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(120);
                   std::this_thread::sleep_for(std::chrono::microseconds(1));
                   while (std::chrono::steady_clock::now() < until) {
                   }
                   ++visits;
                 },
                 {},
                 {}},
                std::move(start), 128);
      pool.Wait();
    }
    ASSERT_EQ(visits.load(), 2000) << round;
  }
}

}  // namespace
}  // namespace search
