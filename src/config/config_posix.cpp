// Where the preferences live on Linux, and their creation with POSIX calls.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "base/path.h"
#include "config/config.h"
#include "config/sys.h"
#include "pathutil/sys.h"

namespace config {
namespace sys {

base::Result<std::string> configDir() {
  // XDG says a relative XDG_CONFIG_HOME is to be ignored.
  if (auto xdg = pathutil::sys::getEnv("XDG_CONFIG_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/') return *xdg;
  if (auto home = pathutil::sys::getEnv("HOME"); home && !home->empty()) return base::path::Join(*home, ".config");
  return base::Fail("ni XDG_CONFIG_HOME ni HOME están definidas");
}

}  // namespace sys

namespace {

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

// The template goes to a temporary file beside the target, which then takes
// the target's name only if that name is still free: the file is never seen
// half-written and an existing one is never replaced.
base::Result<bool> Create(const std::string& path) {
  if (path.find('\0') != std::string::npos) return base::Fail(pathutil::sys::systemError(EINVAL));
  const std::string dir(base::path::Parent(path));
  if (!dir.empty()) {
    if (base::Error e = pathutil::sys::makeDirs(dir); !e.empty()) return base::Fail(e);
  }
  struct ::stat st;
  if (::lstat(path.c_str(), &st) == 0) return false;

  static std::atomic<unsigned> counter{0};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && (errno != EEXIST || attempt > 100)) return base::Fail(pathutil::sys::systemError(errno));
  }
  if (!writeAll(fd, kTemplate) || ::fsync(fd) != 0) {
    int code = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return base::Fail(pathutil::sys::systemError(code));
  }
  if (::close(fd) != 0) {
    int code = errno;
    ::unlink(tmp.c_str());
    return base::Fail(pathutil::sys::systemError(code));
  }

  int rc = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  int code = rc == 0 ? 0 : errno;
  if (rc != 0 && (code == EINVAL || code == ENOSYS || code == ENOTSUP)) {
    // No exclusive rename on this file system: a hard link is just as exclusive.
    rc = ::link(tmp.c_str(), path.c_str());
    code = rc == 0 ? 0 : errno;
    ::unlink(tmp.c_str());
  } else if (rc != 0) {
    ::unlink(tmp.c_str());
  }
  if (rc == 0) return true;
  if (code == EEXIST) return false;
  return base::Fail(pathutil::sys::systemError(code));
}

}  // namespace config
