// A bounded queue with many senders and one receiver that the senders close
// when they are done. A send waits while the queue is full and gives up when
// the caller's token is cancelled, so a walk never hangs on a reader that has
// stopped reading.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "base/cancel.h"

namespace base {

template <class T>
class Channel {
 public:
  explicit Channel(std::size_t capacity) : capacity_(capacity ? capacity : 1) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Returns false when the token was cancelled (or the channel closed) before
  // room was found; the value is then dropped. `waited`, when given, is set
  // when the send had to wait, for the lock or for room.
  bool send(T value, const CancelToken& token, bool* waited = nullptr) {
    return sendRange(&value, &value + 1, token, waited);
  }

  // Sends `values` in order, taking the lock once while there is room (their
  // moved-from husks stay in `values`). Returns false, dropping the rest, as
  // send does.
  bool sendAll(std::vector<T>& values, const CancelToken& token, bool* waited = nullptr) {
    return sendRange(values.data(), values.data() + values.size(), token, waited);
  }

  // Moves every queued value to the end of `out` at once, without waiting.
  void takeAll(std::vector<T>& out) {
    std::lock_guard lock(mu_);
    if (items_.empty()) return;
    for (T& v : items_) out.push_back(std::move(v));
    items_.clear();
    not_full_.notify_all();
  }

  // Waits for a value; nullopt once the channel is closed and drained.
  std::optional<T> recv() {
    std::unique_lock lock(mu_);
    waitFor(lock, 1);
    return popLocked();
  }

  // Like recv, but when nothing is queued it lets up to `linger` pass before
  // being woken for fewer than `enough` values. A reader that handles values
  // in bulk is then woken about once per `linger` rather than once per
  // value, which costs the senders a system call and the reader a switch.
  std::optional<T> recvGathering(std::size_t enough, std::chrono::nanoseconds linger) {
    std::unique_lock lock(mu_);
    if (items_.empty() && !closed_) {
      wake_at_ = enough;
      not_empty_.wait_for(lock, linger, [&] { return closed_ || items_.size() >= enough; });
      waitFor(lock, 1);
    }
    return popLocked();
  }

  // Moves queued values to the end of `out` until it holds `limit`, first
  // waiting until `deadline` (none: for as long as it takes) for `enough` of
  // them, or for as many as the queue holds when that is fewer: the senders
  // wake the reader once for a run of values, and a full queue is drained
  // whole. Takes what is queued when the deadline passes, possibly nothing.
  // Returns false once the channel is closed and drained, values taken by
  // this call included: nothing more will come.
  bool recvInto(std::vector<T>& out, std::size_t limit, std::size_t enough,
                std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) {
    std::unique_lock lock(mu_);
    if (out.size() >= limit) return !(closed_ && items_.empty());
    const std::size_t want = std::clamp<std::size_t>(std::min(enough, limit - out.size()), 1, capacity_);
    if (items_.size() < want && !closed_) {
      wake_at_ = want;
      auto ready = [&] { return closed_ || items_.size() >= want; };
      if (deadline) not_empty_.wait_until(lock, *deadline, ready);
      else not_empty_.wait(lock, ready);
      wake_at_ = 0;
    }
    const std::size_t n = std::min(items_.size(), limit - out.size());
    if (n > 0) {
      for (std::size_t i = 0; i < n; ++i) {
        out.push_back(std::move(items_.front()));
        items_.pop_front();
      }
      not_full_.notify_all();
    }
    return !(closed_ && items_.empty());
  }

  // A value if one is queued right now, without waiting. `closed` is set when
  // nothing more will ever come.
  std::optional<T> tryRecv(bool* closed = nullptr) {
    std::lock_guard lock(mu_);
    if (closed) *closed = closed_ && items_.empty();
    return popLocked();
  }

  void close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    not_empty_.notify_all();
    not_full_.notify_all();
  }

 private:
  bool sendRange(T* first, T* last, const CancelToken& token, bool* waited) {
    std::unique_lock lock(mu_, std::try_to_lock);
    if (!lock.owns_lock()) {
      if (waited) *waited = true;
      lock.lock();
    }
    for (; first != last; ++first) {
      while (!closed_ && !token.cancelled() && items_.size() >= capacity_) {
        if (waited) *waited = true;
        waitForRoom(lock, token);
      }
      // Cancellation wins over free room: a cancelled walk stops sending even
      // while its reader keeps draining.
      if (closed_ || token.cancelled()) return false;
      items_.push_back(std::move(*first));
    }
    if (wake_at_ != 0 && items_.size() >= wake_at_) not_empty_.notify_one();
    return true;
  }

  // Waits for room, a close or a cancellation; `lock` is held on entry and
  // on return, but not throughout. Only a sender that must wait asks to be
  // woken on cancellation, so a send that finds room touches nothing shared
  // but the queue.
  void waitForRoom(std::unique_lock<std::mutex>& lock, const CancelToken& token) {
    not_empty_.notify_one();  // for what is queued so far
    // The wake-up is registered and dropped unlocked: registering runs it at
    // once when the token is already cancelled, and dropping it waits for a
    // run in progress; both take the lock.
    lock.unlock();
    {
      OnCancel wake(token, [this] {
        std::lock_guard g(mu_);
        not_full_.notify_all();
      });
      lock.lock();
      not_full_.wait(lock, [&] { return closed_ || items_.size() < capacity_ || token.cancelled(); });
      lock.unlock();
    }
    lock.lock();
  }

  // Waits, holding `lock`, until `count` values are queued or the channel is
  // closed; senders wake the reader only then.
  void waitFor(std::unique_lock<std::mutex>& lock, std::size_t count) {
    wake_at_ = count;
    not_empty_.wait(lock, [&] { return closed_ || items_.size() >= count; });
    wake_at_ = 0;
  }

  std::optional<T> popLocked() {
    if (items_.empty()) return std::nullopt;
    std::optional<T> v(std::move(items_.front()));
    items_.pop_front();
    not_full_.notify_one();
    return v;
  }

  const std::size_t capacity_;
  std::mutex mu_;
  std::condition_variable not_empty_;
  std::condition_variable not_full_;
  std::deque<T> items_;
  std::size_t wake_at_ = 0;  // the queued count that wakes the waiting reader; 0 while it is not waiting
  bool closed_ = false;
};

}  // namespace base
