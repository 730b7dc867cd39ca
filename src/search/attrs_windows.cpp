// Folder listing on Windows: FindFirstFileExW with FindExInfoBasic (no short
// names to fill in) and FIND_FIRST_EX_LARGE_FETCH (bigger directory reads),
// on \\?\ paths (base::ToSystemPath) so that folders beyond MAX_PATH can be
// listed. Attributes, reparse tag (dwReserved0) and size come straight from
// the find data.
#include <windows.h>

#include <string>

#include "base/utf16.h"
#include "search/listing.h"

namespace search {

namespace {

class FindHandle {
 public:
  explicit FindHandle(HANDLE h) : h_(h) {}
  ~FindHandle() {
    if (h_ != INVALID_HANDLE_VALUE) FindClose(h_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

}  // namespace

bool readDir(const std::string& dir, Listing& out, bool /*withSizes: the find data always has them*/) {
  out.clear();
  if (dir.empty()) return false;
  std::wstring pattern = base::ToSystemPath(dir);
  if (pattern.back() != L'\\') pattern.push_back(L'\\');
  pattern.push_back(L'*');

  WIN32_FIND_DATAW data;
  FindHandle h(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH));
  if (h.get() == INVALID_HANDLE_VALUE) {
    // An empty drive root has no entries at all, not even "." and "..".
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  std::string name;
  do {
    const wchar_t* n = data.cFileName;
    if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
    base::ToUtf8(n, name);
    const std::uint32_t attrs = data.dwFileAttributes;
    const std::uint32_t tag = (attrs & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
    const std::int64_t size =
        (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | static_cast<std::int64_t>(data.nFileSizeLow);
    out.add(name, attrs, tag, size);
  } while (FindNextFileW(h.get(), &data));
  const DWORD err = GetLastError();
  return err == ERROR_NO_MORE_FILES || !out.entries.empty();
}

Folder::~Folder() = default;

// FindFirstFileExW has no relative form; every folder is opened by its path.
bool Folder::list(const std::string& path, const Folder*, Listing& out, bool withSizes, bool) {
  return readDir(path, out, withSizes);
}

bool modTime(const std::string& path, base::Time& out) {
  // Opening the folder itself (not the link) follows junctions and symlinks
  // to their target, as the modification window asks for.
  HANDLE h = CreateFileW(base::ToSystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME ft;
  const bool ok = GetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
  if (!ok) return false;
  // FILETIME counts 100 ns intervals since 1601-01-01 (UTC).
  const std::int64_t ticks = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  constexpr std::int64_t kUnixEpochTicks = 116444736000000000LL;
  out = base::Time(std::chrono::nanoseconds((ticks - kUnixEpochTicks) * 100));
  return true;
}

int processorCount() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    int n = 0;
    for (DWORD_PTR m = process; m; m &= m - 1) ++n;
    return n;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

}  // namespace search
