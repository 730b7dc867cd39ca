// Linux counts the times a thread gave up its processor by itself, which is
// what a read that has to wait for the disk does; being preempted counts
// elsewhere. Read once per window of listings rather than per listing.
#include <sys/resource.h>

#include "search/waits.h"

namespace search {

void WaitCounter::begin() {}
void WaitCounter::end() {}

std::int64_t WaitCounter::take() {
  struct rusage ru;
  if (getrusage(RUSAGE_THREAD, &ru) != 0) return 0;
  const std::int64_t waits = ru.ru_nvcsw - mark_;
  mark_ = ru.ru_nvcsw;
  return waits;
}

}  // namespace search
