// Files on Windows: drive letters and UNC shares, every path in the \\?\ form
// (SystemPath), metadata that follows links, FormatMessageW's messages.
#include "platform/files_windows.h"

#include <aclapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/path.h"
#include "base/utf16.h"
#include "platform/files.h"

namespace platform {

namespace {

// Lexical cleaning: doubled and trailing separators, "." and "..", slashes
// turned into backslashes. The root's own separator stays with the rest, so
// that the cleaned path keeps it.
std::string clean(std::string_view p) {
  std::size_t vol = base::path::RootLength(p);
  if (vol > 0 && base::path::IsSeparator(p[vol - 1])) --vol;
  std::string out(p.substr(0, vol));
  std::replace(out.begin(), out.end(), '/', '\\');
  return base::path::Clean(out, p.substr(vol), "\\/", '\\');
}

// Whether the absolute `p` holds a "." or ".." name or a doubled separator
// after its start, which the literal \\?\ form would not resolve.
bool needsCleaning(std::string_view p) {
  using base::path::IsSeparator;
  for (std::size_t i = 2; i < p.size(); ++i) {
    if (!IsSeparator(p[i])) continue;
    if (IsSeparator(p[i - 1])) return true;
    std::size_t dots = 0;
    while (i + 1 + dots < p.size() && p[i + 1 + dots] == '.') ++dots;
    if ((dots == 1 || dots == 2) && (i + 1 + dots == p.size() || IsSeparator(p[i + 1 + dots]))) return true;
  }
  return false;
}

// `w` with every '/' written as the system's '\'.
std::wstring backslashed(std::wstring w) {
  std::replace(w.begin(), w.end(), L'/', L'\\');
  return w;
}

base::Error errorAt(const std::string& what, DWORD code) {
  base::Error cause = SystemError(code);
  return base::Error::Wrap(what + ": " + cause.message(), cause);
}

bool isMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

StatResult failure(DWORD code) {
  if (isMissing(code)) return {Kind::Missing, {}};
  return {Kind::Failed, SystemError(code)};
}

// A file's access list (DACL), read from a handle opened with READ_CONTROL.
class AccessList {
 public:
  explicit AccessList(HANDLE h) {
    if (GetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl_, nullptr, &sd_) !=
        ERROR_SUCCESS) {
      sd_ = nullptr;
      dacl_ = nullptr;
      return;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    protected_ = GetSecurityDescriptorControl(sd_, &control, &revision) && (control & SE_DACL_PROTECTED);
  }
  AccessList(AccessList&& o) noexcept
      : sd_(std::exchange(o.sd_, nullptr)), dacl_(std::exchange(o.dacl_, nullptr)), protected_(o.protected_) {}
  AccessList& operator=(AccessList&&) = delete;
  ~AccessList() {
    if (sd_ != nullptr) LocalFree(sd_);
  }

  bool known() const { return dacl_ != nullptr; }
  bool isProtected() const { return protected_; }
  PACL dacl() const { return dacl_; }

  // Whether it was set on the file itself: inheritance switched off, or an
  // entry that the folder did not hand down.
  bool own() const {
    if (!known()) return false;
    if (protected_) return true;
    for (DWORD i = 0; i < dacl_->AceCount; ++i) {
      void* ace = nullptr;
      if (GetAce(dacl_, i, &ace) && !(static_cast<const ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE)) return true;
    }
    return false;
  }

  bool operator==(const AccessList& o) const {
    if (!known() || !o.known() || protected_ != o.protected_) return false;
    ACL_SIZE_INFORMATION a{}, b{};
    return GetAclInformation(dacl_, &a, sizeof a, AclSizeInformation) &&
           GetAclInformation(o.dacl_, &b, sizeof b, AclSizeInformation) && a.AclBytesInUse == b.AclBytesInUse &&
           std::memcmp(dacl_, o.dacl_, a.AclBytesInUse) == 0;
  }

