// libFuzzer target for the shortcut reader: any bytes must be read without a
// fault, and whatever text comes out must be valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
  // The items handed out fill the list that IDListSize gives, one after the
  // other, each at least 2 bytes, never more of them than allowed, and then
  // the terminator.
  const std::vector<std::string_view> items = apps::idListItems(data);
  if (items.size() > apps::kMaxIDListItems) __builtin_trap();
  if (!items.empty() && (items.front().data() != data.data() + 78 ||
                         items.back().data() + items.back().size() + 2 != data.data() + 78 + apps::u16(data, 76) ||
                         apps::u16(data, 78 + apps::u16(data, 76) - 2) != 0))
    __builtin_trap();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string_view item = items[i];
    if (item.size() < 2 || item.data() < data.data() || item.data() + item.size() > data.data() + data.size() ||
        (i > 0 && item.data() != items[i - 1].data() + items[i - 1].size()))
      __builtin_trap();
    check(apps::fileEntryName(item));
  }
  // A path read from the items is a drive's root and names without
  // separators: it can never climb out of its drive or name a share.
  const std::string path = apps::idListTarget(data);
  check(path);
  if (!path.empty() &&
      (path.size() < 3 || path[1] != ':' || path[2] != '\\' || path.find("\\\\") != std::string::npos ||
       path.find('/') != std::string::npos || path.find(':', 2) != std::string::npos ||
       path.ends_with('\\') != (path.size() == 3) || (path + '\\').find("\\.\\") != std::string::npos ||
       (path + '\\').find("\\..\\") != std::string::npos))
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
