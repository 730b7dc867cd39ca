#include "base/cancel.h"

#include <algorithm>
#include <utility>

namespace base {

void CancelSource::cancel() noexcept {
  detail::CancelState& s = *state_;
  std::unique_lock lock(s.mu);
  if (s.cancelled.load(std::memory_order_relaxed)) return;
  s.cancelled.store(true, std::memory_order_release);
  s.runner = std::this_thread::get_id();
  while (!s.waiting.empty()) {
    OnCancel* cb = s.waiting.back();
    s.waiting.pop_back();
    // Run unlocked: a callback may take locks of its own, and its owner may
    // be destroying it meanwhile (its destructor then waits for the run).
    s.running = cb;
    lock.unlock();
    cb->fn_();
    lock.lock();
    s.running = nullptr;
    s.ran.notify_all();
  }
}

OnCancel::OnCancel(const CancelToken& token, std::function<void()> fn) : state_(token.state_), fn_(std::move(fn)) {
  if (!state_) return;  // a token that is never cancelled
  {
    std::lock_guard lock(state_->mu);
    if (!state_->cancelled.load(std::memory_order_relaxed)) {
      state_->waiting.push_back(this);
      return;
    }
  }
  fn_();
}

OnCancel::~OnCancel() {
  if (!state_) return;
  std::unique_lock lock(state_->mu);
  auto& w = state_->waiting;
  if (auto it = std::find(w.begin(), w.end(), this); it != w.end()) {
    w.erase(it);
    return;
  }
  // Being run right now: wait for it, unless it is this very thread that
  // runs it (the callback ends its own registration).
  if (state_->running == this && state_->runner != std::this_thread::get_id()) {
    state_->ran.wait(lock, [this] { return state_->running != this; });
  }
}

}  // namespace base
