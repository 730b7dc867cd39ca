#include "apps/lnk.h"

#include <optional>

#include "base/utf8.h"

namespace apps {

namespace {

// LinkFlags bits.
constexpr std::uint32_t kHasLinkTargetIDList = 0x01;
constexpr std::uint32_t kHasLinkInfo = 0x02;
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kHasDarwinID = 0x1000;
// HasName, HasRelativePath, HasWorkingDir, HasArguments, HasIconLocation.
constexpr std::uint32_t kStringDataFlags[] = {0x04, 0x08, 0x10, 0x20, 0x40};

constexpr std::uint32_t kHeaderSize = 76;
constexpr std::uint32_t kMinLinkInfoSize = 28;
constexpr std::uint32_t kUnicodeLinkInfoHeader = 36;
// The EnvironmentVariableDataBlock and the DarwinDataBlock share one
// layout: 788 bytes, a single-byte string at 8 and a UTF-16 one at 268.
constexpr std::uint32_t kEnvBlockSignature = 0xA0000001;
constexpr std::uint32_t kDarwinBlockSignature = 0xA0000006;
constexpr std::uint32_t kStringBlockSize = 788;
constexpr std::uint64_t kBlockAnsi = 8;
constexpr std::uint64_t kBlockUnicode = 268;

// True when [offset, offset + n) lies inside the data; never overflows.
bool inside(std::string_view data, std::uint64_t offset, std::uint64_t n) {
  return offset <= data.size() && data.size() - offset >= n;
}

std::uint8_t byteAt(std::string_view data, std::uint64_t i) {
  return static_cast<std::uint8_t>(data[static_cast<std::size_t>(i)]);
}

}  // namespace

std::uint16_t u16(std::string_view data, std::uint64_t offset) {
  if (!inside(data, offset, 2)) return 0;
  return static_cast<std::uint16_t>(byteAt(data, offset) | byteAt(data, offset + 1) << 8);
}

std::uint32_t u32(std::string_view data, std::uint64_t offset) {
  if (!inside(data, offset, 4)) return 0;
  return static_cast<std::uint32_t>(u16(data, offset)) | static_cast<std::uint32_t>(u16(data, offset + 2)) << 16;
}

std::string latin1(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) base::AppendRune(out, static_cast<std::uint8_t>(c));
  return out;
}

std::string ansiz(std::string_view data, std::uint64_t begin, std::uint64_t end, const AnsiDecoder& ansi) {
  if (end > data.size()) end = data.size();
  if (begin >= end) return {};
  std::string_view bytes = data.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
  bytes = bytes.substr(0, bytes.find('\0'));
  if (bytes.empty()) return {};
  return ansi(bytes);
}

std::string utf16z(std::string_view data, std::uint64_t offset) {
  std::string out;
  if (offset < 1 || offset >= data.size()) return out;
  for (std::uint64_t i = offset; inside(data, i, 2); i += 2) {
    const char32_t unit = u16(data, i);
    if (unit == 0) break;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const char32_t next = u16(data, i + 2);  // 0 past the end: unpaired
      if (next >= 0xDC00 && next <= 0xDFFF) {
        base::AppendRune(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
        continue;
      }
    }
    // AppendRune turns a lone surrogate into U+FFFD.
    base::AppendRune(out, unit);
  }
  return out;
}

std::uint64_t skipStringData(std::string_view data, std::uint64_t pos, std::uint32_t flags) {
  const std::uint64_t width = (flags & kIsUnicode) != 0 ? 2 : 1;
  for (const std::uint32_t flag : kStringDataFlags) {
    if ((flags & flag) == 0) continue;
    pos += 2 + width * u16(data, pos);
  }
  return pos;
}

std::string linkInfoPath(std::string_view info, const AnsiDecoder& ansi) {
  const std::uint32_t flags = u32(info, 8);
  if ((flags & 0x01) == 0) return {};  // VolumeIDAndLocalBasePath clear: network only
  if (u32(info, 4) >= kUnicodeLinkInfoHeader) {
    std::string base = utf16z(info, u32(info, 28));
    if (!base.empty()) return base + utf16z(info, u32(info, 32));
  }
  auto single = [&](std::uint32_t offset) -> std::string {
    if (offset == 0 || offset >= info.size()) return {};
    return ansiz(info, offset, info.size(), ansi);
  };
  return single(u32(info, 16)) + single(u32(info, 24));
}

