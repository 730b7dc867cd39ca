// Builds shortcut files byte by byte for the tests and the fuzzing seeds.
// Only the fields the reader looks at are filled; the rest stays zero.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace apps::lnkbuild {

inline constexpr std::uint32_t kIDList = 0x01, kLinkInfo = 0x02, kName = 0x04, kRelativePath = 0x08, kWorkingDir = 0x10,
                               kArguments = 0x20, kIconLocation = 0x40, kUnicode = 0x80, kDarwinID = 0x1000;

inline void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

inline void set32(std::string& out, std::size_t at, std::uint32_t v) {
  std::string b;
  put32(b, v);
  out.replace(at, 4, b);
}

// UTF-16LE bytes of the code units, without terminator.
inline std::string utf16le(std::u16string_view s) {
  std::string out;
  for (const char16_t c : s) put16(out, c);
  return out;
}

struct LinkInfoFields {
  std::uint32_t headerSize = 36;  // 28 leaves out the Unicode offsets
  std::uint32_t flags = 0x01;     // VolumeIDAndLocalBasePath
  std::string ansiBase;           // bytes in the system code page
  std::string ansiSuffix;
  std::u16string unicodeBase;
  std::u16string unicodeSuffix;
};

// A LinkInfo structure: header, a small VolumeID, then the strings.
inline std::string linkInfo(const LinkInfoFields& fields) {
  std::string out(fields.headerSize, '\0');
  set32(out, 4, fields.headerSize);
  set32(out, 8, fields.flags);
  set32(out, 12, static_cast<std::uint32_t>(out.size()));  // VolumeID
  out += std::string(16, '\0');
  set32(out, 12 + 4, static_cast<std::uint32_t>(out.size()));  // LocalBasePathOffset
  out += fields.ansiBase + '\0';
  set32(out, 24, static_cast<std::uint32_t>(out.size()));  // CommonPathSuffixOffset
  out += fields.ansiSuffix + '\0';
  if (fields.headerSize >= 36) {
    if (out.size() % 2 != 0) out.push_back('\0');
    set32(out, 28, static_cast<std::uint32_t>(out.size()));
    out += utf16le(fields.unicodeBase) + std::string(2, '\0');
    set32(out, 32, static_cast<std::uint32_t>(out.size()));
    out += utf16le(fields.unicodeSuffix) + std::string(2, '\0');
  }
  set32(out, 0, static_cast<std::uint32_t>(out.size()));
  return out;
}

// StringData: each string as a count and its characters (one byte each when
// not Unicode; ASCII only).
inline std::string stringData(bool unicode, const std::vector<std::string>& strings) {
  std::string out;
  for (const auto& s : strings) {
    put16(out, static_cast<std::uint32_t>(s.size()));
    for (const char c : s) {
      out.push_back(c);
      if (unicode) out.push_back('\0');
    }
  }
  return out;
}

// A block of the layout the EnvironmentVariableDataBlock and the
// DarwinDataBlock share: a single-byte string at 8, a UTF-16 one at 268.
inline std::string stringBlock(std::uint32_t signature, std::string_view ansi, std::u16string_view unicode,
                               std::uint32_t size = 788) {
  std::string out(size < 8 ? 8 : size, '\0');
  set32(out, 0, size);
  set32(out, 4, signature);
  const std::size_t a = std::min(ansi.size(), out.size() - 8);
  out.replace(8, a, ansi.substr(0, a));
  const std::string u = utf16le(unicode);
  if (out.size() > 268) {
    const std::size_t n = std::min(u.size(), out.size() - 268);
    out.replace(268, n, u.substr(0, n));
  }
  return out;
}

// An EnvironmentVariableDataBlock of `size` bytes (788 for a real one).
inline std::string envBlock(std::string_view ansi, std::u16string_view unicode, std::uint32_t size = 788) {
  return stringBlock(0xA0000001, ansi, unicode, size);
}

