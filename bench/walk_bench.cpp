// Runs one whole walk through Start and prints the number of results:
//   quelvo_walk_bench TERM ROOT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "search/search.h"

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
  // QLV_BENCH_WORKERS overrides the pool size, to study its effect.
  if (const char* w = std::getenv("QLV_BENCH_WORKERS")) o.Workers = std::atoi(w);
  search::Walk w = search::Start(base::CancelToken(), o);
  long long n = 0;
  while (w.results->recv()) ++n;
  std::printf("%lld\n", n);
  return 0;
}
