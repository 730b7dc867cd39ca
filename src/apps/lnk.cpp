#include "apps/lnk.h"

#include "base/utf8.h"

namespace apps {

namespace {

// LinkFlags bits.
constexpr std::uint32_t kHasLinkTargetIDList = 0x01;
constexpr std::uint32_t kHasLinkInfo = 0x02;
constexpr std::uint32_t kIsUnicode = 0x80;
// HasName, HasRelativePath, HasWorkingDir, HasArguments, HasIconLocation.
constexpr std::uint32_t kStringDataFlags[] = {0x04, 0x08, 0x10, 0x20, 0x40};

constexpr std::uint32_t kHeaderSize = 76;
constexpr std::uint32_t kMinLinkInfoSize = 28;
constexpr std::uint32_t kUnicodeLinkInfoHeader = 36;
constexpr std::uint32_t kEnvBlockSignature = 0xA0000001;
constexpr std::uint32_t kEnvBlockSize = 788;
constexpr std::uint64_t kEnvTargetAnsi = 8;
constexpr std::uint64_t kEnvTargetUnicode = 268;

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
  return static_cast<std::uint32_t>(u16(data, offset)) |
         static_cast<std::uint32_t>(u16(data, offset + 2)) << 16;
}

std::string ansiz(std::string_view data, std::uint64_t begin, std::uint64_t end) {
  std::string out;
  if (end > data.size()) end = data.size();
  for (std::uint64_t i = begin; i < end; ++i) {
    const std::uint8_t b = byteAt(data, i);
    if (b == 0) break;
    base::AppendRune(out, b);
  }
  return out;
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

std::string linkInfoPath(std::string_view info) {
  const std::uint32_t flags = u32(info, 8);
  if ((flags & 0x01) == 0) return {};  // VolumeIDAndLocalBasePath clear: network only
  if (u32(info, 4) >= kUnicodeLinkInfoHeader) {
    std::string base = utf16z(info, u32(info, 28));
    if (!base.empty()) return base + utf16z(info, u32(info, 32));
  }
  auto single = [&](std::uint32_t offset) -> std::string {
    if (offset == 0 || offset >= info.size()) return {};
    return ansiz(info, offset, info.size());
  };
  return single(u32(info, 16)) + single(u32(info, 24));
}

std::string envBlockTarget(std::string_view data, std::uint64_t pos) {
  while (inside(data, pos, 8)) {
    const std::uint32_t size = u32(data, pos);
    if (size < 8 || !inside(data, pos, size)) return {};
    if (u32(data, pos + 4) == kEnvBlockSignature && size >= kEnvBlockSize) {
      const std::string_view block = data.substr(static_cast<std::size_t>(pos), kEnvBlockSize);
      std::string target = utf16z(block, kEnvTargetUnicode);
      if (!target.empty()) return target;
      return ansiz(block, kEnvTargetAnsi, kEnvTargetUnicode);
    }
    pos += size;
  }
  return {};
}

std::string lnkTarget(std::string_view data) {
  if (data.size() < kHeaderSize || u32(data, 0) != kHeaderSize) return {};
  const std::uint32_t flags = u32(data, 20);
  std::uint64_t pos = kHeaderSize;
  if ((flags & kHasLinkTargetIDList) != 0) pos = kHeaderSize + 2 + u16(data, kHeaderSize);
  if ((flags & kHasLinkInfo) != 0) {
    const std::uint32_t size = u32(data, pos);
    if (size < kMinLinkInfoSize || !inside(data, pos, size)) return {};
    std::string path = linkInfoPath(data.substr(static_cast<std::size_t>(pos), size));
    if (!path.empty()) return path;
    pos += size;
  }
  pos = skipStringData(data, pos, flags);
  return envBlockTarget(data, pos);
}

}  // namespace apps
