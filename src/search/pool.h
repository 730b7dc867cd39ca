// The bounded task pool of a walk or a sizer.
//
// A fixed set of worker threads is created with the pool; `Do` hands a job to
// an idle worker when one of the pool's slots can be taken without waiting and
// otherwise runs the job right away on the calling thread. So the number of
// threads is bounded, no job ever waits for a slot, and when every worker is
// busy the walk simply continues depth first on the current thread: no queue
// of pending folders ever grows.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "base/thread.h"

namespace search {

class Pool {
 public:
  using Job = std::function<void()>;

  explicit Pool(int slots);
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool();  // waits for every job, then stops the workers

  // Runs `job` on an idle worker, or inline when none is free. Never waits
  // for a slot.
  void Do(Job job);

  // Do in two steps, for callers that run the inline case differently (or
  // want to build the job only when it is handed off): TakeSlot takes a slot
  // if one is free without waiting; HandOff then gives the job to a worker
  // and must follow every successful TakeSlot.
  bool TakeSlot();
  void HandOff(Job job);

  // Waits until every job handed to a worker has ended. Jobs handed out by
  // running jobs are counted before their parent ends, so this cannot return
  // while any job of the pool still runs.
  void Wait();

  int slots() const { return static_cast<int>(workers_.size()); }

 private:
  void workerLoop();

  std::atomic<int> free_slots_;
  std::mutex mu_;
  std::condition_variable work_ready_;
  std::condition_variable all_done_;
  std::vector<Job> handoff_;  // never longer than the number of idle workers
  std::int64_t running_ = 0;  // jobs handed to workers and not yet ended
  bool stopping_ = false;
  std::vector<base::Thread> workers_;
};

}  // namespace search
