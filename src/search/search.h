// The parallel folder walker.
//
// Start hands the root to the walk's workers (search/pool.h), which list
// folders depth first and share pending ones with idle workers. Accepted
// folders go into a bounded queue of results that the caller drains while
// the walk goes on; the queue is closed when the last folder has been
// handled, also after cancellation. The returned Walk owns the walk's
// threads: dropping it cancels the walk and waits for all of them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "base/channel.h"
#include "base/time.h"
#include "search/match.h"

namespace search {

struct Options {
  std::string Root;                   // absolute path of the searched folder; never reported itself
  MatcherRef Matcher;                 // null accepts every name
  bool IncludeHidden = false;         // enter and report hidden, system and dot folders
  bool Projects = false;              // report project folders instead of matching folders
  base::OptionalTime ModifiedAfter;   // inclusive lower bound of the modification time
  base::OptionalTime ModifiedBefore;  // exclusive upper bound
  bool Prune = false;                 // do not enter a reported folder
  std::vector<std::string> Exclude;   // names neither reported nor entered (folded comparison)
  int Workers = 0;                    // worker threads; 0 or less: DefaultWorkers, more while reads wait
};

struct Result {
  std::string Path;     // full path of the found folder
  std::string Project;  // project kinds, ", "-joined; empty in folder mode

  bool operator==(const Result&) const = default;
};

// Counters of one walk, readable at any time from any thread.
class Stats {
 public:
  std::int64_t Scanned() const { return scanned_.load(std::memory_order_relaxed); }
  std::int64_t Denied() const { return denied_.load(std::memory_order_relaxed); }
  std::int64_t Lost() const { return lost_.load(std::memory_order_relaxed); }

  void addScanned() { scanned_.fetch_add(1, std::memory_order_relaxed); }
  void addDenied() { denied_.fetch_add(1, std::memory_order_relaxed); }
  void addLost() { lost_.fetch_add(1, std::memory_order_relaxed); }

 private:
  // Each folder met is counted once at most: in scanned_ when its whole
  // listing was read; in denied_ when its listing failed, also part-way (the
  // entries read before are still searched); in neither when it vanished
  // before it could be opened, or the walk was cancelled first.
  alignas(64) std::atomic<std::int64_t> scanned_{0};
  alignas(64) std::atomic<std::int64_t> denied_{0};
  // Subtrees abandoned because handling a folder failed inside the walk
  // (say, out of memory); each is also counted in denied.
  std::atomic<std::int64_t> lost_{0};
};

using ResultQueue = base::Channel<Result>;

// A running walk. Moving it moves the ownership of its threads.
class Walk {
 public:
  // Receive until it is closed. A caller that has cancelled the walk may
  // close it itself, to stop waiting for folders still being listed.
  std::shared_ptr<ResultQueue> results;
  std::shared_ptr<const Stats> stats;

  Walk();
  Walk(Walk&&) noexcept;
  Walk& operator=(Walk&&) noexcept;
  ~Walk();  // Cancel, then Wait

  // Stops the walk: no folder is opened any more, sends give up, and the
  // queue closes once the folders being listed are done. Any thread.
  void Cancel();
  // Waits until the walk has ended and every one of its threads has been
  // joined. Without Cancel, the caller must keep receiving meanwhile.
  void Wait();

  struct Engine;

 private:
  friend Walk Start(const base::CancelToken& token, Options opts);
  std::unique_ptr<Engine> engine_;
};

// The room of a walk's result queue: a sender waits while it is full, so the
// caller's pace holds the walk back. A batch's worth of room (the full-screen
// mode takes up to 500 results at once) lets the workers go on while the
// caller takes a run: with room for only 64, a walk that reports every folder
// stopped at each handoff: on 200,000 results the full-screen mode took a
// quarter longer than with 512, the command line 8% (more room gained
// nothing).
inline constexpr std::size_t kResultQueueCapacity = 512;

// Starts a walk and returns at once. The caller receives from results until
// it is closed; after cancelling (through `token` or Cancel) it may stop
// receiving.
Walk Start(const base::CancelToken& token, Options opts);

// One worker per logical processor the process may run on, at least 2 and
// at most 6: as many as list folders from memory faster than fewer do.
int DefaultWorkers();
// A walk or a sizer starts DefaultWorkers and adds workers up to this many
// (64, or four per processor where that is more) while its listings wait on
// the disk.
int ListingWorkers();

}  // namespace search
