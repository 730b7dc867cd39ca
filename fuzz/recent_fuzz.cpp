// libFuzzer target for the recent-folders file: any bytes must decode
// without a fault into paths that are valid UTF-8, and the list written back
// must read as the same list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "config/config_internal.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> list = config::decodeRecent(text);
  for (const std::string& p : list) require(base::IsValidUtf8(p));
  require(config::decodeRecent(config::encodeRecent(list)) == list);
  return 0;
}
