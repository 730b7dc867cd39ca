// Every thread of the program keeps room for the crash filter after a stack
// overflow. Wine cannot show the filter running then (its debugger takes
// over first), so this checks the guarantee itself.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/thread.h"

namespace base {
namespace {

ULONG guarantee() {
  ULONG size = 0;  // asks without changing it
  SetThreadStackGuarantee(&size);
  return size;
}

TEST(Thread, EveryThreadHasACrashStack) {
  for (std::size_t stack : {std::size_t{1} << 20, std::size_t{0}}) {
    ULONG seen = 0;
    Thread t([&seen] { seen = guarantee(); }, stack);
    t.join();
    EXPECT_GE(seen, 64u * 1024) << stack;
  }
  ReserveCrashStack();
  EXPECT_GE(guarantee(), 64u * 1024);
}

}  // namespace
}  // namespace base
