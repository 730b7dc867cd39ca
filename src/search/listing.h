// Folder listing and entry classification, shared by the walker and the sizer.
//
// Entries carry what a Windows listing delivers for each name: the file
// attributes, the reparse tag, the logical size and the modification time.
// The POSIX listing fills the same fields, but the time, from d_type (and a
// stat where d_type cannot tell), so that classification is one piece of
// code on both platforms.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace search {

inline constexpr std::uint32_t kAttrHidden = 0x2;
inline constexpr std::uint32_t kAttrSystem = 0x4;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrReparsePoint = 0x400;
inline constexpr std::uint32_t kTagSymlink = 0xA000000C;
inline constexpr std::uint32_t kTagMountPoint = 0xA0000003;
inline constexpr std::uint32_t kTagNameSurrogate = 0x20000000;
// A modification time the listing did not give.
inline constexpr std::int64_t kUnknownTime = INT64_MIN;

struct DirEntry {
  std::uint32_t nameOffset;  // into Listing::names
  std::uint32_t nameSize;
  std::uint32_t attributes;
  std::uint32_t reparseTag;  // meaningful only with kAttrReparsePoint
  std::int64_t size;         // logical file size; filled only when sizes were asked for
  std::uint64_t id;          // the entry's inode number where the listing gives it, else 0
  // Last modification in nanoseconds since 1970, where the listing gives the
  // time that opening the entry would (never for a link, whose own time is
  // not its target's); else kUnknownTime.
  std::int64_t modified;
};

// One folder's entries in the order the file system returned them, without
// "." and "..". Names live in one buffer to keep allocations per folder low.
struct Listing {
  std::vector<DirEntry> entries;
  std::string names;
  // Room for the system's replies while a folder is read (Windows), kept
  // from folder to folder.
  std::unique_ptr<std::byte[]> raw;

  std::string_view name(const DirEntry& e) const { return {names.data() + e.nameOffset, e.nameSize}; }
  void clear() {
    entries.clear();
    names.clear();
  }
  void add(std::string_view name, std::uint32_t attributes, std::uint32_t tag, std::int64_t size, std::uint64_t id = 0,
           std::int64_t modified = kUnknownTime) {
    entries.push_back({static_cast<std::uint32_t>(names.size()), static_cast<std::uint32_t>(name.size()), attributes,
                       tag, size, id, modified});
    names.append(name);
  }
};

// A listed folder that has subfolders still to be opened. On POSIX it keeps
// its open handle for them (within a process-wide budget) until the last of
// them has been opened: a subfolder is then opened relative to it, the kernel
// resolves one name instead of the whole path, and depth is not limited by
// the system's path length. Its identity (device and inode) stays known to
// the folders below it for loop detection. Shared by its pending subfolders
// and by the nodes of the folders below it.
//
// Only a mount can show a folder again below itself on the usual local file
// systems, whose folders form a tree. Below a folder of such a file system,
// a subfolder on the same mount takes its identity from the listing and is
// not checked; one across a mount is checked against every ancestor.
class Dir {
 public:
  Dir(std::shared_ptr<Dir> parentDir, std::string ownName) : parent(std::move(parentDir)), name(std::move(ownName)) {}
  ~Dir();  // the handle is closed by the last release, not here
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;

  bool acquire();  // takes one more use of the handle if it is still open
  void release();  // gives one use back; the last closes the handle

  std::shared_ptr<Dir> parent;  // null for the node of a starting folder; set once
  const std::string name;       // a starting folder's node holds its full path
  std::intptr_t handle = -1;    // set once, before any subfolder is visible to other threads
  std::atomic<int> uses{0};
  std::uint64_t device = 0, inode = 0;
  bool treeShaped = false;  // on a file system whose folders form a tree
};

// The chain of ancestors is let go of one node at a time: released the usual
// way, each node's destructor would release its parent's from inside, a frame
// per level, and a chain of some 100,000 folders (a runaway script's, a
// recursive copy's) would overflow a worker's stack.
inline Dir::~Dir() {
  std::shared_ptr<Dir> up = std::move(parent);
  // Only the last owner takes a node's parent away; nobody else can reach the
  // node then, and its destructor finds nothing left to release. A node still
  // shared stays with its other owners, which let go of it the same way.
  while (up && up.use_count() == 1) up = std::move(up->parent);
}

// A folder waiting to be listed.
struct Pending {
  std::shared_ptr<Dir> parent;           // the node of the folder that holds it; null for a starting folder
  std::string path;                      // full path
  std::uint32_t nameAt = 0;              // where the folder's own name starts in path
  std::uint64_t id = 0;                  // inode number from the parent's listing, 0 when unknown
  std::int64_t modified = kUnknownTime;  // modification time from the parent's listing
  bool usesHandle = false;               // holds one use of parent's handle
  bool root = false;                     // the folder a walk or a measurement starts from
  void* owner = nullptr;                 // what the folder is counted for (a sizer's measurement)

  Pending() = default;
  Pending(std::string p, bool isRoot, void* own = nullptr) : path(std::move(p)), root(isRoot), owner(own) {}
  Pending(Pending&& o) noexcept
      : parent(std::move(o.parent)),
        path(std::move(o.path)),
        nameAt(o.nameAt),
        id(o.id),
        modified(o.modified),
        usesHandle(o.usesHandle),
        root(o.root),
        owner(o.owner) {
    o.usesHandle = false;
  }
  Pending& operator=(Pending&& o) noexcept {
    if (this != &o) {
      drop();
      parent = std::move(o.parent);
      path = std::move(o.path);
      nameAt = o.nameAt;
      id = o.id;
      modified = o.modified;
      usesHandle = o.usesHandle;
      root = o.root;
      owner = o.owner;
      o.usesHandle = false;
    }
    return *this;
  }
  ~Pending() { drop(); }

  std::string_view name() const { return std::string_view(path).substr(nameAt); }
  // Gives back the use of the parent's handle, if it holds one.
  void drop() {
    if (usesHandle) parent->release();
    usesHandle = false;
  }
};

// One folder being listed, and the maker of its pending subfolders.
class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  enum class Status {
    Listed,  // every entry was read
    Failed,  // the folder could not be opened, or nothing could be read
    Broken,  // reading broke off after some entries: those are in `out`, the rest is unknown
    Gone,    // the folder no longer exists: it vanished since its parent was listed
    Loop,    // the same file system object as one of its ancestors (POSIX); nothing is listed
  };
  // Opens `p` and reads every entry into `out` (cleared first), in the order
  // the file system returns them. A starting folder that does not exist is
  // Failed, never Gone: it was named, not found in a listing. With
  // `withSizes` every file entry carries its logical size.
  Status list(Pending& p, Listing& out, bool withSizes);

  // The pending subfolder `path` of the listed folder `p`, listed as `e`; its
  // name starts at `nameAt`.
  Pending child(const Pending& p, const DirEntry& e, std::string path, std::uint32_t nameAt);

 private:
  std::intptr_t handle_ = -1;
  std::uint64_t device_ = 0, inode_ = 0;
  bool treeShaped_ = false;
  std::shared_ptr<Dir> node_;
};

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

}  // namespace search
