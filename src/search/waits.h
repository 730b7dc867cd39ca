// Counts how often one worker's listings waited for the disk. A listing that
// is slow is not enough to tell: with several workers per processor a
// listing served from memory is often held up waiting for its turn on a
// processor, which more workers would only make worse.
#pragma once

#include <cstdint>

namespace search {

class WaitCounter {
 public:
  void begin();  // before a listing, on the worker's own thread
  void end();    // after it
  // The waits since the previous call (the first counts from the thread's
  // start).
  std::int64_t take();

 private:
  std::int64_t mark_ = 0;
  std::int64_t count_ = 0;
};

}  // namespace search
