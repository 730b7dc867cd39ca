// Measures one folder with Size and prints its bytes, like `du -s -B1 --apparent-size`:
//   quelvo_size_bench ROOT
#include <cstdio>

#include "search/size.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quelvo_size_bench ROOT\n");
    return 2;
  }
  const search::SizeInfo s = search::Size(base::CancelToken(), argv[1]);
  std::printf("%lld\t%s\n", static_cast<long long>(s.Bytes), argv[1]);
  return 0;
}
