// The worker threads of a walk or a sizer and the folders they share.
//
// Each worker lists folders from a stack of its own, depth first: the
// subfolders it finds go on top and it takes the deepest next, so pending
// folders stay few (about depth × fan-out) and open parent handles stay
// within their budget. Whenever some worker has nothing to do, busy workers
// move the oldest, shallowest folders of their stacks (the largest subtrees)
// to one shared stack that idle workers take from. So every worker stays busy
// while there is work anywhere, and when listings wait on the disk every
// worker has a read in flight; when nobody is idle, a worker touches nothing
// shared.
//
// How many workers pay off depends on where the folders come from. From memory
// a listing is computation, most of it in the kernel, and one worker per
// processor is best, up to about six: past that the workers contend in the
// kernel for what their listings share (on Linux above all the lock of the
// process's table of open files, which every open and close takes), every
// listing gets slower and the processors burn up to three times the time for no
// gain. From a cold disk nearly every listing waits for a read, and the disk is
// kept busiest with many more reads in flight. So a pool starts as wide as pays
// from memory and grows: each worker counts how often its listings waited
// (search/waits.h), and when that was at least once in four listings (or at
// each of a window's first few, as on a network share), the pool adds workers,
// up to its limit.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "base/thread.h"
#include "search/listing.h"
#include "search/waits.h"

namespace search {

// The workers a pool starts with on a machine with this many processors:
// the most that list folders from memory faster than fewer do.
int WorkersFromMemory(int processors);
// The most a pool grows to while its listings wait on the disk.
int WorkersWhileWaiting(int processors);

class Pool {
 public:
  class Worker {
   public:
    // A subfolder found while listing: listed next by this worker unless an
    // idle one takes it.
    void push(Pending p) { local_.push_back(std::move(p)); }
    Listing& listing() { return listing_; }  // reused from folder to folder
    // Room for one name at a time (folded, lowered), reused likewise. Not a
    // thread_local: MinGW-built threads that end with a thread_local string
    // or vector crash now and then as it is destroyed.
    std::string& scratch() { return scratch_; }
    // The visit waited for something other than the disk (a full result
    // queue, a lock): more workers would not help with that.
    void waitedElsewhere() { ++elsewhere_; }

   private:
    friend class Pool;
    std::vector<Pending> local_;
    Listing listing_;
    std::string scratch_;
    WaitCounter waits_;
    int counted_ = 0;         // listings in the current window of waits_
    std::int64_t early_ = 0;  // waits of the window's first listings
    int elsewhere_ = 0;       // waits in that window that were not for the disk
  };

  struct Handlers {
    std::function<void(Pending&, Worker&)> visit;  // lists one folder
    // `visit` failed with an exception: the folder's subtree is lost.
    std::function<void(const Pending&)> lost;
    // Called each time the last folder has been listed and every worker is
    // idle; may be empty.
    std::function<void()> drained;
  };

  // Starts `threads` workers (at least one) on the starting folders; while
  // listings wait on the disk, more are added up to `growTo` (never fewer
  // than `threads`).
  Pool(int threads, Handlers handlers, std::vector<Pending> start = {}, int growTo = 0);
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  // Stops and joins the workers once every pending folder has been visited
  // (cancel the visits first to make that quick).
  ~Pool();

  // Adds a starting folder; any thread.
  void Add(Pending p);
  // Waits until no folder is pending and every worker is idle, or until
  // `stop` is cancelled: then at once, though visits may still be under way
  // (a listing the system holds can take a minute).
  void Wait(const base::CancelToken& stop = {});

 private:
  void run(Worker& w);
  void drain(Worker& w);
  void share(Worker& w);
  void visitCounted(Pending& p, Worker& w);
  void grow();

  Handlers h_;
  int threads_;  // started so far; grows under mu_
  const int most_;
  std::atomic<bool> growing_;  // more workers may still be added
  std::mutex mu_;
  std::condition_variable work_;
  std::condition_variable idle_all_;
  std::vector<Pending> shared_;
  int idle_ = 0;
  std::atomic<int> hungry_{0};  // idle_, readable without the lock
  bool stopping_ = false;
  std::vector<Worker> workers_;
  std::vector<base::Thread> threads_list_;
};

}  // namespace search
