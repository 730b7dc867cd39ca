// One entry of a folder looked up by its path, described as the folder's
// listing would describe it (search/listing.h), without listing the folder:
// what the verdict on single folders (verdict.h) asks about each folder on
// the way from a walk's root to a folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "search/listing.h"

namespace search {

struct Probe {
  bool found = false;  // the entry exists and the folder holding it could be listed
  std::string name;    // as the listing spells it (on Windows the case on the disk, never a short name)
  std::uint32_t attributes = 0;
  std::uint32_t reparseTag = 0;
  std::int64_t modified = kUnknownTime;  // as the listing gives it
  // The file system object it is (device and inode, POSIX), for the walk's
  // test against folders met again below themselves; 0 where the walk makes
  // none (Windows, which enters no link).
  std::uint64_t device = 0, inode = 0;
};

// The entry `name` of the folder `dir`. Not found when `dir` could not be
// opened for listing, as the walk opens it: on Linux a folder it may not read;
// on Windows the look-up itself asks the folder for the one name, as a
// listing does.
Probe probeEntry(const std::string& dir, std::string_view name);

// The identity of the folder at `path`, following a link, as the walk that
// starts there takes it (POSIX); 0 and 0 where there is none to take.
Probe probeStart(const std::string& path);

}  // namespace search
