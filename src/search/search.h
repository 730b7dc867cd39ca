// The parallel folder walker.
//
// Start lists the root on a task of its own and hands every subfolder to the
// walk's pool (search/pool.h): to an idle worker when a slot is free, else it
// walks the subfolder inline, depth first. Accepted folders go into a bounded
// queue of 64 results that the caller drains while the walk goes on; the queue
// is closed when the last task of the walk has ended, also after cancellation.
#pragma once

#include <atomic>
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
  std::string Root;             // absolute path of the searched folder; never reported itself
  MatcherRef Matcher;           // null accepts every name
  bool IncludeHidden = false;   // enter and report hidden, system and dot folders
  bool Projects = false;        // report project folders instead of matching folders
  base::OptionalTime ModifiedAfter;   // inclusive lower bound of the modification time
  base::OptionalTime ModifiedBefore;  // exclusive upper bound
  bool Prune = false;           // do not enter a reported folder
  std::vector<std::string> Exclude;   // names neither reported nor entered (folded comparison)
  int Workers = 0;              // pool slots; 0 or less means DefaultWorkers()
};

struct Result {
  std::string Path;     // full path of the found folder
  std::string Project;  // project kinds, ", "-joined; empty in folder mode
};

// Counters of one walk, readable at any time from any thread.
class Stats {
 public:
  std::int64_t Scanned() const { return scanned_.load(std::memory_order_relaxed); }
  std::int64_t Denied() const { return denied_.load(std::memory_order_relaxed); }

  void addScanned() { scanned_.fetch_add(1, std::memory_order_relaxed); }
  void addDenied() { denied_.fetch_add(1, std::memory_order_relaxed); }

 private:
  alignas(64) std::atomic<std::int64_t> scanned_{0};  // folders whose listing was read
  alignas(64) std::atomic<std::int64_t> denied_{0};   // folders whose listing failed
};

using ResultQueue = base::Channel<Result>;

struct Walk {
  std::shared_ptr<ResultQueue> results;  // receive until it is closed
  std::shared_ptr<const Stats> stats;
};

// Starts a walk and returns at once. The caller receives from Results until it
// is closed; after cancelling it may stop receiving.
Walk Start(const base::CancelToken& token, Options opts);

// Four slots per logical processor the process may run on, at least 8.
int DefaultWorkers();

}  // namespace search
