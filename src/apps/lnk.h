// A reader for the target path of a shortcut file (.lnk), straight from the
// Shell Link binary format, without asking Windows to resolve the link. The
// file is hostile input: no offset or length read from it is trusted, and
// every read outside the data yields 0 or empty text. Pure and portable: the
// code page of single-byte strings is the caller's (AnsiDecoder), and the
// parts only Windows can resolve (an installer's descriptor, an item ID
// list) are handed out as they are stored.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace apps {

// Largest shortcut file that is read at all.
inline constexpr std::uint64_t kMaxLnkSize = 65536;

// Turns a single-byte string of the system's code page (no NUL inside) into
// UTF-8; whatever it gets, it gives valid UTF-8.
using AnsiDecoder = std::function<std::string(std::string_view)>;

// Each byte as the character of the same code (ISO 8859-1): the decoder
// where no code page is known.
std::string latin1(std::string_view bytes);

// The target path of a shortcut file's bytes, or empty text.
std::string lnkTarget(std::string_view data, const AnsiDecoder& ansi = latin1);

// The local path held by one LinkInfo structure (exactly its bytes), or empty.
std::string linkInfoPath(std::string_view info, const AnsiDecoder& ansi = latin1);

// The target of the first usable EnvironmentVariableDataBlock from `pos`.
std::string envBlockTarget(std::string_view data, std::uint64_t pos, const AnsiDecoder& ansi = latin1);

// The Windows Installer descriptor of an advertised shortcut (HasDarwinID
// set and a DarwinDataBlock present), or empty text.
std::string darwinDescriptor(std::string_view data, const AnsiDecoder& ansi = latin1);

// The bytes of the LinkTargetIDList: its items and the terminating zero,
// when HasLinkTargetIDList is set and the list holds at least one item, lies
// inside its IDListSize and ends there; empty otherwise.
std::string_view targetIDList(std::string_view data);

// The NUL-terminated UTF-16LE text at `offset`; empty when offset is 0 or outside.
std::string utf16z(std::string_view data, std::uint64_t offset);

// Little-endian integers; 0 when not wholly inside the data.
std::uint16_t u16(std::string_view data, std::uint64_t offset);
std::uint32_t u32(std::string_view data, std::uint64_t offset);

// Single-byte text in [begin, end) up to its first NUL, decoded by `ansi`.
// The range is clipped to the data.
std::string ansiz(std::string_view data, std::uint64_t begin, std::uint64_t end, const AnsiDecoder& ansi = latin1);

// The position past the StringData strings that `flags` announce.
std::uint64_t skipStringData(std::string_view data, std::uint64_t pos, std::uint32_t flags);

}  // namespace apps