 private:
  PSECURITY_DESCRIPTOR sd_ = nullptr;  // holds dacl_
  PACL dacl_ = nullptr;
  bool protected_ = false;
};

// What a file that is replaced hands on to the one that replaces it, so that
// the user's choices about it survive the rename: its attributes (hidden,
// system, left out of the index) and an access list of its own. An inherited
// list needs nothing: the new file, created in the same folder, inherits the
// same. A read-only file is not replaced at all, as on Windows a rename onto
// one fails (Wine would go ahead).
struct Kept {
  bool readOnly = false;
  DWORD attributes = 0;
  std::optional<AccessList> access;  // only one of its own
};

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

Kept keptOf(const std::wstring& target) {
  Kept kept;
  HANDLE h = CreateFileW(target.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return kept;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    kept.readOnly = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    kept.attributes = info.dwFileAttributes & kKeptAttributes;
    // One that cannot be read, or a file system without access lists: none.
    if (AccessList access(h); access.own()) kept.access.emplace(std::move(access));
  }
  CloseHandle(h);
  return kept;
}

// Gives the file `name` the access list `kept`: a protected one as it
// stands; else its own entries, to which the system adds those the folder
// hands down. ERROR_SUCCESS or the failure's code.
DWORD applyAccess(std::wstring name, const AccessList& kept) {
  if (kept.isProtected()) {
    return SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 kept.dacl(), nullptr);
  }
  std::vector<DWORD> buffer;
  PACL own = OwnEntries(kept.dacl(), buffer);
  if (own == nullptr) return GetLastError();
  return SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, own,
                               nullptr);
}

// Whether creating a file may have failed because its name is longer than
// the file system takes (NTFS: 255 UTF-16 units), which each system tells
// its own way: NTFS an invalid name, Wine on a Linux file system a name not
// found. A shorter name is then tried; where the cause was another, it fails
// the same way.
bool nameRefused(DWORD code) {
  return code == ERROR_FILENAME_EXCED_RANGE || code == ERROR_INVALID_NAME || code == ERROR_FILE_NOT_FOUND ||
         code == ERROR_PATH_NOT_FOUND;
}

// Creates the temporary file for `path` beside it, exclusively (CREATE_NEW),
// so two writers never share one: "<name>.tmp" while that name is free, else
// one of this process's own ("<name>.tmp-<pid>-<n>"), and where the file
// system refuses a name that long, a short one in the same folder
// (".qlv-<pid>-<n>.tmp"), so that every name it takes can be written. The
// handle and the name, or the failure's code.
DWORD createTemporary(const std::string& path, DWORD attributes, std::wstring& wtmp, HANDLE& h) {
  static std::atomic<unsigned> counter{0};
  const std::size_t sep = path.find_last_of("\\/:");  // "C:x" lies in C:'s current folder
  const std::string dir = sep == std::string::npos ? "" : path.substr(0, sep + 1);
  const std::string own = std::to_string(GetCurrentProcessId()) + "-";
  bool shortName = false;
  for (int attempt = 0;; ++attempt) {
    std::string tmp;
    if (shortName) {
      tmp = dir + ".qlv-" + own + std::to_string(counter++) + ".tmp";
    } else {
      tmp = path + (attempt == 0 ? ".tmp" : ".tmp-" + own + std::to_string(counter++));
    }
    wtmp = SystemPath(tmp);
    h = CreateFileW(wtmp.c_str(), GENERIC_WRITE | READ_CONTROL, 0, nullptr, CREATE_NEW,
                    attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return ERROR_SUCCESS;
    const DWORD code = GetLastError();
    if (nameRefused(code) && !shortName) {
      shortName = true;
    } else if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt > 100) {
      return code;
    }
  }
}

}  // namespace

std::wstring SystemPath(std::string_view path) {
  if (base::path::IsDevicePath(path)) return backslashed(base::ToUtf16(path));
  std::string cleaned;
  std::string_view abs = path;
  std::wstring w;
  if (!base::path::IsAbsolute(path)) {
    // Relative, or relative to a drive's current folder ("C:x", "\x").
    w = backslashed(base::ToUtf16(path));
    const DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return w;
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n) return w;
    full.resize(got);
    w = std::move(full);
    cleaned = base::ToUtf8(w);
    abs = cleaned;
    if (base::path::IsDevicePath(abs)) return w;  // a device name such as NUL
  } else {
    if (needsCleaning(path)) abs = cleaned = clean(path);
    w = backslashed(base::ToUtf16(abs));
  }
  if (base::path::IsUnc(abs)) return L"\\\\?\\UNC\\" + w.substr(2);
  return L"\\\\?\\" + w;
}

std::string SystemMessage(unsigned long code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text = n > 0 && buf != nullptr ? std::wstring(buf, n) : std::wstring();
  if (buf != nullptr) LocalFree(buf);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  return base::ToUtf8(text);
}

