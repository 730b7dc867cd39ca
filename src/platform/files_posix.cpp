// Files on Linux and other POSIX systems: '/' paths, no volumes, errno's
// messages in lower case.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <system_error>
#include <tuple>

#include "base/path.h"
#include "base/text.h"
#include "platform/files.h"

namespace platform {

namespace {

base::Error errorAt(const std::string& what, int code) {
  base::Error cause = SystemError(static_cast<unsigned long>(code));
  return base::Error::Wrap(what + ": " + cause.message(), cause);
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Gives `tmp` the name `path` only while that name is free: the exclusive
// rename, or on a file system without one a hard link, which is just as
// exclusive. The errno of the failure, 0 on success.
int renameNoReplace(const std::string& tmp, const std::string& path) {
  if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int code = errno;
  if (code != EINVAL && code != ENOSYS && code != ENOTSUP) return code;
  if (::link(tmp.c_str(), path.c_str()) != 0) return errno;
  ::unlink(tmp.c_str());
  return 0;
}

// Creates the temporary file for `path` beside it, exclusively (O_EXCL), so
// two writers never share one and a link planted under its name is never
// followed: "<name>.tmp" while that name is free, else one of this process's
// own ("<name>.tmp-<pid>-<n>"), and where the file system refuses a name that
// long, a short one in the same folder (".qlv-<pid>-<n>.tmp"), so that every
// name the file system takes can be written. The descriptor, with the name in
// `tmp`, or minus the errno of the failure.
int createTemporary(const std::string& path, unsigned mode, std::string& tmp) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string own = std::to_string(::getpid()) + "-";
  bool shortName = false;
  for (int attempt = 0;; ++attempt) {
    if (shortName) {
      tmp = dir + ".qlv-" + own + std::to_string(counter++) + ".tmp";
    } else {
      tmp = path + (attempt == 0 ? ".tmp" : ".tmp-" + own + std::to_string(counter++));
    }
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
    if (fd >= 0) return fd;
    const int code = errno;
    if (code == ENAMETOOLONG && !shortName) {
      shortName = true;
    } else if (code != EEXIST || attempt > 100) {
      return -code;
    }
  }
}

}  // namespace

std::string SystemMessage(unsigned long code) { return std::generic_category().message(static_cast<int>(code)); }

base::Error SystemError(unsigned long code) {
  // Lower case like the rest of the messages ("no such file or directory").
  std::string m = SystemMessage(code);
  if (!m.empty()) m = base::LowerCase(m.substr(0, 1)) + m.substr(1);
  return base::Error(std::move(m));
}

base::Error PathError(const std::string& path) {
  return path.find('\0') != std::string::npos ? SystemError(EINVAL) : base::Error();
}

StatResult Stat(const std::string& path) {
  if (base::Error e = PathError(path); !e.empty()) return {Kind::Failed, e};
  struct ::stat st;
  if (::stat(path.c_str(), &st) != 0) {
    int code = errno;
    if (code == ENOENT || code == ENOTDIR) return {Kind::Missing, {}};
    return {Kind::Failed, SystemError(code)};
  }
  return {S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other, {}};
}

base::Result<base::Time> ModTime(const std::string& path) {
  if (base::Error e = PathError(path); !e.empty()) return base::Fail(e);
  struct ::stat st;
  if (::stat(path.c_str(), &st) != 0) return base::Fail(SystemError(errno));
  return base::Time(std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec));
}

base::Result<std::string> AbsPath(const std::string& path) {
  if (base::path::IsAbsolute(path)) return base::path::Clean("", path, "/", '/');
  std::string cwd(4096, '\0');
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) return base::Fail(SystemError(errno));
    cwd.resize(cwd.size() * 2);
  }
  cwd.resize(cwd.find('\0'));
  return base::path::Clean("", base::path::Join(cwd, path), "/", '/');
}

base::Result<std::string> ReadBounded(const std::string& path, std::size_t limit) {
  if (base::Error e = PathError(path); !e.empty()) return base::Fail(e);
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return base::Fail(SystemError(errno));
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct ::stat st;
  if (::fstat(fd, &st) != 0) return base::Fail(SystemError(errno));
  if (!S_ISREG(st.st_mode)) return base::Fail(ErrNotAFile);
  std::string out;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::Fail(SystemError(errno));
    }
    if (n == 0) return out;
    if (out.size() + static_cast<std::size_t>(n) > limit) return base::Fail(TooLarge(limit));
    out.append(buf, static_cast<std::size_t>(n));
  }
}

base::Error MakeDirs(const std::string& dir) {
  if (!PathError(dir).empty()) return errorAt(dir, EINVAL);
  for (std::size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    if (dir[i - 1] == '/') continue;  // doubled separators
    const std::string part = dir.substr(0, i);
    if (::mkdir(part.c_str(), 0755) == 0) continue;
    const int code = errno;
    // EEXIST, or a refusal (EACCES, EROFS) for a folder that is there already.
    struct ::stat st;
    if (::stat(part.c_str(), &st) != 0) return errorAt(part, code);
    if (!S_ISDIR(st.st_mode)) return errorAt(part, ENOTDIR);
  }
  return {};
}

base::Error WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode, IfExists ifExists) {
  if (path.empty() || !PathError(path).empty()) return errorAt(path, EINVAL);
  // A file that is replaced hands on its permission bits (not through the
  // umask), never wider than those asked for: a list the user made private
  // stays private, and a file the program keeps private (the chosen folder's
  // 0600) stays so whatever it replaces. Set-id bits are never handed on to
  // new content, as a write clears them too.
  struct ::stat old;
  const bool replacing = ifExists == IfExists::Replace && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  std::string tmp;
  const int fd = createTemporary(path, mode, tmp);
  if (fd < 0) return errorAt(path, -fd);
  if (replacing) {
    // Its owner too, where the system lets us give it (root writing a
    // user's file); others cannot, and the file is theirs already. A file
    // system without permissions refuses both, and has no mode to lose.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) std::ignore = ::fchown(fd, old.st_uid, old.st_gid);
    std::ignore = ::fchmod(fd, old.st_mode & mode & 0777);
  }
  if (!writeAll(fd, data) || ::fsync(fd) != 0) {
    const int code = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return errorAt(path, code);
  }
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(tmp.c_str());
    return errorAt(path, code);
  }
  const int code = ifExists == IfExists::Replace ? (::rename(tmp.c_str(), path.c_str()) == 0 ? 0 : errno)
                                                 : renameNoReplace(tmp, path);
  if (code != 0) {
    ::unlink(tmp.c_str());
    if (code == EEXIST && ifExists == IfExists::Keep) return ErrExists;
    return errorAt(path, code);
  }
  // The rename itself survives a crash only once the folder is on the disk.
  const std::string_view parent = base::path::Parent(path);
  const std::string dir = parent.empty() ? "." : std::string(parent);
  if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

QuietDrives::QuietDrives() = default;
QuietDrives::~QuietDrives() = default;
void QuietDrives::ForProcess() {}

}  // namespace platform