namespace {

// The first ExtraData block from `pos` with `signature` and at least
// kStringBlockSize bytes, passing over the others; none when the blocks end,
// or one of them is too small or runs past the end of the data.
std::optional<std::string_view> stringBlock(std::string_view data, std::uint64_t pos, std::uint32_t signature) {
  while (inside(data, pos, 8)) {
    const std::uint32_t size = u32(data, pos);
    if (size < 8 || !inside(data, pos, size)) return std::nullopt;
    if (u32(data, pos + 4) == signature && size >= kStringBlockSize)
      return data.substr(static_cast<std::size_t>(pos), kStringBlockSize);
    pos += size;
  }
  return std::nullopt;
}

// The UTF-16 string of a block, else its single-byte one.
std::string blockString(std::string_view block, const AnsiDecoder& ansi) {
  std::string text = utf16z(block, kBlockUnicode);
  if (!text.empty()) return text;
  return ansiz(block, kBlockAnsi, kBlockUnicode, ansi);
}

// Where the parts of a shell link begin.
struct Layout {
  std::uint32_t flags = 0;
  std::uint64_t linkInfo = 0;      // position of the LinkInfo, when present
  std::uint32_t linkInfoSize = 0;  // 0 when absent
  std::uint64_t extraData = 0;     // position of the first ExtraData block
};

// None for what is not a shell link, and for a LinkInfo that is too small or
// runs past the end (the whole shortcut is then unreadable).
std::optional<Layout> layoutOf(std::string_view data) {
  if (data.size() < kHeaderSize || u32(data, 0) != kHeaderSize) return std::nullopt;
  Layout l;
  l.flags = u32(data, 20);
  std::uint64_t pos = kHeaderSize;
  if ((l.flags & kHasLinkTargetIDList) != 0) pos = kHeaderSize + 2 + u16(data, kHeaderSize);
  if ((l.flags & kHasLinkInfo) != 0) {
    const std::uint32_t size = u32(data, pos);
    if (size < kMinLinkInfoSize || !inside(data, pos, size)) return std::nullopt;
    l.linkInfo = pos;
    l.linkInfoSize = size;
    pos += size;
  }
  l.extraData = skipStringData(data, pos, l.flags);
  return l;
}

}  // namespace

std::string envBlockTarget(std::string_view data, std::uint64_t pos, const AnsiDecoder& ansi) {
  // The first block that qualifies is final, even when its strings are empty.
  const std::optional<std::string_view> block = stringBlock(data, pos, kEnvBlockSignature);
  return block ? blockString(*block, ansi) : std::string();
}

std::string lnkTarget(std::string_view data, const AnsiDecoder& ansi) {
  const std::optional<Layout> l = layoutOf(data);
  if (!l) return {};
  if (l->linkInfoSize != 0) {
    std::string path = linkInfoPath(data.substr(static_cast<std::size_t>(l->linkInfo), l->linkInfoSize), ansi);
    if (!path.empty()) return path;
  }
  return envBlockTarget(data, l->extraData, ansi);
}

std::string darwinDescriptor(std::string_view data, const AnsiDecoder& ansi) {
  const std::optional<Layout> l = layoutOf(data);
  if (!l || (l->flags & kHasDarwinID) == 0) return {};
  const std::optional<std::string_view> block = stringBlock(data, l->extraData, kDarwinBlockSignature);
  return block ? blockString(*block, ansi) : std::string();
}

std::vector<std::string_view> idListItems(std::string_view data) {
  if (data.size() < kHeaderSize || u32(data, 0) != kHeaderSize) return {};
  if ((u32(data, 20) & kHasLinkTargetIDList) == 0) return {};
  const std::uint64_t size = u16(data, kHeaderSize);
  if (!inside(data, kHeaderSize + 2, size)) return {};
  const std::string_view list = data.substr(kHeaderSize + 2, static_cast<std::size_t>(size));
  std::vector<std::string_view> items;
  for (std::uint64_t pos = 0; inside(list, pos, 2);) {
    const std::uint16_t item = u16(list, pos);
    if (item == 0) {
      if (pos + 2 != list.size()) return {};  // the terminator ends the list
      return items;
    }
    if (item < 2 || !inside(list, pos, item) || items.size() == kMaxIDListItems) return {};
    items.push_back(list.substr(static_cast<std::size_t>(pos), item));
    pos += item;
  }
  return {};  // no terminator
}