base::Error SystemError(unsigned long code) {
  std::string text = SystemMessage(code);
  if (text.empty()) return base::Error("error de Windows " + std::to_string(code));
  return base::Error(std::move(text));
}

base::Error PathError(const std::string& path) {
  return path.find('\0') != std::string::npos ? SystemError(ERROR_INVALID_NAME) : base::Error();
}

base::Result<std::string> AbsPath(const std::string& path) {
  if (base::Error e = PathError(path); !e.empty()) return base::Fail(e);
  // The system refuses an empty path; "" means the current folder.
  std::wstring in = base::ToUtf16(path.empty() ? std::string(".") : path);
  std::wstring out(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFullPathNameW(in.c_str(), static_cast<DWORD>(out.size()), out.data(), nullptr);
    if (n == 0) return base::Fail(SystemError(GetLastError()));
    if (n < out.size()) {
      out.resize(n);
      return clean(base::ToUtf8(out));
    }
    out.resize(n);
  }
}

StatResult Stat(const std::string& path) {
  if (base::Error e = PathError(path); !e.empty()) return {Kind::Failed, e};
  const std::wstring w = SystemPath(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(w.c_str(), GetFileExInfoStandard, &data)) return failure(GetLastError());
  DWORD attrs = data.dwFileAttributes;
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link or junction: what counts is its target.
    HANDLE h = CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failure(GetLastError());
    BY_HANDLE_FILE_INFORMATION info;
    BOOL ok = GetFileInformationByHandle(h, &info);
    DWORD code = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(h);
    if (!ok) return failure(code);
    attrs = info.dwFileAttributes;
  }
  return {(attrs & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder : Kind::Other, {}};
}

base::Result<base::Time> ModTime(const std::string& path) {
  if (base::Error e = PathError(path); !e.empty()) return base::Fail(e);
  // Opening the file itself (not the link) follows junctions and symlinks
  // to their target.
  HANDLE h = CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return base::Fail(SystemError(GetLastError()));
  FILETIME written;
  const BOOL ok = GetFileTime(h, nullptr, nullptr, &written);
  const DWORD code = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(h);
  if (!ok) return base::Fail(SystemError(code));
  // 100-ns intervals since 1601-01-01 to nanoseconds since 1970-01-01.
  const std::int64_t ticks = (static_cast<std::int64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  constexpr std::int64_t kUnixEpochTicks = 116444736000000000LL;
  return base::Time(std::chrono::nanoseconds((ticks - kUnixEpochTicks) * 100));
}

base::Result<std::string> ReadBounded(const std::string& path, std::size_t limit) {
  if (base::Error e = PathError(path); !e.empty()) return base::Fail(e);
  HANDLE h = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return base::Fail(SystemError(GetLastError()));
  struct HandleCloser {
    HANDLE h;
    ~HandleCloser() { CloseHandle(h); }
  } closer{h};
  // A disk file only: a pipe, a console or a device (NUL, COM1) is refused
  // before anything is read from it, since a read could wait forever.
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return base::Fail(ErrNotAFile);
  }
  std::string out;
  char buf[16384];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h, buf, sizeof buf, &n, nullptr)) return base::Fail(SystemError(GetLastError()));
    if (n == 0) return out;
    if (out.size() + n > limit) return base::Fail(TooLarge(limit));
    out.append(buf, n);
  }
}

base::Error MakeDirs(const std::string& dir) {
  if (!PathError(dir).empty()) return errorAt(dir, ERROR_INVALID_NAME);
  // The root ("C:\", "\\server\share\") is never created.
  const std::size_t root = base::path::RootLength(dir);
  for (std::size_t i = root + 1; i <= dir.size(); ++i) {
    if (i < dir.size() && !base::path::IsSeparator(dir[i])) continue;
    if (base::path::IsSeparator(dir[i - 1])) continue;  // doubled separators
    const std::string part = dir.substr(0, i);
    const std::wstring w = SystemPath(part);
    if (CreateDirectoryW(w.c_str(), nullptr)) continue;
    const DWORD code = GetLastError();
    // ERROR_ALREADY_EXISTS, or a refusal for a folder that is there already.
    const DWORD attrs = GetFileAttributesW(w.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return errorAt(part, code);
    if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) return errorAt(part, ERROR_DIRECTORY);
  }
  return {};
}