// A DarwinDataBlock: an advertised shortcut's installer descriptor.
inline std::string darwinBlock(std::string_view ansi, std::u16string_view unicode, std::uint32_t size = 788) {
  return stringBlock(0xA0000006, ansi, unicode, size);
}

// Any other ExtraData block.
inline std::string otherBlock(std::uint32_t size, std::uint32_t signature = 0xA0000003) {
  std::string out(size < 8 ? 8 : size, '\0');
  set32(out, 0, size);
  set32(out, 4, signature);
  return out;
}

// One shell item: its 2-byte size, then `body`.
inline std::string item(std::string_view body) {
  std::string out;
  put16(out, static_cast<std::uint32_t>(body.size() + 2));
  return out + std::string(body);
}

// The items in a row and the terminating zero size: an item ID list.
inline std::string idList(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& i : items) out += i;
  put16(out, 0);
  return out;
}

// CLSID_MyComputer and CLSID_NetworkPlaces as shell items store them.
inline constexpr std::string_view kMyComputer{"\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00\x2B\x30\x30\x9D", 16};
inline constexpr std::string_view kNetworkPlaces{"\x60\x2C\x8D\x20\xEA\x3A\x69\x10\xA2\xD7\x08\x00\x2B\x30\x30\x9D",
                                                 16};

// A root folder item (type 0x1F) for the folder `clsid`.
inline std::string rootItem(std::string_view clsid = kMyComputer) {
  return item(std::string("\x1F\x50", 2) + std::string(clsid));
}

// A volume item as the shell writes one for a drive: type, "C:\\", zeros to 25 bytes.
inline std::string driveItem(std::string_view root = "C:\\", char type = 0x2F) {
  std::string body = std::string(1, type) + std::string(root);
  body.resize(23, '\0');
  return item(body);
}

// A folder or file entry item: the 14-byte head, the primary name (single
// bytes, or UTF-16 when `type` has bit 0x04), and, when `version` is not 0,
// the file entry extension block with the long name where that version puts
// it, ended by the block's offset in the item.
struct FileEntry {
  std::uint8_t type = 0x32;  // 0x31 a folder, 0x32 a file
  std::string primary;       // single-byte, or ASCII made UTF-16
  std::u16string longName;
  std::uint16_t version = 9;
};

inline std::string fileItem(const FileEntry& e) {
  auto setSize = [](std::string& s) {
    s[0] = static_cast<char>(s.size() & 0xFF);
    s[1] = static_cast<char>(s.size() >> 8);
  };
  std::string out(14, '\0');
  out[2] = static_cast<char>(e.type);
  if ((e.type & 0x04) != 0) {
    for (const char c : e.primary) put16(out, static_cast<unsigned char>(c));
    put16(out, 0);
  } else {
    out += e.primary + '\0';
    if (out.size() % 2 != 0) out.push_back('\0');
  }
  if (e.version != 0) {
    const std::size_t at = out.size();
    std::string block(e.version >= 9 ? 46 : e.version == 8 ? 42 : e.version == 7 ? 38 : 20, '\0');
    block[2] = static_cast<char>(e.version);
    block.replace(4, 4, "\x04\x00\xEF\xBE", 4);
    block += utf16le(e.longName) + std::string(2, '\0');
    put16(block, static_cast<std::uint32_t>(at));
    setSize(block);
    out += block;
  }
  setSize(out);
  return out;
}

// A whole file: header, then the parts in file order, then the terminal block.
// `idList` is the item ID list's body (its size is written in front when the
// flag is set).
inline std::string file(std::uint32_t flags, std::string_view idList, std::string_view info, std::string_view strings,
                        std::string_view extra) {
  std::string out(76, '\0');
  set32(out, 0, 76);
  set32(out, 20, flags);
  if ((flags & kIDList) != 0) {
    put16(out, static_cast<std::uint32_t>(idList.size()));
    out += idList;
  }
  out += info;
  out += strings;
  out += extra;
  put32(out, 0);
  return out;
}

}  // namespace apps::lnkbuild
