// Cancellation shared by a caller and the tasks it started. A token can be
// tested cheaply on hot paths, and an OnCancel wakes whoever waits on
// something else (a full queue, a condition).
//
// Not std::stop_token: with MinGW-w64's libstdc++, a stop_callback destroyed
// while another thread runs it waits on a semaphore whose wake-up can be
// lost, and the thread then hangs for good. Here that wait is an ordinary
// condition variable.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace base {

class OnCancel;

namespace detail {

struct CancelState {
  std::atomic<bool> cancelled{false};
  std::mutex mu;
  std::condition_variable ran;     // a callback run by cancel() has returned
  std::vector<OnCancel*> waiting;  // callbacks not run yet
  const OnCancel* running = nullptr;
  std::thread::id runner;  // the thread that cancelled
};

}  // namespace detail

// A copyable handle to one cancellation state. A default-constructed token is
// never cancelled.
class CancelToken {
 public:
  CancelToken() = default;

  bool cancelled() const noexcept { return state_ && state_->cancelled.load(std::memory_order_acquire); }

 private:
  friend class CancelSource;
  friend class OnCancel;
  explicit CancelToken(std::shared_ptr<detail::CancelState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::CancelState> state_;
};

class CancelSource {
 public:
  CancelSource() : state_(std::make_shared<detail::CancelState>()) {}
  CancelToken token() const { return CancelToken(state_); }
  // Safe from any thread, including a console handler thread. Runs the
  // registered callbacks on this thread, the first time only.
  void cancel() noexcept;
  bool cancelled() const noexcept { return state_->cancelled.load(std::memory_order_acquire); }

 private:
  std::shared_ptr<detail::CancelState> state_;
};

// Calls `fn` once when the token is cancelled: at once, on this thread, when
// it already is. Once the destructor has returned, `fn` neither runs nor is
// still running on another thread.
class OnCancel {
 public:
  OnCancel(const CancelToken& token, std::function<void()> fn);
  ~OnCancel();
  OnCancel(const OnCancel&) = delete;
  OnCancel& operator=(const OnCancel&) = delete;

 private:
  friend class CancelSource;
  std::shared_ptr<detail::CancelState> state_;
  std::function<void()> fn_;
};

}  // namespace base
