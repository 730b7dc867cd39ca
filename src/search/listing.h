// Folder listing and entry classification, shared by the walker and the sizer.
//
// Entries carry what a Windows listing delivers for each name: the file
// attributes, the reparse tag and the logical size. The POSIX listing fills
// the same fields from d_type (and a stat where d_type cannot tell), so that
// classification is one piece of code on both platforms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.h"

namespace search {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

inline constexpr std::uint32_t kAttrHidden = 0x2;
inline constexpr std::uint32_t kAttrSystem = 0x4;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrReparsePoint = 0x400;
inline constexpr std::uint32_t kTagSymlink = 0xA000000C;
inline constexpr std::uint32_t kTagMountPoint = 0xA0000003;
inline constexpr std::uint32_t kTagNameSurrogate = 0x20000000;

struct DirEntry {
  std::uint32_t nameOffset;  // into Listing::names
  std::uint32_t nameSize;
  std::uint32_t attributes;
  std::uint32_t reparseTag;  // meaningful only with kAttrReparsePoint
  std::int64_t size;         // logical file size; filled only when sizes were asked for
};

// One folder's entries in the order the file system returned them, without
// "." and "..". Names live in one buffer to keep allocations per folder low.
struct Listing {
  std::vector<DirEntry> entries;
  std::string names;

  std::string_view name(const DirEntry& e) const { return {names.data() + e.nameOffset, e.nameSize}; }
  void clear() {
    entries.clear();
    names.clear();
  }
  void add(std::string_view name, std::uint32_t attributes, std::uint32_t tag, std::int64_t size) {
    entries.push_back({static_cast<std::uint32_t>(names.size()), static_cast<std::uint32_t>(name.size()),
                       attributes, tag, size});
    names.append(name);
  }
};

// Lists `dir` into `out` (cleared first). Fails only when the folder cannot be
// opened, or when reading failed before any entry was obtained. With
// `withSizes` every file entry carries its logical size.
bool readDir(const std::string& dir, Listing& out, bool withSizes = false);

// A folder being listed. On POSIX it can stay open while its entries are
// handled, so that a subfolder is opened relative to it: the kernel then
// resolves one name instead of the whole path again (a few percent of a walk).
class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Lists `path` like readDir. `parent`, when given, is the still open folder
  // of which `path` is a direct entry (joined by `join`). With `keepOpen` the
  // folder stays open until this object is destroyed.
  bool list(const std::string& path, const Folder* parent, Listing& out, bool withSizes, bool keepOpen);

 private:
  std::intptr_t handle_ = -1;
};

// Last-modification time of `path`, following a link to its target.
bool modTime(const std::string& path, base::Time& out);

struct EntryKind {
  bool folder = false;
  bool linked = false;  // junction, mount point or folder symlink: reported, never entered
  bool hidden = false;  // hidden or system attribute, or a leading full stop
};

bool isDotName(std::string_view name);

inline EntryKind inspect(const Listing& l, const DirEntry& e) {
  EntryKind k;
  if (!(e.attributes & kAttrDirectory)) return k;
  k.folder = true;
  k.linked = (e.attributes & kAttrReparsePoint) && (e.reparseTag & kTagNameSurrogate);
  k.hidden = (e.attributes & (kAttrHidden | kAttrSystem)) || isDotName(l.name(e));
  return k;
}

// A file entry that is a symbolic link: it adds nothing to a folder's size.
inline bool isFileSymlink(const DirEntry& e) {
  return !(e.attributes & kAttrDirectory) && (e.attributes & kAttrReparsePoint) && e.reparseTag == kTagSymlink;
}

// The child's path: `dir` and `name` with one separator between them.
std::string join(std::string_view dir, std::string_view name);

// Logical processors the process may run on (affinity mask), else the
// system's count.
int processorCount();

}  // namespace search
