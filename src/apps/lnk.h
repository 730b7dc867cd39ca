// A reader for the target path of a shortcut file (.lnk), straight from the
// Shell Link binary format, without asking Windows to resolve the link. The
// file is hostile input: no offset or length read from it is trusted, and
// every read outside the data yields 0 or empty text. Pure and portable: the
// code page of single-byte strings is the caller's (AnsiDecoder), and the
// one part only Windows can resolve (an installer's descriptor) is handed
// out as it is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// The most items an item ID list may hold to be read: a root, a drive and
// more folders than any program's path has.
inline constexpr std::size_t kMaxIDListItems = 128;

// The items of the LinkTargetIDList, each with its own 2-byte size, when the
// whole chain is well formed: HasLinkTargetIDList set, the IDListSize bytes
// inside the file, every item at least 2 bytes long and inside the list, at
// most kMaxIDListItems of them, and the terminating zero size in the list's
// last 2 bytes. Empty for any other list, and for one of no items.
std::vector<std::string_view> idListItems(std::string_view data);

// The file-system path that the item ID list names, read from the items
// themselves and never handed to the shell, which would bind each item to
// its folder: that can load the shell extension an item names, wait on a
// network place, and, for items no folder knows, take time that doubles with
// each item (Wine). Read here: the root of This PC, a drive ("C:\"), then one folder or file
// entry per name, each named by its long name (else its primary name). Empty
// for a malformed chain, for a list of any other kind (shell folders, network
// places, libraries, Control Panel), for an entry whose name could not be a
// file's, and for a shortcut without a target at all (a LinkInfo too small or
// past the end).
std::string idListTarget(std::string_view data, const AnsiDecoder& ansi = latin1);

// The name of one folder or file entry item (its bytes, size included): its
// long name from the file entry extension block, else its primary name.
// Empty for any other item and for a name that no file can have.
std::string fileEntryName(std::string_view item, const AnsiDecoder& ansi = latin1);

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
