// Folder sizes from the listings alone: one listing per folder, no per-file
// query on Windows (the find data has the size); on Linux a stat relative to
// the open folder. Every subfolder is a job of the sizer's pool, so a large
// tree spreads over all slots.
#include "search/size.h"

#include <atomic>
#include <utility>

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
  explicit PoolSizer(base::CancelToken ctx) : ctx_(std::move(ctx)), pool_(DefaultWorkers()) {}
  ~PoolSizer() override { pool_.Wait(); }

  void Add(const std::string& path) override {
    folders_.push_back(std::make_unique<FolderCounters>());
    FolderCounters* c = folders_.back().get();
    pool_.Do([this, c, path] { walk(*c, path); });
  }

  std::vector<SizeInfo> Wait() override {
    pool_.Wait();
    std::vector<SizeInfo> out;
    out.reserve(folders_.size());
    for (const auto& c : folders_) out.push_back({c->bytes.load(), c->files.load(), c->denied.load()});
    return out;
  }

 private:
  void walk(FolderCounters& c, const std::string& dir) {
    if (ctx_.cancelled()) return;
    Listing listing;
    if (!readDir(dir, listing, /*withSizes=*/true)) {
      c.denied.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    std::int64_t bytes = 0, files = 0;
    for (const DirEntry& e : listing.entries) {
      const EntryKind kind = inspect(listing, e);
      if (kind.folder) {
        if (kind.linked) continue;
        pool_.Do([this, &c, path = join(dir, listing.name(e))] { walk(c, path); });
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

  const base::CancelToken ctx_;
  std::vector<std::unique_ptr<FolderCounters>> folders_;
  Pool pool_;  // declared last: destroyed (and joined) before the counters
};

}  // namespace

std::unique_ptr<Sizer> NewSizer(const base::CancelToken& token) { return std::make_unique<PoolSizer>(token); }

SizeInfo Size(const base::CancelToken& token, const std::string& path) {
  PoolSizer sizer(token);
  sizer.Add(path);
  return sizer.Wait().front();
}

}  // namespace search
