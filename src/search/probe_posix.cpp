// Looking up one entry on Linux: lstat by its path, described as the listing
// describes it (listing_posix.cpp): a folder from its type, a symbolic link
// as a link to a folder when its target is one. The folder that holds it is
// not opened: on a slow disk or a network mount an open costs what a whole
// listing does, while a look-up of a recently used path is answered from the
// kernel's caches.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/path.h"
#include "search/probe.h"

namespace search {

Probe probeEntry(const std::string& dir, std::string_view name) {
  Probe p;
  // The walk opens the folder to read it; with the rights it takes, it can.
  if (faccessat(AT_FDCWD, dir.c_str(), R_OK, AT_EACCESS) != 0) return p;
  const std::string path = base::path::Join(dir, name);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return p;
  p.found = true;
  p.name = std::string(name);
  p.device = st.st_dev;
  p.inode = st.st_ino;
  if (S_ISDIR(st.st_mode)) {
    p.attributes = kAttrDirectory;
  } else if (S_ISLNK(st.st_mode)) {
    struct stat target;
    p.attributes = stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode) ? kAttrDirectory | kAttrReparsePoint
                                                                               : kAttrReparsePoint;
    p.reparseTag = kTagSymlink;
  }
  return p;
}

Probe probeStart(const std::string& path) {
  Probe p;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return p;
  p.found = true;
  p.attributes = kAttrDirectory;
  p.device = st.st_dev;
  p.inode = st.st_ino;
  return p;
}

}  // namespace search
