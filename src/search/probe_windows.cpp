// Looking up one entry on Windows: FindFirstFileExW on its path, which asks
// the folder that holds it for that one name, as a listing asks for all of
// them (listing_windows.cpp): the attributes, the reparse tag and the
// modification time come from the same directory records, and the folder
// must be open to listing for the look-up to succeed.
#include <windows.h>

#include "base/path.h"
#include "base/utf16.h"
#include "platform/files_windows.h"
#include "search/listing_windows.h"
#include "search/probe.h"

namespace search {

Probe probeEntry(const std::string& dir, std::string_view name) {
  Probe p;
  // A name holding one of the look-up's wildcards would match other entries;
  // no Windows name holds them.
  if (name.empty() || name.find_first_of("*?<>\"") != std::string_view::npos) return p;
  WIN32_FIND_DATAW data;
  const std::wstring path = platform::SystemPath(base::path::Join(dir, name));
  HANDLE h = FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return p;
  FindClose(h);
  p.found = true;
  p.name = base::ToUtf8(data.cFileName);
  p.attributes = data.dwFileAttributes;
  p.reparseTag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
  // A link's own time is not its target's, as in the listing.
  const bool link = (p.attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (p.reparseTag & kTagNameSurrogate);
  if (!link) {
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime);
    p.modified = fromFileTime(ticks);
  }
  return p;
}

Probe probeStart(const std::string& path) {
  Probe p;
  const DWORD attrs = GetFileAttributesW(platform::SystemPath(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return p;
  p.found = true;
  p.attributes = kAttrDirectory;
  return p;
}

}  // namespace search
