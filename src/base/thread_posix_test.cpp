// Every thread of the program has a stack for crash handlers: an overflow of
// its own stack must not take the handler that puts the terminal back with
// it (tests/e2e/test_termui.py overflows one in a real terminal).
#include <signal.h>

#include <gtest/gtest.h>

#include "base/thread.h"

namespace base {
namespace {

stack_t crashStack() {
  stack_t s{};
  sigaltstack(nullptr, &s);
  return s;
}

TEST(Thread, EveryThreadHasACrashStack) {
  for (std::size_t stack : {std::size_t{1} << 20, std::size_t{0}}) {
    stack_t seen{};
    Thread t([&seen] { seen = crashStack(); }, stack);
    t.join();
    EXPECT_EQ(seen.ss_flags & SS_DISABLE, 0) << stack;
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's own stack is kept
    EXPECT_GE(seen.ss_size, 64u * 1024) << stack;
#endif
  }
  // A thread made otherwise asks for one; a second call keeps it.
  ReserveCrashStack();
  const stack_t first = crashStack();
  ReserveCrashStack();
  EXPECT_EQ(first.ss_flags & SS_DISABLE, 0);
  EXPECT_EQ(crashStack().ss_sp, first.ss_sp);
}

}  // namespace
}  // namespace base
