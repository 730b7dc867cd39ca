// The work a search sets going, owned explicitly: the running walk, the size
// computation of a details request and the application search, each tagged
// with a generation so that answers of abandoned work are dropped. Nothing
// here blocks: an abandoned walk is cancelled and handed to the reaper,
// whose thread joins it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/apps.h"
#include "base/cancel.h"
#include "base/error.h"
#include "base/reaper.h"
#include "base/time.h"
#include "search/search.h"
#include "search/size.h"
#include "tui/actions.h"
#include "tui/form.h"
#include "tui/messages.h"

namespace tui {

// The running walk. Copies of the session share this handle; when the
// search is abandoned or the last copy lets go, the walk is cancelled and
// handed to the reaper: the event loop never waits for a listing.
struct RunningWalk {
  base::CancelSource source;
  search::Walk walk;  // none in tests
  std::shared_ptr<base::Reaper> reaper;

  RunningWalk() = default;
  RunningWalk(const RunningWalk&) = delete;
  RunningWalk& operator=(const RunningWalk&) = delete;
  ~RunningWalk();
};

struct Session {
  std::shared_ptr<base::Reaper> reaper;               // takes abandoned walks off the event loop
  std::int64_t gen = 0;                               // of the current search; grows when one begins or is abandoned
  std::shared_ptr<search::ResultQueue> pending;       // the running walk's queue
  std::shared_ptr<RunningWalk> walk;                  // none when no walk runs
  std::int64_t detailsGen = 0;                        // of the latest details request
  std::shared_ptr<base::CancelSource> detailsSource;  // stops its size computation
  // The folders chosen before, most recent first, as stored (at most 20);
  // none when the recent folders are switched off. A folder search shows
  // those it reports before its walk reaches them.
  std::shared_ptr<const std::vector<std::string>> remembered;

  // Whether an answer is for the search or details request under way: the
  // others are dropped. Taking one changes nothing here; the walk's batches
  // all come from the one command that start makes.
  bool takes(const ResultsMsg& batch) const;
  bool takes(const RememberedMsg& found) const;
  bool takes(const AppsMsg& found) const;
  bool takes(const DetailsMsg& details) const;

  // Begins `s`: the running walk is cancelled and the generation moves on;
  // a folder search starts its walk. The command brings its answers.
  Cmd start(const Search& s, const FindApps& find);
  // `path` was chosen: it is the most recently chosen folder from now on.
  void chose(const std::string& path);
  // The search is given up: its walk cancelled, its late answers dropped.
  void abandon();
  // Leaving: the walk and the size computation are cancelled.
  void stop();
  // A details request for `path`; the previous one's computation is cancelled.
  Cmd measure(const std::string& path);

  // The running walk's counters; none for applications.
  std::shared_ptr<const search::Stats> stats() const;

 private:
  void cancelWalk();
};

// The command that runs the application search with `filter` on its own task.
Cmd findApps(FindApps find, apps::NameFilter filter, std::int64_t gen);

// The command that collects a walk's results in batches and sends each one
// as it is complete: up to 500, sent at most 30 ms after the first of them
// arrived; nothing while the walk finds nothing. Its last answer, once the
// queue is closed, is the batch marked done (possibly empty).
Cmd waitForResults(std::shared_ptr<search::ResultQueue> queue, std::int64_t gen);

// The command that finds which of `paths` the walk with `opts` reports,
// without waiting for the walk, and answers with a RememberedMsg tagged
// `gen`; it stops early when `token` is cancelled.
Cmd foresee(search::Options opts, std::shared_ptr<const std::vector<std::string>> paths, std::int64_t gen,
            base::CancelToken token);

// The command that measures `path` under `token` and answers with a
// DetailsMsg tagged `gen`.
Cmd measure(std::string path, std::int64_t gen, base::CancelToken token);

}  // namespace tui
