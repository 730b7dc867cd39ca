// The threads of a run's commands. The event loop itself is a template over
// the program's message type (termui/run.h).
#include <algorithm>
#include <atomic>
#include <thread>

#include "base/thread.h"
#include "termui/run.h"

namespace termui::detail {

struct Workers::Worker {
  base::Thread thread;
  std::atomic<bool> done{false};
};

void Workers::Start(std::function<void()> fn) {
  // Reap the threads that have ended, so a long session does not pile them up.
  std::erase_if(list_, [](const std::shared_ptr<Worker>& w) {
    if (!w->done.load(std::memory_order_acquire)) return false;
    w->thread.join();  // about to exit: returns at once
    return true;
  });
  auto w = std::make_shared<Worker>();
  w->thread = base::Thread([fn = std::move(fn), done = w.get()]() mutable {
    fn();
    fn = nullptr;  // the command's captures go before the thread counts as done
    done->done.store(true, std::memory_order_release);
  });
  list_.push_back(std::move(w));
}

bool Workers::JoinFor(std::chrono::milliseconds budget) {
  // Threads give no timed join: poll their flags, briefly, then join the
  // ones that have ended.
  const auto deadline = Clock::now() + budget;
  auto allDone = [this] {
    return std::all_of(list_.begin(), list_.end(),
                       [](const std::shared_ptr<Worker>& w) { return w->done.load(std::memory_order_acquire); });
  };
  while (!allDone() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::erase_if(list_, [](const std::shared_ptr<Worker>& w) {
    if (!w->done.load(std::memory_order_acquire)) return false;
    w->thread.join();
    return true;
  });
  return list_.empty();
}

void Workers::Join() {
  for (auto& w : list_)
    if (w->thread.joinable()) w->thread.join();
  list_.clear();
}

}  // namespace termui::detail
