#include "base/reaper.h"

#include <utility>

namespace base {

Reaper::~Reaper() {
  {
    std::lock_guard lock(mu_);
    closed_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Reaper::take(std::shared_ptr<void> work) {
  if (!work) return;
  {
    std::lock_guard lock(mu_);
    if (!closed_) {
      queue_.push_back(std::move(work));
      if (!thread_.joinable()) thread_ = Thread([this] { loop(); });
      cv_.notify_one();
      return;
    }
  }
  work.reset();  // too late for the thread: the caller has asked to wait anyway
}

bool Reaper::finish(std::chrono::milliseconds budget) {
  std::unique_lock lock(mu_);
  closed_ = true;
  cv_.notify_all();
  if (!idle_.wait_for(lock, budget, [this] { return queue_.empty() && !busy_; })) return false;
  lock.unlock();
  if (thread_.joinable()) thread_.join();  // it has seen closed_ with nothing left: ends at once
  return true;
}

void Reaper::loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return !queue_.empty() || closed_; });
    if (queue_.empty()) return;
    std::shared_ptr<void> work = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    work.reset();  // cancels and joins: may take as long as a listing does
    lock.lock();
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

}  // namespace base
