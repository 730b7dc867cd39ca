// Work that has been given up on: a walk whose destructor cancels and then
// joins threads that may sit in a folder listing for seconds (a network
// share, a sleeping disk). The interactive mode's event loop hands such work
// here and goes on at once; a stopped search from the command line hands it
// here before it ends, to end without it if it takes too long. The reaper's
// own thread destroys it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "base/thread.h"

namespace base {

class Reaper {
 public:
  Reaper() = default;
  Reaper(const Reaper&) = delete;
  Reaper& operator=(const Reaper&) = delete;
  // Waits for everything taken, without bound: call finish first to bound it.
  ~Reaper();

  // Destroys `work` on the reaper's thread, started on the first call.
  // Returns at once. After finish, `work` is destroyed on the caller.
  void take(std::shared_ptr<void> work);

  // Takes no more work and waits at most `budget` until everything taken is
  // destroyed; true when it is. When false, the reaper's thread is still
  // blocked in a destructor, and the reaper must outlive it or the process
  // end without destructors.
  bool finish(std::chrono::milliseconds budget);

 private:
  void loop();

  std::mutex mu_;
  std::condition_variable cv_;    // work arrived, or closed
  std::condition_variable idle_;  // the queue is empty and nothing is being destroyed
  std::deque<std::shared_ptr<void>> queue_;
  bool busy_ = false;
  bool closed_ = false;
  Thread thread_;
};

}  // namespace base
