// Folder listing on Windows: FindFirstFileExW with FindExInfoBasic (no short
// names to fill in) and FIND_FIRST_EX_LARGE_FETCH (bigger directory reads).
// Every folder is opened by its \\?\ path (platform::SystemPath): without the
// prefix the path goes through Win32 normalisation, which drops a trailing
// dot or space of a name ("twin." would list "twin") and cuts paths at
// MAX_PATH. Attributes, reparse tag (dwReserved0) and size come straight from
// the find data.
#include <windows.h>

#include <string>

#include "base/utf16.h"
#include "platform/files_windows.h"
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

bool listPath(const std::string& dir, Listing& out) {
  out.clear();
  if (dir.empty()) return false;
  std::wstring pattern = platform::SystemPath(dir);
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

}  // namespace search
