#include "test_util.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/env.h"

namespace fs = std::filesystem;

namespace testutil {

fs::path U8Path(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string U8String(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path p = fs::temp_directory_path() / ("quelvo-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  fs::create_directories(p);
  path_ = std::string(base::path::TrimTrailingSeparators(U8String(fs::absolute(p).lexically_normal())));
}

TempDir::~TempDir() { RemoveTree(path_); }

std::string ReadAll(const std::string& path) {
  std::ifstream f(U8Path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value)
    : name_(std::move(name)), old_(platform::GetEnv(name_)) {
  SetEnv(name_, value);
}

ScopedEnv::~ScopedEnv() { SetEnv(name_, old_); }

ScopedCwd::ScopedCwd(const std::string& dir) : old_(fs::current_path()) { fs::current_path(U8Path(dir)); }

ScopedCwd::~ScopedCwd() { fs::current_path(old_); }

std::string TempDir::at(std::string_view rel) const {
  std::string out = path_;
  out.push_back(kSep);
  for (char c : rel) out.push_back(c == '/' ? kSep : c);
  return out;
}

std::string TempDir::mkdir(std::string_view rel) const {
  const std::string p = at(rel);
  fs::create_directories(U8Path(p));
  return p;
}

std::string TempDir::write(std::string_view rel, std::string_view content) const {
  const std::string p = at(rel);
  fs::create_directories(U8Path(p).parent_path());
  std::ofstream f(U8Path(p), std::ios::binary);
  if (!f) throw std::runtime_error("cannot create " + p);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
  return p;
}

}  // namespace testutil

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#include <winioctl.h>

#include <cstring>

#include "base/utf16.h"
#include "platform/files_windows.h"

namespace testutil {

void RemoveTree(const std::string& path) {
  const std::wstring dir = platform::SystemPath(path);
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &d);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring n = d.cFileName;
      if (n == L"." || n == L"..") continue;
      const std::string child = path + "\\" + base::ToUtf8(n);
      const std::wstring w = platform::SystemPath(child);
      SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL | (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY));
      if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        RemoveTree(child);
      else if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryW(w.c_str());
      else DeleteFileW(w.c_str());
    } while (FindNextFileW(h, &d));
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

// Some Windows layers (Wine) report success without creating anything, so
// the link is looked for afterwards.
bool makeLink(const std::string& target, const std::string& link, DWORD flags) {
  const std::wstring w = base::ToUtf16(link);
  if (!CreateSymbolicLinkW(w.c_str(), base::ToUtf16(target).c_str(),
                           flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    return false;
  const DWORD a = GetFileAttributesW(w.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A junction needs no privilege where symbolic links do (no developer mode).
bool makeJunction(const std::string& target, const std::string& link) {
  const std::wstring w = base::ToUtf16(link);
  if (!CreateDirectoryW(w.c_str(), nullptr)) return false;
  HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const std::wstring sub = L"\\??\\" + base::ToUtf16(target), print = base::ToUtf16(target);
  struct {
    DWORD tag;
    WORD dataLength, reserved, subOffset, subLength, printOffset, printLength;
    WCHAR paths[2048];
  } buf{};
  buf.tag = IO_REPARSE_TAG_MOUNT_POINT;
  buf.subLength = static_cast<WORD>(sub.size() * 2);
  buf.printOffset = static_cast<WORD>(buf.subLength + 2);
  buf.printLength = static_cast<WORD>(print.size() * 2);
  std::memcpy(buf.paths, sub.c_str(), buf.subLength);
  std::memcpy(reinterpret_cast<char*>(buf.paths) + buf.printOffset, print.c_str(), buf.printLength);
  buf.dataLength = static_cast<WORD>(8 + buf.printOffset + buf.printLength + 2);
  DWORD got = 0;
  const bool ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &buf, buf.dataLength + 8u, nullptr, 0, &got, nullptr);
  CloseHandle(h);
  if (!ok) RemoveDirectoryW(w.c_str());
  return ok;
}

bool MakeDirLink(const std::string& target, const std::string& link) {
  return makeLink(target, link, SYMBOLIC_LINK_FLAG_DIRECTORY) || makeJunction(target, link);
}

bool MakeFileLink(const std::string& target, const std::string& link) { return makeLink(target, link, 0); }

bool SetHidden(const std::string& path) {
  const std::wstring w = base::ToUtf16(path);
  const DWORD a = GetFileAttributesW(w.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || !SetFileAttributesW(w.c_str(), a | FILE_ATTRIBUTE_HIDDEN)) return false;
  return (GetFileAttributesW(w.c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0;
}

bool SetModTime(const std::string& path, std::chrono::system_clock::time_point t) {
  HANDLE h = CreateFileW(base::ToUtf16(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  const long long ticks = ns / 100 + 116444736000000000LL;
  FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  const bool ok = SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
  return ok;
}

std::string MakeDeepTree(const std::string& root, int depth, const std::string& name) {
  std::string p = root;
  for (int i = 0; i < depth; ++i) {
    p += "\\" + name;
    if (!CreateDirectoryW(platform::SystemPath(p).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      throw std::runtime_error("cannot create deep folder");
  }
  return p;
}

void SetEnv(const std::string& name, const std::optional<std::string>& value) {
  SetEnvironmentVariableW(base::ToUtf16(name).c_str(), value ? base::ToUtf16(*value).c_str() : nullptr);
}

int ThreadCount() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 te;
  te.dwSize = sizeof(te);
  int n = 0;
  const DWORD self = GetCurrentProcessId();
  for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te))
    if (te.th32OwnerProcessID == self) ++n;
  CloseHandle(snap);
  return n;
}

}  // namespace testutil

#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace testutil {

namespace {

// Removes everything inside the open folder `fd`, relative to it, so the cost
// does not grow with the depth of the tree. Rights are given back first:
// tests make folders unreadable on purpose.
void removeContents(int fd) {
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return;
  }
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    struct stat st;
    if (fstatat(dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      fchmodat(dirfd(d), n, 0700, 0);
      const int child = openat(dirfd(d), n, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
      if (child >= 0) removeContents(child);
      unlinkat(dirfd(d), n, AT_REMOVEDIR);
    } else {
      unlinkat(dirfd(d), n, 0);
    }
  }
  closedir(d);
}

}  // namespace

void RemoveTree(const std::string& path) {
  chmod(path.c_str(), 0700);
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) removeContents(fd);
  rmdir(path.c_str());
}

bool MakeDirLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}

bool MakeFileLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}

bool SetHidden(const std::string&) { return false; }  // Linux has only dot names

bool SetModTime(const std::string& path, std::chrono::system_clock::time_point t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = ns / 1000000000;
  times[0].tv_nsec = times[1].tv_nsec = ns % 1000000000;
  if (times[0].tv_nsec < 0) {
    times[0].tv_nsec += 1000000000, times[1].tv_nsec += 1000000000;
    --times[0].tv_sec, --times[1].tv_sec;
  }
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// mkdirat relative to the previous level keeps every call short, whatever
// the total depth.
std::string MakeDeepTree(const std::string& root, int depth, const std::string& name) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + root);
  std::string p = root;
  for (int i = 0; i < depth; ++i) {
    if (mkdirat(fd, name.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("mkdirat");
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    if (next < 0) throw std::runtime_error("openat");
    fd = next;
    p += "/" + name;
  }
  close(fd);
  return p;
}

void SetEnv(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

int ThreadCount() {
  int n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/self/task", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    ++n;
  return ec ? -1 : n;
}

}  // namespace testutil
#endif