base::Error WriteFileAtomic(const std::string& path, std::string_view data, unsigned /*mode*/, IfExists ifExists) {
  if (path.empty() || !PathError(path).empty()) return errorAt(path, ERROR_INVALID_NAME);
  const std::wstring target = SystemPath(path);
  const Kept kept = ifExists == IfExists::Replace ? keptOf(target) : Kept{};
  if (kept.readOnly) return errorAt(path, ERROR_ACCESS_DENIED);
  std::wstring wtmp;
  HANDLE h = INVALID_HANDLE_VALUE;
  if (const DWORD code = createTemporary(path, kept.attributes, wtmp, h); code != ERROR_SUCCESS) {
    return errorAt(path, code);
  }
  // The access list goes on before any content, which is never readable by
  // more than the user allowed: where it cannot, the write fails and the old
  // file stays. A list that the new file has anyway (as where a file system
  // makes each from Unix permissions, Samba's or Wine's) is left alone.
  DWORD code = ERROR_SUCCESS;
  if (kept.access && !(AccessList(h) == *kept.access)) code = applyAccess(wtmp, *kept.access);
  while (!data.empty() && code == ERROR_SUCCESS) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 20));
    DWORD n = 0;
    if (!::WriteFile(h, data.data(), chunk, &n, nullptr)) {
      code = GetLastError();
    } else {
      data.remove_prefix(n);
    }
  }
  if (code == ERROR_SUCCESS && !FlushFileBuffers(h)) code = GetLastError();
  if (!CloseHandle(h) && code == ERROR_SUCCESS) code = GetLastError();
  if (code != ERROR_SUCCESS) {
    DeleteFileW(wtmp.c_str());
    return errorAt(path, code);
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  const DWORD flags =
      ifExists == IfExists::Replace ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH : MOVEFILE_WRITE_THROUGH;
  code = MoveFileRetrying(wtmp.c_str(), target.c_str(), flags);
  if (code != ERROR_SUCCESS) {
    DeleteFileW(wtmp.c_str());
    if (ifExists == IfExists::Keep && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)) return ErrExists;
    return errorAt(path, code);
  }
  return {};
}

PACL OwnEntries(PACL dacl, std::vector<DWORD>& buffer) {
  ACL_SIZE_INFORMATION size{};
  if (!GetAclInformation(dacl, &size, sizeof size, AclSizeInformation)) return nullptr;
  buffer.assign(size.AclBytesInUse / sizeof(DWORD) + 1, 0);  // DWORD-aligned, as an ACL must be
  PACL own = reinterpret_cast<PACL>(buffer.data());
  if (!InitializeAcl(own, static_cast<DWORD>(buffer.size() * sizeof(DWORD)), dacl->AclRevision)) return nullptr;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return nullptr;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    if (header->AceFlags & INHERITED_ACE) continue;
    if (!AddAce(own, dacl->AclRevision, MAXDWORD, ace, header->AceSize)) return nullptr;
  }
  return own;
}

MoveFileFn moveFileEx = MoveFileExW;

bool TransientRenameError(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
}

DWORD MoveFileRetrying(const wchar_t* from, const wchar_t* to, DWORD flags) {
  constexpr ULONGLONG kPatienceMs = 1000;
  const ULONGLONG start = GetTickCount64();
  DWORD pause = 5;
  for (;;) {
    if (moveFileEx(from, to, flags)) return ERROR_SUCCESS;
    const DWORD code = GetLastError();
    if (!TransientRenameError(code)) return code;
    // Access is denied for good, not for a moment, when the target is a
    // folder or read-only.
    if (code == ERROR_ACCESS_DENIED) {
      const DWORD attrs = GetFileAttributesW(to);
      if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
        return code;
      }
    }
    if (GetTickCount64() - start >= kPatienceMs) return code;
    Sleep(pause);
    pause = std::min<DWORD>(pause * 2, 100);
  }
}

QuietDrives::QuietDrives() : old_(GetThreadErrorMode()) {
  SetThreadErrorMode(static_cast<DWORD>(old_) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, nullptr);
}

QuietDrives::~QuietDrives() { SetThreadErrorMode(static_cast<DWORD>(old_), nullptr); }

void QuietDrives::ForProcess() {
  // Flags already set (by whoever started us) are kept.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace platform
