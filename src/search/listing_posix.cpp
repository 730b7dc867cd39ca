// Folder listing on Linux: open(O_DIRECTORY) and getdents64 into a 64 KiB
// buffer, classification from d_type. Symbolic links are stat'ed (relative to
// the open folder) to learn whether they point at a folder; they are then
// described like a Windows directory symlink, so the shared classification
// reports them but never enters them.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "search/listing.h"

namespace search {

namespace {

struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

constexpr std::size_t kListBufferBytes = 64 * 1024;
constexpr off64_t kEndOfDirectory = INT64_MAX;

// Attributes of a symbolic link: a folder symlink when its target is a folder
// (checked through the link), else a file symlink (dangling ones included).
std::uint32_t linkAttributes(int dirfd, const char* name) {
  struct stat st;
  if (fstatat(dirfd, name, &st, 0) == 0 && S_ISDIR(st.st_mode)) return kAttrDirectory | kAttrReparsePoint;
  return kAttrReparsePoint;
}

}  // namespace

namespace {

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

// Folders kept open for their children, across every walk and sizer of the
// process. The budget stays far below the usual limit of 1,024 descriptors,
// whatever the number of threads, so keeping folders open never makes a
// later open fail.
constexpr int kKeptBudget = 256;
std::atomic<int> keptOpen{0};

// Reads every entry of the open folder `fd` into `out`: Listed, Broken or
// Failed.
Folder::Status listOpen(int fd, Listing& out, bool withSizes) {
  // One buffer per thread: a listing is read completely before any entry is
  // handled, so inline recursion never reuses a buffer that is still in use.
  thread_local std::unique_ptr<char[]> buffer(new char[kListBufferBytes]);
  bool failed = false;
  bool atEnd = false;
  while (!atEnd) {
    const long n = syscall(SYS_getdents64, fd, buffer.get(), kListBufferBytes);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    for (long pos = 0; pos < n;) {
      const auto* d = reinterpret_cast<const LinuxDirent64*>(buffer.get() + pos);
      pos += d->d_reclen;
      // The position after the last entry read is the end-of-directory mark
      // (ext4 and btrfs reserve it for that), so the read that would only
      // return 0 can be skipped: one system call less per folder, a tenth of
      // a whole walk's time on the benchmark tree.
      if (pos >= n && d->d_off == kEndOfDirectory) atEnd = true;
      const char* name = d->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;

      std::uint32_t attributes = 0;
      std::uint32_t tag = 0;
      std::int64_t size = 0;
      unsigned char type = d->d_type;
      struct stat st;
      bool haveStat = false;
      if (type == DT_UNKNOWN) {
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished meanwhile
        haveStat = true;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type == DT_DIR) {
        attributes = kAttrDirectory;
      } else if (type == DT_LNK) {
        attributes = linkAttributes(fd, name);
        tag = kTagSymlink;
      } else if (withSizes) {
        if (haveStat || fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) size = st.st_size;
      }
      out.add(std::string_view(name, std::strlen(name)), attributes, tag, size, d->d_ino);
    }
  }
  if (!failed) return Folder::Status::Listed;
  return out.entries.empty() ? Folder::Status::Failed : Folder::Status::Broken;
}

}  // namespace

namespace {

// Opens `name` below the open folder `dirfd` without following a final link.
int openBelow(int dirfd, const char* name, int flags) { return openat(dirfd, name, flags | O_NOFOLLOW); }

// openat2 came with Linux 5.6, and a sandbox may refuse it.
std::atomic<bool> haveOpenat2{true};

// Opens the folder `name` below `dirfd` as openBelow does, but only on the
// same mount: fails with EXDEV when `name` is a mount point (also when
// openat2 is missing, so that the caller opens it the usual way).
int openSameMount(int dirfd, const char* name) {
  if (haveOpenat2.load(std::memory_order_relaxed)) {
    struct open_how how = {};
    how.flags = kOpenFlags | O_NOFOLLOW;
    how.resolve = RESOLVE_NO_XDEV;
    const long fd = syscall(SYS_openat2, dirfd, name, &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
    haveOpenat2.store(false, std::memory_order_relaxed);
  }
  errno = EXDEV;
  return -1;
}

// File systems whose folders form a tree: no hard links to folders, and a
// listing's inode number is the folder's own. (A btrfs subvolume has a device
// of its own without being a mount, so btrfs is not among them.)
bool onTreeShapedFileSystem(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  switch (fs.f_type) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC: return true;
    default: return false;
  }
}

// Opens a folder whose parent's handle was not kept and whose path is too
// long to be opened whole: from the nearest ancestor whose handle is still
// open (else from the starting folder's path), one name at a time.
int openByChain(const Pending& p) {
  std::vector<const Dir*> chain;  // the ancestors to pass, nearest first
  Dir* anchor = nullptr;
  for (Dir* d = p.parent.get(); d; d = d->parent.get()) {
    if (d->acquire()) {
      anchor = d;
      break;
    }
    chain.push_back(d);
  }
  int fd;
  std::size_t next = chain.size();
  if (anchor) {
    fd = dup(static_cast<int>(anchor->handle));
    anchor->release();
  } else {
    // The starting folder's node holds its full path.
    fd = open(chain.back()->name.c_str(), kOpenFlags | O_PATH);
    --next;
  }
  while (fd >= 0 && next > 0) {
    const int sub = openBelow(fd, chain[--next]->name.c_str(), kOpenFlags | O_PATH);
    const int saved = errno;
    close(fd);
    fd = sub;
    errno = saved;
  }
  if (fd < 0) return -1;
  const int out = openBelow(fd, p.path.c_str() + p.nameAt, kOpenFlags);
  const int saved = errno;
  close(fd);
  errno = saved;
  return out;
}

// Whether a failed open (its errno) says that the folder, or one of the
// folders above it, is no longer there: removed, renamed, or replaced by a
// file.
bool vanished(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace

bool Dir::acquire() {
  int n = uses.load(std::memory_order_relaxed);
  while (n > 0 && !uses.compare_exchange_weak(n, n + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
  }
  return n > 0;
}

void Dir::release() {
  if (uses.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  close(static_cast<int>(handle));
  keptOpen.fetch_sub(1, std::memory_order_relaxed);
}

Folder::~Folder() {
  if (node_ && node_->handle >= 0) {
    node_->release();  // the lister's own use; the pending subfolders hold theirs
  } else if (handle_ >= 0) {
    close(static_cast<int>(handle_));
  }
}

Folder::Status Folder::list(Pending& p, Listing& out, bool withSizes) {
  out.clear();
  if (p.path.empty()) return Status::Failed;
  int fd;
  bool sameMount = false;
  if (p.usesHandle) {
    const int parent = static_cast<int>(p.parent->handle);
    const char* name = p.path.c_str() + p.nameAt;  // the tail of the path, NUL-terminated
    if (p.parent->treeShaped && p.id != 0) {
      fd = openSameMount(parent, name);
      sameMount = fd >= 0;
      if (fd < 0 && errno == EXDEV) fd = openBelow(parent, name, kOpenFlags);
    } else {
      fd = openBelow(parent, name, kOpenFlags);
    }
    const int saved = errno;
    p.drop();
    errno = saved;
  } else if (!p.parent || p.path.size() < PATH_MAX) {
    fd = open(p.path.c_str(), kOpenFlags);
  } else {
    fd = openByChain(p);
  }
  if (fd < 0) return !p.root && vanished(errno) ? Status::Gone : Status::Failed;
  handle_ = fd;

  if (sameMount) {
    // Within one mount of a tree-shaped file system a folder cannot repeat
    // an ancestor, and the listing told its inode: no system call needed.
    device_ = p.parent->device;
    inode_ = p.id;
    treeShaped_ = true;
  } else {
    // A bind mount can show a folder again below itself: one check, on the
    // open handle, against the chain of its ancestors.
    struct stat st;
    if (fstat(fd, &st) == 0) {
      device_ = st.st_dev;
      inode_ = st.st_ino;
      for (const Dir* d = p.parent.get(); d; d = d->parent.get()) {
        if (d->inode == inode_ && d->device == device_) return Status::Loop;
      }
      treeShaped_ = p.parent && p.parent->device == device_ ? p.parent->treeShaped : onTreeShapedFileSystem(fd);
    }
  }
  return listOpen(fd, out, withSizes);
}

Pending Folder::child(const Pending& p, const DirEntry& e, std::string path, std::uint32_t nameAt) {
  if (!node_) {
    // A starting folder's node keeps its whole path, for opening by chain.
    node_ = std::make_shared<Dir>(p.parent, p.parent ? std::string(p.name()) : p.path);
    node_->device = device_;
    node_->inode = inode_;
    node_->treeShaped = treeShaped_;
    if (keptOpen.fetch_add(1, std::memory_order_relaxed) < kKeptBudget) {
      node_->handle = handle_;
      node_->uses.store(1, std::memory_order_relaxed);  // the lister's own
    } else {
      keptOpen.fetch_sub(1, std::memory_order_relaxed);
    }
  }
  Pending c;
  c.parent = node_;
  c.path = std::move(path);
  c.nameAt = nameAt;
  c.id = e.id;
  c.owner = p.owner;
  if (node_->handle >= 0) {
    node_->uses.fetch_add(1, std::memory_order_relaxed);
    c.usesHandle = true;
  }
  return c;
}

}  // namespace search
