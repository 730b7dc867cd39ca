// The crash stack on POSIX: an alternate signal stack of the thread's own,
// mapped with a guard page below it, released when the thread ends.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

#include "base/thread.h"

namespace base {

namespace {

// Room for a handler that writes a few bytes and resets the terminal, and
// for the frames of the handler it hands the signal on to (a sanitizer's
// report needs a few pages).
constexpr std::size_t kCrashStackBytes = 64 * 1024;

struct AltStack {
  char* map = nullptr;  // the guard page, then the stack
  std::size_t page = 0, size = 0;

  ~AltStack() {
    if (map == nullptr) return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == map + page) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
    munmap(map, page + size);
  }
};

thread_local AltStack tAltStack;

}  // namespace

void ReserveCrashStack() {
  AltStack& alt = tAltStack;
  if (alt.map != nullptr) return;
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t size = (std::max<std::size_t>(kCrashStackBytes, SIGSTKSZ) + page - 1) / page * page;
  void* map = mmap(nullptr, page + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  // Without one a handler still runs wherever the thread's stack has room.
  if (map == MAP_FAILED) return;
  char* base = static_cast<char*>(map);
  // A handler that ever needed more faults on the guard page instead of
  // writing over whatever lies below.
  mprotect(base, page, PROT_NONE);
  stack_t stack{};
  stack.ss_sp = base + page;
  stack.ss_size = size;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(map, page + size);
    return;
  }
  alt.map = base;
  alt.page = page;
  alt.size = size;
}

}  // namespace base
