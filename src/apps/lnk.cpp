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

std::string_view targetIDList(std::string_view data) {
  if (data.size() < kHeaderSize || u32(data, 0) != kHeaderSize) return {};
  if ((u32(data, 20) & kHasLinkTargetIDList) == 0) return {};
  const std::uint64_t size = u16(data, kHeaderSize);
  if (!inside(data, kHeaderSize + 2, size)) return {};
  const std::string_view list = data.substr(kHeaderSize + 2, static_cast<std::size_t>(size));
  // Items of at least 2 bytes (their own size) each, then a zero size.
  std::uint64_t pos = 0;
  while (inside(list, pos, 2)) {
    const std::uint16_t item = u16(list, pos);
    if (item == 0) return pos == 0 ? std::string_view() : list.substr(0, static_cast<std::size_t>(pos + 2));
    if (item < 2) return {};
    pos += item;
  }
  return {};
}

}  // namespace apps
