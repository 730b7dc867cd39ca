// The crash stack on Windows: a stack guarantee. After a stack overflow the
// exception filters run on what is left of the thread's stack, which is
// otherwise too little for the console calls that put the console back.
#include <windows.h>

#include "base/thread.h"

namespace base {

namespace {

// As much as the POSIX alternate stack: the filter's console calls and the
// system's own handling of the exception after it.
constexpr ULONG kCrashStackBytes = 64 * 1024;

thread_local bool tReserved = false;

}  // namespace

void ReserveCrashStack() {
  if (tReserved) return;
  ULONG size = kCrashStackBytes;
  // It fails only where the stack cannot hold it; the filters then have
  // what the system leaves them.
  SetThreadStackGuarantee(&size);
  tReserved = true;
}

}  // namespace base
