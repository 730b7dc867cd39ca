// Folder listing on Windows: FindFirstFileExW with FindExInfoBasic (no short
// names to fill in) and FIND_FIRST_EX_LARGE_FETCH (bigger directory reads).
// Every folder is opened by its \\?\ path: without the prefix the path goes
// through Win32 normalisation, which drops a trailing dot or space of a name
// ("twin." would list "twin") and cuts paths at MAX_PATH. Attributes, reparse
// tag (dwReserved0) and size come straight from the find data.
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

// `path` in the \\?\ form, which the file API takes literally. A relative
// path is made absolute first (the walk's root may be typed that way); a path
// that already names a namespace is kept.
std::wstring prefixed(const std::string& path) {
  std::wstring w = base::ToUtf16(path);
  for (auto& c : w)
    if (c == L'/') c = L'\\';
  if (w.size() >= 4 && w[0] == L'\\' && w[1] == L'\\' && (w[2] == L'?' || w[2] == L'.') && w[3] == L'\\') return w;
  const bool drive = w.size() >= 3 && w[1] == L':' && w[2] == L'\\';
  const bool unc = w.size() >= 2 && w[0] == L'\\' && w[1] == L'\\';
  if (!drive && !unc) {
    const DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return w;
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n) return w;
    full.resize(got);
    w = std::move(full);
    if (w.size() >= 2 && w[0] == L'\\' && w[1] == L'\\') return L"\\\\?\\UNC\\" + w.substr(2);
  }
  if (unc) return L"\\\\?\\UNC\\" + w.substr(2);
  return L"\\\\?\\" + w;
}

bool listPath(const std::string& dir, Listing& out) {
  out.clear();
  if (dir.empty()) return false;
  std::wstring pattern = prefixed(dir);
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

}  // namespace

bool readDir(const std::string& dir, Listing& out, bool /*withSizes: the find data always has them*/) {
  return listPath(dir, out);
}

// FindFirstFileExW has no relative form: every folder is opened by its full
// path, no handle is kept, and no node is needed (links are never entered,
// so no loop can arise).
bool Dir::acquire() { return false; }
void Dir::release() {}
Dir::~Dir() = default;
Folder::~Folder() = default;

Folder::Status Folder::list(Pending& p, Listing& out, bool) {
  return listPath(p.path, out) ? Status::Listed : Status::Failed;
}

Pending Folder::child(const Pending& p, const DirEntry&, std::string path, std::uint32_t nameAt) {
  Pending c;
  c.path = std::move(path);
  c.nameAt = nameAt;
  c.owner = p.owner;
  return c;
}

bool modTime(const std::string& path, base::Time& out) {
  // Opening the folder itself (not the link) follows junctions and symlinks
  // to their target, as the modification window asks for.
  HANDLE h = CreateFileW(prefixed(path).c_str(), FILE_READ_ATTRIBUTES,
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
