// Threads with a stack of a chosen size, joined when dropped. The workers of
// a walk or a sizer list folders from explicit stacks and never recurse per
// folder level, so they need no more room than 1 MiB (Linux would reserve
// 8 MiB of address space for each); tests run code on a small stack to show
// that it stays within one.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace base {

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
  bool joinable() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace base
