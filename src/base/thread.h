// Threads with a stack of a chosen size. Walks recurse once per folder level
// on the thread that runs them, so their threads need more room than the
// platform default (1 MiB on Windows).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace base {

inline constexpr std::size_t kWalkStackBytes = 16u << 20;

class Thread {
 public:
  Thread() = default;
  Thread(std::function<void()> body, std::size_t stack_bytes);
  Thread(Thread&&) noexcept;
  Thread& operator=(Thread&&) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();  // joins

  void join();
  // Lets the thread end on its own; the Thread no longer refers to it.
  void detach();
  bool joinable() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace base
