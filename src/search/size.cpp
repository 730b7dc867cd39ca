// Folder sizes from the listings alone: one listing per folder, no per-file
// query on Windows (the find data has the size); on Linux a stat relative to
// the open folder. Every measurement's folders are pending folders of the
// sizer's pool (search/pool.h), so a large tree spreads over all workers.
#include "search/size.h"

#include <atomic>
#include <optional>
#include <utility>

#include "base/path.h"
#include "search/listing.h"
#include "search/pool.h"
#include "search/search.h"

namespace search {

namespace {

struct FolderCounters {
  std::atomic<std::int64_t> bytes{0};
  std::atomic<std::int64_t> files{0};
  std::atomic<std::int64_t> denied{0};
};

class PoolSizer final : public Sizer {
 public:
  explicit PoolSizer(const base::CancelToken& token)
      : forward_(token, [this] { cancel_.cancel(); }), token_(cancel_.token()) {
    pool_.emplace(DefaultWorkers(),
                  Pool::Handlers{[this](Pending& p, Pool::Worker& w) { visit(p, w); },
                                 [](const Pending& p) { counters(p).denied.fetch_add(1); },
                                 {}},
                  std::vector<Pending>{}, ListingWorkers());
  }
  // Cancels what is still being measured and joins every thread.
  ~PoolSizer() override {
    cancel_.cancel();
    pool_.reset();
  }

  void Add(const std::string& path) override {
    folders_.push_back(std::make_unique<FolderCounters>());
    pool_->Add(Pending(path, true, folders_.back().get()));
  }

  std::vector<SizeInfo> Wait() override {
    // Once cancelled, what was counted so far is all there will be to say:
    // no waiting for a listing that the system still holds.
    pool_->Wait(token_);
    std::vector<SizeInfo> out;
    out.reserve(folders_.size());
    for (const auto& c : folders_) out.push_back({c->bytes.load(), c->files.load(), c->denied.load()});
    return out;
  }

 private:
  static FolderCounters& counters(const Pending& p) { return *static_cast<FolderCounters*>(p.owner); }

  void visit(Pending& dir, Pool::Worker& w) {
    if (token_.cancelled()) return;
    FolderCounters& c = counters(dir);
    Listing& listing = w.listing();
    Folder folder;
    switch (folder.list(dir, listing, /*withSizes=*/true)) {
      case Folder::Status::Listed: break;
      case Folder::Status::Failed: c.denied.fetch_add(1, std::memory_order_relaxed); return;
      // Denied, as for the walker; what was read still counts.
      case Folder::Status::Broken: c.denied.fetch_add(1, std::memory_order_relaxed); break;
      case Folder::Status::Gone: return;  // removed meanwhile: it holds nothing any more
      case Folder::Status::Loop: return;  // its files are counted once, above
    }
    std::int64_t bytes = 0, files = 0;
    for (const DirEntry& e : listing.entries) {
      const EntryKind kind = inspect(listing, e);
      if (kind.folder) {
        if (kind.linked) continue;
        const std::string_view name = listing.name(e);
        std::string path = base::path::Join(dir.path, name);
        const auto nameAt = static_cast<std::uint32_t>(path.size() - name.size());
        w.push(folder.child(dir, e, std::move(path), nameAt));
      } else if (!isFileSymlink(e)) {
        bytes += e.size;
        ++files;
      }
    }
    // One addition per folder rather than per file keeps the shared counters
    // out of the inner loop.
    c.bytes.fetch_add(bytes, std::memory_order_relaxed);
    c.files.fetch_add(files, std::memory_order_relaxed);
  }

  base::CancelSource cancel_;
  base::OnCancel forward_;  // the caller's cancellation, passed on
  const base::CancelToken token_;
  std::vector<std::unique_ptr<FolderCounters>> folders_;
  std::optional<Pool> pool_;  // last: joined before the counters go
};

}  // namespace

std::unique_ptr<Sizer> NewSizer(const base::CancelToken& token) { return std::make_unique<PoolSizer>(token); }

SizeInfo Size(const base::CancelToken& token, const std::string& path) {
  PoolSizer sizer(token);
  sizer.Add(path);
  return sizer.Wait().front();
}

}  // namespace search
