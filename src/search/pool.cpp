#include "search/pool.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace search {

namespace {

// Workers list from explicit stacks and never recurse per folder level.
constexpr std::size_t kWorkerStackBytes = 1u << 20;

// Each worker judges its listings in windows of kWindow, and asks for more
// workers when they waited at least kWindow / 4 times. From memory a window
// waits about once in ten windows (measured on the benchmark tree); from a
// cold disk about once per listing.
constexpr int kWindow = 32;
// A window's first kEarly listings are judged on their own when every one of
// them waited: where each listing waits for a round trip (a network share) a
// window of kWindow lasts long, a third of a second at 10 ms a listing, and
// the pool is better grown at once.
constexpr int kEarly = 8;

// Measured on a warm tree of 200,000 folders (bench/run-cpu): on 15
// processors six workers took the least wall time, eight 5% more wall time
// and 40% more processor time, twelve 40% more and nearly three times the
// processor time; on 8 processors six to sixteen were within 5% of each
// other; on 1, 2 and 4, as many workers as processors were as fast as any
// number. Two at least, so that a listing held up for a moment, too short
// to grow the pool for, leaves another one listing.
constexpr int kMostFromMemory = 6;

// Listings that wait are kept in flight up to 64 at once, whatever the
// number of processors: a cold local disk is busiest from about 32 on
// (bench/run-cold), and a disk whose every listing waits for a round trip,
// as a network share's does, is walked in about 40% less time with 64 than
// with 32 when the round trip takes 10 ms (bench/run-remote). A machine with
// many processors may have four per processor.
constexpr int kMostWaiting = 64;

}  // namespace

int WorkersFromMemory(int processors) { return std::clamp(processors, 2, kMostFromMemory); }

int WorkersWhileWaiting(int processors) { return std::max(kMostWaiting, 4 * processors); }

Pool::Pool(int threads, Handlers handlers, std::vector<Pending> start, int growTo)
    : h_(std::move(handlers)),
      threads_(threads < 1 ? 1 : threads),
      most_(std::max(threads_, growTo)),
      growing_(most_ > threads_),
      shared_(std::move(start)) {
  // Every worker there may ever be has its place now: running workers refer
  // to theirs while others are added.
  workers_.resize(most_);
  threads_list_.reserve(most_);
  // Held while the first workers start: one of them may already grow the
  // pool, which adds to the same list and count.
  std::lock_guard lock(mu_);
  for (int i = 0; i < threads_; ++i) {
    threads_list_.emplace_back([this, i] { run(workers_[i]); }, kWorkerStackBytes);
  }
}

Pool::~Pool() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  work_.notify_all();
  threads_list_.clear();  // joins
}

void Pool::Add(Pending p) {
  {
    std::lock_guard lock(mu_);
    shared_.push_back(std::move(p));
  }
  work_.notify_one();
}

void Pool::Wait(const base::CancelToken& stop) {
  // Registered before the lock is taken and dropped after it is let go: the
  // wake-up takes the lock itself.
  const base::OnCancel wake(stop, [this] {
    std::lock_guard lock(mu_);
    idle_all_.notify_all();
  });
  std::unique_lock lock(mu_);
  idle_all_.wait(lock, [&] { return (idle_ == threads_ && shared_.empty()) || stop.cancelled(); });
}

void Pool::run(Worker& w) {
  std::unique_lock lock(mu_);
  bool rested = true;  // since the last window began
  for (;;) {
    if (shared_.empty()) {
      rested = true;
      // Folders live only on the stacks of busy workers and on the shared
      // one, so the last worker to become idle with nothing shared knows that
      // the work is done.
      hungry_.store(++idle_, std::memory_order_relaxed);
      if (idle_ == threads_) {
        idle_all_.notify_all();
        if (h_.drained) {
          lock.unlock();
          h_.drained();
          lock.lock();
        }
      }
      work_.wait(lock, [this] { return stopping_ || !shared_.empty(); });
      hungry_.store(--idle_, std::memory_order_relaxed);
      if (shared_.empty()) return;  // stopping, nothing left
    }
    w.local_.push_back(std::move(shared_.back()));
    shared_.pop_back();
    lock.unlock();
    if (rested && growing_.load(std::memory_order_relaxed)) {
      // Waiting for work is no wait for the disk: a new window begins.
      w.waits_.take();
      w.counted_ = w.elsewhere_ = 0;
      w.early_ = 0;
      rested = false;
    }
    drain(w);
    lock.lock();
  }
}

void Pool::drain(Worker& w) {
  while (!w.local_.empty()) {
    Pending p = std::move(w.local_.back());
    w.local_.pop_back();
    try {
      if (growing_.load(std::memory_order_relaxed)) {
        visitCounted(p, w);
      } else {
        h_.visit(p, w);
      }
    } catch (...) {
      // Nothing can report to the caller from here: the subtree is counted
      // as lost instead of vanishing without a trace.
      if (h_.lost) h_.lost(p);
    }
    if (w.local_.size() > 1 && hungry_.load(std::memory_order_relaxed) > 0) share(w);
  }
}

void Pool::visitCounted(Pending& p, Worker& w) {
  w.waits_.begin();
  h_.visit(p, w);
  w.waits_.end();
  const int counted = ++w.counted_;
  if (counted == kEarly) {
    w.early_ = w.waits_.take();
    if (w.early_ < kEarly) return;  // judged with the whole window
  } else if (counted < kWindow) {
    return;
  }
  // A window that also waited elsewhere is not judged: a wait for a lock or
  // for the reader may come with several switches, which can't be told
  // apart from the disk's.
  const bool judged = w.elsewhere_ == 0;
  const std::int64_t waits = counted == kEarly ? w.early_ : w.early_ + w.waits_.take();
  w.counted_ = w.elsewhere_ = 0;
  w.early_ = 0;
  if (judged && waits * 4 >= kWindow) grow();
}

// Doubles the workers, within the limit. The new ones start idle, so busy
// workers hand them folders at once.
void Pool::grow() {
  std::lock_guard lock(mu_);
  if (stopping_ || threads_ >= most_) return;
  const int added = std::min(threads_, most_ - threads_);
  for (int i = threads_; i < threads_ + added; ++i) {
    threads_list_.emplace_back([this, i] { run(workers_[i]); }, kWorkerStackBytes);
  }
  // Counted at once: the pool is not drained while a new worker has yet to
  // look for work.
  threads_ += added;
  if (threads_ >= most_) growing_.store(false, std::memory_order_relaxed);
}

void Pool::share(Worker& w) {
  std::size_t given;
  {
    std::lock_guard lock(mu_);
    if (idle_ == 0) return;
    // The oldest entries sit at the bottom: the shallowest folders, whose
    // subtrees are the largest. The worker keeps at least its next folder.
    given = std::min<std::size_t>(static_cast<std::size_t>(idle_), w.local_.size() - 1);
    shared_.insert(shared_.end(), std::make_move_iterator(w.local_.begin()),
                   std::make_move_iterator(w.local_.begin() + static_cast<std::ptrdiff_t>(given)));
    w.local_.erase(w.local_.begin(), w.local_.begin() + static_cast<std::ptrdiff_t>(given));
  }
  if (given == 1) {
    work_.notify_one();
  } else {
    work_.notify_all();
  }
}

}  // namespace search
