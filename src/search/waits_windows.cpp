// Windows keeps no per-thread count of voluntary switches that is cheap to
// read, so a listing counts as having waited when it took longer than any
// listing from memory does. A preemption inside a listing of some
// microseconds is rare there: threads run for whole quanta of tens of
// milliseconds.
#include <windows.h>

#include "search/waits.h"

namespace search {

namespace {

// Listings from memory take a few microseconds; one that reads the disk from
// about a hundred (a fast SSD) to milliseconds.
const std::int64_t kWaitedTicks = [] {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return f.QuadPart / 10000;  // 100 microseconds
}();

std::int64_t now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

}  // namespace

void WaitCounter::begin() { mark_ = now(); }

void WaitCounter::end() {
  if (now() - mark_ > kWaitedTicks) ++count_;
}

std::int64_t WaitCounter::take() {
  const std::int64_t waits = count_;
  count_ = 0;
  return waits;
}

}  // namespace search