namespace {

// Shell item types (the byte after an item's size).
constexpr std::uint8_t kRootFolderItem = 0x1F;
constexpr std::uint8_t kShellExtensionItem = 0x2E;  // in the volume range, but a CLSID, no drive
// File entries: 0x30 to 0x3F; bit 0x04 marks a UTF-16 primary name.
constexpr std::uint8_t kUnicodePrimaryName = 0x04;
constexpr std::uint64_t kPrimaryName = 14;  // after size, type, 1 byte, file size, time, attributes
// CLSID_MyComputer, {20D04FE0-3AEA-1069-A2D8-08002B30309D}, as stored.
constexpr std::string_view kMyComputer("\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00\x2B\x30\x30\x9D", 16);
constexpr std::uint32_t kFileEntryExtension = 0xBEEF0004;

std::uint8_t itemType(std::string_view item) { return item.size() > 2 ? byteAt(item, 2) : 0; }

bool isMyComputer(std::string_view item) {
  return item.size() >= 20 && itemType(item) == kRootFolderItem && item.substr(4, 16) == kMyComputer;
}

// "X:\" from a volume item, else empty.
std::string driveRoot(std::string_view item) {
  const std::uint8_t type = itemType(item);
  if ((type & 0xF0) != 0x20 || type == kShellExtensionItem || item.size() < 7) return {};
  const char letter = static_cast<char>(item[3] | 0x20);
  if (letter < 'a' || letter > 'z' || item[4] != ':' || item[5] != '\\' || item[6] != '\0') return {};
  return std::string(item.substr(3, 3));
}

// The UTF-16 text at `offset` when a zero unit ends it inside `data`; empty
// otherwise (a name cut short names another file).
std::string terminatedUtf16(std::string_view data, std::uint64_t offset) {
  for (std::uint64_t i = offset; inside(data, i, 2); i += 2) {
    if (u16(data, i) == 0) return utf16z(data.substr(0, static_cast<std::size_t>(i)), offset);
  }
  return {};
}

// Where the long name lies in a file entry extension block of `version`
// (0: the block has none): after the two times and, from version 7 on, the
// file reference; versions 8 and 9 each add 4 bytes more.
std::uint64_t longNameOffset(std::uint16_t version) {
  if (version >= 9) return 46;
  if (version == 8) return 42;
  if (version == 7) return 38;
  if (version >= 3) return 20;
  return 0;
}

// The long name from the file entry extension block, which the item's last
// 2 bytes locate.
std::string longName(std::string_view item) {
  const std::uint64_t at = u16(item, item.size() - 2);
  if (at < kPrimaryName || !inside(item, at, 8) || u32(item, at + 4) != kFileEntryExtension) return {};
  const std::uint16_t size = u16(item, at);
  if (size < 8 || !inside(item, at, size)) return {};
  const std::uint64_t offset = longNameOffset(u16(item, at + 2));
  if (offset == 0) return {};
  return terminatedUtf16(item.substr(static_cast<std::size_t>(at), size), offset);
}

// Whether `name` can be one name of a path: not empty, not "." or "..", and
// without separators, a drive's colon, wildcards or control characters.
bool isFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
      return false;
  }
  return true;
}

}  // namespace

std::string fileEntryName(std::string_view item, const AnsiDecoder& ansi) {
  const std::uint8_t type = itemType(item);
  if ((type & 0xF0) != 0x30 || item.size() <= kPrimaryName) return {};
  std::string name = longName(item);
  if (name.empty()) {
    if ((type & kUnicodePrimaryName) != 0) {
      name = terminatedUtf16(item, kPrimaryName);
    } else if (const auto nul = item.find('\0', kPrimaryName); nul != std::string_view::npos) {
      name = ansiz(item, kPrimaryName, nul, ansi);
    }
  }
  return isFileName(name) ? name : std::string();
}

std::string idListTarget(std::string_view data, const AnsiDecoder& ansi) {
  if (!layoutOf(data)) return {};
  const std::vector<std::string_view> items = idListItems(data);
  if (items.size() < 2 || !isMyComputer(items[0])) return {};
  std::string path = driveRoot(items[1]);
  if (path.empty()) return {};
  for (std::size_t i = 2; i < items.size(); ++i) {
    const std::string name = fileEntryName(items[i], ansi);
    if (name.empty()) return {};
    if (i > 2) path += '\\';
    path += name;
  }
  return path;
}

}  // namespace apps
