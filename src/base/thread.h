// Threads with a stack of a chosen size or the system's, joined when
// dropped. The workers of a walk or a sizer list folders from explicit
// stacks and never recurse per folder level, so they need no more room than
// 1 MiB (Linux would reserve 8 MiB of address space for each); tests run
// code on a small stack to show that it stays within one.
//
// Every thread the program starts goes through Thread, so that every one can
// still run a crash handler after its stack has overflowed (see
// ReserveCrashStack): the full-screen mode puts the terminal back from one.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace base {

class Thread {
 public:
  Thread();
  // A thread with the system's default stack.
  explicit Thread(std::function<void()> body);
  // A thread with a stack of `stack_bytes` (0: the system's default).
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

// Keeps room for a crash handler on the calling thread for as long as it
// runs, so that the handler still runs once the thread's own stack is used
// up: on POSIX an alternate signal stack, which handlers installed with
// SA_ONSTACK run on (a thread that has one already, a sanitizer's, keeps
// it); on Windows a stack guarantee, the room left to the exception filters
// after a stack overflow. Every Thread does it first; a thread made
// otherwise (the main thread) calls it itself. A second call does nothing.
void ReserveCrashStack();

}  // namespace base
