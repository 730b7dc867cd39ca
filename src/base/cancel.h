// Cancellation shared by a caller and the tasks it started. A token can be
// tested cheaply on hot paths and waited on by senders that must give up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>

namespace base {

class CancelSource;

// A copyable handle to one cancellation state. A default-constructed token is
// never cancelled.
class CancelToken {
 public:
  CancelToken() = default;

  bool cancelled() const noexcept { return token_.stop_requested(); }
  const std::stop_token& stop_token() const noexcept { return token_; }

 private:
  friend class CancelSource;
  explicit CancelToken(std::stop_token t) : token_(std::move(t)) {}
  std::stop_token token_;
};

class CancelSource {
 public:
  CancelSource() = default;
  CancelToken token() const { return CancelToken(source_.get_token()); }
  // Safe from any thread, including a signal-like console handler thread.
  void cancel() noexcept { source_.request_stop(); }
  bool cancelled() const noexcept { return source_.stop_requested(); }

 private:
  std::stop_source source_;
};

}  // namespace base
