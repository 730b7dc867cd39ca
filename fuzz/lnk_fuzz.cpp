// libFuzzer target for the shortcut reader: any bytes must be read without a
// fault, and whatever text comes out must be valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "apps/lnk.h"
#include "base/utf8.h"

namespace {

void check(const std::string& text) {
  if (!base::IsValidUtf8(text)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  check(apps::lnkTarget(data));
  check(apps::darwinDescriptor(data));
  // The ID list handed out lies inside the data and ends with its terminator.
  const std::string_view list = apps::targetIDList(data);
  if (!list.empty() && (list.data() < data.data() || list.data() + list.size() > data.data() + data.size() ||
                        list.size() < 4 || apps::u16(list, list.size() - 2) != 0))
    __builtin_trap();
  // The inner readers on their own, at offsets taken from the data itself.
  const std::uint32_t at = apps::u32(data, 0);
  check(apps::linkInfoPath(data));
  check(apps::envBlockTarget(data, at));
  check(apps::utf16z(data, at));
  check(apps::ansiz(data, at, apps::u32(data, 4)));
  (void)apps::skipStringData(data, at, apps::u32(data, 20));
  return 0;
}
