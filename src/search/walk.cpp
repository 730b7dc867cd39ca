// The walker: the root is the first pending folder of the walk's pool; each
// listed folder's accepted subfolders are sent as results and its subfolders
// to enter become pending folders of the same worker (search/pool.h). The
// queue is closed when the pool has drained, also after cancellation.
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/path.h"
#include "platform/files.h"
#include "platform/processors.h"
#include "search/listing.h"
#include "search/pool.h"
#include "search/projects.h"
#include "search/rules.h"
#include "search/search.h"

namespace search {

namespace {

const int kProcessors = platform::ProcessorCount();

class Walker {
 public:
  Walker(base::CancelToken token, Options opts, ResultQueue& out, Stats& stats)
      : token_(std::move(token)), opts_(std::move(opts)), out_(out), stats_(stats), rules_(opts_) {}

  // WARNING: this is the hot path of every search; measure with bench/ after
  // any change.
  void visit(Pending& dir, Pool::Worker& w) {
    // A cancelled walk opens nothing more: its pending folders are dropped.
    if (token_.cancelled()) return;
    Listing& listing = w.listing();
    Folder folder;
    switch (folder.list(dir, listing, false)) {
      case Folder::Status::Listed: stats_.addScanned(); break;
      case Folder::Status::Failed: stats_.addDenied(); return;
      // Counted once, among the folders that could not be read; what was
      // read is still searched.
      case Folder::Status::Broken: stats_.addDenied(); break;
      case Folder::Status::Gone: return;  // removed since its parent was listed: nothing to count
      case Folder::Status::Loop: return;  // already being walked above
    }
    if (opts_.Projects && !dir.root && reportProject(dir, listing, w)) return;

    // A folder's matches go to the queue together: one lock for all of them.
    std::vector<Result> found;
    for (const DirEntry& e : listing.entries) {
      const std::string_view name = listing.name(e);
      const EntryKind kind = inspect(listing, e);
      // The name is folded once, for both tests.
      const std::string* folded = nullptr;
      if (!rules_.admits(kind, name, w.scratch(), folded)) continue;
      std::string child = base::path::Join(dir.path, name);
      if (!opts_.Projects && rules_.accepts(child, name, folded, e.modified)) {
        found.push_back(Result{child, {}});
        if (opts_.Prune) continue;
      }
      if (kind.linked) continue;
      const auto nameAt = static_cast<std::uint32_t>(child.size() - name.size());
      w.push(folder.child(dir, e, std::move(child), nameAt));
    }
    // Cancelled meanwhile: the subfolders just pushed are dropped unopened.
    if (!found.empty()) emit(found, w);
  }

  void lost(const Pending&) {
    stats_.addDenied();
    stats_.addLost();
  }

 private:
  void emit(std::vector<Result>& results, Pool::Worker& w) {
    bool waited = false;
    out_.sendAll(results, token_, &waited);
    if (waited) w.waitedElsewhere();
  }

  // A project folder is reported (when it passes the name and date tests)
  // and never entered: projects inside projects are not listed.
  bool reportProject(const Pending& dir, const Listing& listing, Pool::Worker& w) {
    std::string label = detectProject(listing, w.scratch());
    if (label.empty()) return false;
    if (rules_.accepts(dir.path, dir.name(), nullptr, dir.modified)) {
      std::vector<Result> one{Result{dir.path, std::move(label)}};
      emit(one, w);
    }
    return true;
  }

  const base::CancelToken token_;
  const Options opts_;
  ResultQueue& out_;
  Stats& stats_;
  const Rules rules_;  // reads opts_
};

}  // namespace

struct Walk::Engine {
  base::CancelSource cancel;
  std::optional<base::OnCancel> forward;  // the caller's cancellation, passed on
  std::optional<Walker> walker;
  std::optional<Pool> pool;  // last: joined before the walker goes
};

Walk::Walk() = default;
Walk::Walk(Walk&&) noexcept = default;
Walk& Walk::operator=(Walk&& other) noexcept {
  if (this != &other) {
    Cancel();
    Wait();
    results = std::move(other.results);
    stats = std::move(other.stats);
    engine_ = std::move(other.engine_);
  }
  return *this;
}
Walk::~Walk() {
  Cancel();
  Wait();
}

void Walk::Cancel() {
  if (engine_) engine_->cancel.cancel();
}

void Walk::Wait() {
  if (!engine_ || !engine_->pool) return;
  engine_->pool->Wait();
  engine_->pool.reset();  // joins every worker
}

bool isDotName(std::string_view name) { return !name.empty() && name[0] == '.'; }

int DefaultWorkers() { return WorkersFromMemory(kProcessors); }

int ListingWorkers() { return WorkersWhileWaiting(kProcessors); }

Walk Start(const base::CancelToken& token, Options opts) {
  Walk w;
  w.results = std::make_shared<ResultQueue>(kResultQueueCapacity);
  auto stats = std::make_shared<Stats>();
  w.stats = stats;
  w.engine_ = std::make_unique<Walk::Engine>();
  Walk::Engine& e = *w.engine_;
  e.forward.emplace(token, [&e] { e.cancel.cancel(); });
  // Asked-for workers stay as many; else the pool grows while reads wait.
  const bool fixed = opts.Workers > 0;
  const int workers = fixed ? opts.Workers : DefaultWorkers();
  const int growTo = fixed ? 0 : ListingWorkers();
  std::vector<Pending> start;
  start.emplace_back(opts.Root, true);
  Walker& walker = e.walker.emplace(e.cancel.token(), std::move(opts), *w.results, *stats);
  e.pool.emplace(
      workers,
      Pool::Handlers{[&walker](Pending& p, Pool::Worker& wk) { walker.visit(p, wk); },
                     [&walker](const Pending& p) { walker.lost(p); }, [results = w.results] { results->close(); }},
      std::move(start), growTo);
  return w;
}

}  // namespace search
