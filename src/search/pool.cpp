#include "search/pool.h"

#include <utility>

namespace search {

Pool::Pool(int slots) : free_slots_(slots < 1 ? 1 : slots) {
  const int n = free_slots_.load();
  handoff_.reserve(n);
  workers_.reserve(n);
  for (int i = 0; i < n; ++i) workers_.emplace_back([this] { workerLoop(); }, base::kWalkStackBytes);
}

Pool::~Pool() {
  Wait();
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  workers_.clear();  // joins
}

void Pool::Do(Job job) {
  if (TakeSlot()) {
    HandOff(std::move(job));
  } else {
    job();
  }
}

bool Pool::TakeSlot() {
  int free = free_slots_.load(std::memory_order_relaxed);
  while (free > 0 && !free_slots_.compare_exchange_weak(free, free - 1, std::memory_order_acquire,
                                                         std::memory_order_relaxed)) {
  }
  return free > 0;
}

void Pool::HandOff(Job job) {
  {
    std::lock_guard lock(mu_);
    ++running_;
    handoff_.push_back(std::move(job));
  }
  work_ready_.notify_one();
}

void Pool::Wait() {
  std::unique_lock lock(mu_);
  all_done_.wait(lock, [this] { return running_ == 0; });
}

void Pool::workerLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mu_);
      work_ready_.wait(lock, [this] { return stopping_ || !handoff_.empty(); });
      if (handoff_.empty()) return;
      job = std::move(handoff_.back());
      handoff_.pop_back();
    }
    // A job that throws must still give its slot back and leave the count;
    // the walk has no caller to report it to, so it is dropped.
    try {
      job();
    } catch (...) {
    }
    job = nullptr;
    free_slots_.fetch_add(1, std::memory_order_release);
    bool last;
    {
      std::lock_guard lock(mu_);
      last = --running_ == 0;
    }
    if (last) all_done_.notify_all();
  }
}

}  // namespace search
