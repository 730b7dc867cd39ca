// Runs one whole walk through Start and prints the number of results:
//   quelvo_walk_bench TERM ROOT
// QLV_BENCH_WORKERS=N fixes the pool's width, to study its effect.
// QLV_BENCH_THREADS=1 also prints on standard error the most threads the
// process ran at once (sampled), to see how far the pool grew.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "search/search.h"

namespace {

int threadsNow() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quelvo_walk_bench TERM ROOT\n");
    return 2;
  }
  search::Options o;
  o.Root = argv[2];
  auto m = search::NewMatcher(argv[1]);
  if (!m) {
    std::fprintf(stderr, "%s\n", m.error().message().c_str());
    return 2;
  }
  o.Matcher = *m;
  if (const char* w = std::getenv("QLV_BENCH_WORKERS")) o.Workers = std::atoi(w);
  std::atomic<bool> done{false};
  std::atomic<int> peak{0};
  std::thread sampler;
  if (std::getenv("QLV_BENCH_THREADS")) {
    sampler = std::thread([&] {
      while (!done.load()) {
        const int n = threadsNow() - 2;  // not the main thread and the sampler
        if (n > peak.load()) peak.store(n);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
  }
  search::Walk w = search::Start(base::CancelToken(), o);
  long long n = 0;
  while (w.results->recv()) ++n;
  w.Wait();
  if (sampler.joinable()) {
    done.store(true);
    sampler.join();
    std::fprintf(stderr, "most walk threads at once: %d\n", peak.load());
  }
  std::printf("%lld\n", n);
  return 0;
}
