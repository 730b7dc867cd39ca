// The walker: one starting thread lists the root; every subfolder is handed
// to the pool, which runs it on an idle worker or inline, depth first. The
// starting thread closes the result queue once the root's walk has returned
// and every job of the pool has ended.
#include <memory>
#include <utility>

#include "search/listing.h"
#include "search/pool.h"
#include "search/projects.h"
#include "search/search.h"

namespace search {

namespace {

const int kProcessors = processorCount();
constexpr int kMaxOpenDepth = 64;

class Walker {
 public:
  Walker(base::CancelToken ctx, Options opts, Pool& pool, ResultQueue& out, Stats& stats)
      : ctx_(std::move(ctx)), opts_(std::move(opts)), pool_(pool), out_(out), stats_(stats),
        exclude_(foldSet(opts_.Exclude)) {}

  // WARNING: this is the hot path of every search; measure with bench/ after
  // any change.
  // `parent` is the open folder that holds `dir` when this runs inline, else
  // null; `depth` counts inline levels, which keep their folder open.
  void walk(const std::string& dir, bool root, const Folder* parent = nullptr, int depth = 0) {
    if (ctx_.cancelled()) return;
    Listing listing;
    Folder folder;
    // Open folders are kept only for the first inline levels (and within a
    // process-wide budget), so a deep tree never runs out of descriptors.
    if (!folder.list(dir, parent, listing, false, depth < kMaxOpenDepth)) {
      stats_.addDenied();
      return;
    }
    stats_.addScanned();
    if (opts_.Projects && !root && reportProject(dir, listing)) return;

    for (const DirEntry& e : listing.entries) {
      const EntryKind kind = inspect(listing, e);
      if (!kind.folder) continue;
      const std::string_view name = listing.name(e);
      if (kind.hidden && !opts_.IncludeHidden) continue;
      // With exclusions the name is folded once, for both tests.
      const std::string* folded = nullptr;
      if (exclude_) {
        thread_local std::string buffer;
        foldInto(name, buffer);
        if (exclude_->contains(buffer)) continue;
        folded = &buffer;
      }
      std::string child = join(dir, name);
      if (!opts_.Projects && accept(child, name, folded)) {
        if (!emit(Result{child, {}})) return;
        if (opts_.Prune) continue;
      }
      if (kind.linked) continue;
      if (pool_.TakeSlot()) {
        pool_.HandOff([this, path = std::move(child)] { walk(path, false); });
      } else {
        walk(child, false, &folder, depth + 1);
      }
    }
  }

 private:
  // `folded` is the name already folded, when the caller has it.
  bool accept(const std::string& path, std::string_view name, const std::string* folded = nullptr) const {
    if (opts_.Matcher && !(folded ? opts_.Matcher->MatchFolded(*folded) : opts_.Matcher->Match(name))) return false;
    if (!opts_.ModifiedAfter && !opts_.ModifiedBefore) return true;
    base::Time t;
    if (!modTime(path, t)) return false;
    if (opts_.ModifiedAfter && t < *opts_.ModifiedAfter) return false;
    if (opts_.ModifiedBefore) return t < *opts_.ModifiedBefore;
    return true;
  }

  bool emit(Result r) { return out_.send(std::move(r), ctx_); }

  // A project folder is reported (when it passes the name and date tests)
  // and never entered: projects inside projects are not listed.
  bool reportProject(const std::string& dir, const Listing& listing) {
    std::string label = detectProject(listing);
    if (label.empty()) return false;
    if (accept(dir, lastName(dir))) emit(Result{dir, std::move(label)});
    return true;
  }

  // The folder's own name; only the platform's separator splits names (a
  // Linux name may hold a backslash).
  static std::string_view lastName(std::string_view path) {
    while (path.size() > 1 && path.back() == kPathSeparator) path.remove_suffix(1);
    const auto sep = path.find_last_of(kPathSeparator);
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
  }

  const base::CancelToken ctx_;
  const Options opts_;
  Pool& pool_;
  ResultQueue& out_;
  Stats& stats_;
  const std::shared_ptr<const FoldedSet> exclude_;
};

}  // namespace

bool isDotName(std::string_view name) { return !name.empty() && name[0] == '.'; }

std::string join(std::string_view dir, std::string_view name) {
  std::string out;
  out.reserve(dir.size() + name.size() + 1);
  out.append(dir);
  if (out.empty() || (out.back() != '\\' && out.back() != '/')) out.push_back(kPathSeparator);
  out.append(name);
  return out;
}

int DefaultWorkers() { return kProcessors * 4 < 8 ? 8 : kProcessors * 4; }

Walk Start(const base::CancelToken& token, Options opts) {
  auto results = std::make_shared<ResultQueue>(64);
  auto stats = std::make_shared<Stats>();
  const int workers = opts.Workers > 0 ? opts.Workers : DefaultWorkers();

  base::Thread starter(
      [token, opts = std::move(opts), results, stats, workers]() mutable {
        {
          const std::string root = opts.Root;
          Pool pool(workers);
          Walker walker(token, std::move(opts), pool, *results, *stats);
          walker.walk(root, true);
          pool.Wait();
        }  // every worker has been joined here
        results->close();
      },
      base::kWalkStackBytes);
  starter.detach();
  return Walk{std::move(results), std::move(stats)};
}

}  // namespace search
