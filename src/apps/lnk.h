// A reader for the target path of a shortcut file (.lnk), straight from the
// Shell Link binary format, without asking Windows to resolve the link. The
// file is hostile input: no offset or length read from it is trusted, and
// every read outside the data yields 0 or empty text. Pure and portable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace apps {

// Largest shortcut file that is read at all.
inline constexpr std::uint64_t kMaxLnkSize = 65536;

// The target path of a shortcut file's bytes, or empty text.
std::string lnkTarget(std::string_view data);

// The local path held by one LinkInfo structure (exactly its bytes), or empty.
std::string linkInfoPath(std::string_view info);

// The target of the first usable EnvironmentVariableDataBlock from `pos`.
std::string envBlockTarget(std::string_view data, std::uint64_t pos);

// The NUL-terminated UTF-16LE text at `offset`; empty when offset is 0 or outside.
std::string utf16z(std::string_view data, std::uint64_t offset);

// Little-endian integers; 0 when not wholly inside the data.
std::uint16_t u16(std::string_view data, std::uint64_t offset);
std::uint32_t u32(std::string_view data, std::uint64_t offset);

// Single-byte text in [begin, end) up to its first NUL, each byte read as the
// character of the same code (ISO 8859-1). The range is clipped to the data.
std::string ansiz(std::string_view data, std::uint64_t begin, std::uint64_t end);

// The position past the StringData strings that `flags` announce.
std::uint64_t skipStringData(std::string_view data, std::uint64_t pos, std::uint32_t flags);

}  // namespace apps
