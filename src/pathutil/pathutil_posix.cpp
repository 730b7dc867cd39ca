// pathutil's system side on Linux and other POSIX systems: '/' paths, no
// volumes, HOME as the home folder.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <system_error>

#include "base/path.h"
#include "base/text.h"
#include "pathutil/pathutil.h"
#include "pathutil/sys.h"

extern char** environ;

namespace pathutil::sys {

base::Error systemError(unsigned long code) {
  // Lower case like the rest of the messages ("no such file or directory").
  std::string m = std::generic_category().message(static_cast<int>(code));
  if (!m.empty()) m[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(m[0])));
  return base::Error(std::move(m));
}

std::optional<std::string> getEnv(std::string_view name) {
  if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos) return std::nullopt;
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> getEnvFold(std::string_view name) {
  if (auto v = getEnv(name)) return v;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    if (base::EqualFold(entry.substr(0, eq), name)) return std::string(entry.substr(eq + 1));
  }
  return std::nullopt;
}

}  // namespace pathutil::sys

namespace pathutil {

std::string DefaultRoot() { return "~"; }

}  // namespace pathutil

namespace pathutil::sys {

std::string homeDir() { return getEnv("HOME").value_or(""); }

std::string rootOfVolume(std::string s) { return s; }

base::Result<std::string> absPath(const std::string& s) {
  if (!s.empty() && s[0] == '/') return cleanPath("", s, "/", '/');
  std::string cwd(4096, '\0');
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) return base::Fail(systemError(errno));
    cwd.resize(cwd.size() * 2);
  }
  cwd.resize(cwd.find('\0'));
  return cleanPath("", base::path::Join(cwd, s), "/", '/');
}

Stat stat(const std::string& path) {
  // A NUL would silently cut the path short at the system call.
  if (path.find('\0') != std::string::npos) return {Kind::Failed, systemError(EINVAL)};
  struct ::stat st;
  if (::stat(path.c_str(), &st) != 0) {
    int code = errno;
    if (code == ENOENT || code == ENOTDIR) return {Kind::Missing, {}};
    return {Kind::Failed, systemError(code)};
  }
  return {S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other, {}};
}

base::Result<std::string> readFile(const std::string& path, std::size_t limit) {
  if (path.find('\0') != std::string::npos) return base::Fail(systemError(EINVAL));
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return base::Fail(systemError(errno));
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct ::stat st;
  if (::fstat(fd, &st) != 0) return base::Fail(systemError(errno));
  if (!S_ISREG(st.st_mode)) return base::Fail(kNotAFile);
  std::string out;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::Fail(systemError(errno));
    }
    if (n == 0) return out;
    if (out.size() + static_cast<std::size_t>(n) > limit) return base::Fail(tooLarge(limit));
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace pathutil::sys

#include <atomic>

namespace pathutil::sys {
namespace {

base::Error errorAt(const std::string& what, int code) {
  base::Error cause = systemError(static_cast<unsigned long>(code));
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

}  // namespace

base::Error makeDirs(const std::string& dir) {
  if (dir.find('\0') != std::string::npos) return errorAt(dir, EINVAL);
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

base::Error writeFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
  if (path.empty() || path.find('\0') != std::string::npos) return errorAt(path, EINVAL);
  // A name of its own for every writer (O_EXCL): two instances never write
  // into the same temporary file, and a link planted under the name is never
  // followed.
  static std::atomic<unsigned> counter{0};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
    if (fd < 0 && (errno != EEXIST || attempt > 100)) return errorAt(path, errno);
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
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(tmp.c_str());
    return errorAt(path, code);
  }
  // The rename itself survives a crash only once the folder is on the disk.
  std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

QuietDrives::QuietDrives() = default;
QuietDrives::~QuietDrives() = default;

}  // namespace pathutil::sys
