// The floor of a parallel folder walk on this machine: N threads share one
// stack of pending folders and do nothing but open and read them with
// getdents64 (no matching, no output, no per-entry work beyond d_type).
// Subfolders are opened relative to their parent, which stays open until its
// last child has been opened. Prints the number of folders read:
//   quelvo_bare_reader THREADS ROOT
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Dirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

struct Handle {
  int fd;
  explicit Handle(int f) : fd(f) {}
  ~Handle() { close(fd); }
};

struct Item {
  std::shared_ptr<Handle> parent;  // null for the root
  std::string name;                // the root's full path, else one name
};

std::mutex mu;
std::condition_variable cv;
std::vector<Item> pending;
int busy = 0;
std::atomic<long long> folders{0};

void worker() {
  std::unique_ptr<char[]> buf(new char[64 * 1024]);
  std::unique_lock lock(mu);
  for (;;) {
    cv.wait(lock, [] { return !pending.empty() || busy == 0; });
    if (pending.empty()) return;
    Item item = std::move(pending.back());
    pending.pop_back();
    ++busy;
    lock.unlock();

    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    const int fd = item.parent ? openat(item.parent->fd, item.name.c_str(), flags) : open(item.name.c_str(), flags);
    item.parent.reset();
    std::vector<Item> children;
    if (fd >= 0) {
      folders.fetch_add(1, std::memory_order_relaxed);
      auto self = std::make_shared<Handle>(fd);
      for (;;) {
        const long n = syscall(SYS_getdents64, fd, buf.get(), 64 * 1024);
        if (n <= 0) break;
        for (long pos = 0; pos < n;) {
          const auto* d = reinterpret_cast<const Dirent64*>(buf.get() + pos);
          pos += d->d_reclen;
          if (d->d_type != DT_DIR) continue;
          const char* s = d->d_name;
          if (s[0] == '.' && (s[1] == 0 || (s[1] == '.' && s[2] == 0))) continue;
          children.push_back({self, s});
        }
      }
    }

    lock.lock();
    --busy;
    for (auto& c : children) pending.push_back(std::move(c));
    if (children.size() == 1) {
      cv.notify_one();
    } else if (!children.empty() || (busy == 0 && pending.empty())) {
      cv.notify_all();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quelvo_bare_reader THREADS ROOT\n");
    return 2;
  }
  const int threads = std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 1;
  pending.push_back({nullptr, argv[2]});
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  std::printf("%lld\n", folders.load());
  return 0;
}
