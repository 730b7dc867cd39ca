// pathutil's system side on Windows: drive letters and UNC shares,
// GetFullPathNameW, metadata that follows links, USERPROFILE as home.
#include <windows.h>

#include <cctype>
#include <string>

#include "base/utf16.h"
#include "pathutil/pathutil.h"
#include "pathutil/rename_windows.h"
#include "pathutil/sys.h"

namespace pathutil::sys {
namespace {

bool isSep(char c) { return c == '\\' || c == '/'; }

bool hasPrefixFold(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i], b = prefix[i];
    if (isSep(a) && isSep(b)) continue;
    if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b))) return false;
  }
  return true;
}

// Length of the volume name at the start of p: "C:", "\\server\share", or a
// device prefix such as "\\?\C:". 0 when there is none.
std::size_t volumeLen(std::string_view p) {
  if (p.size() >= 2 && p[1] == ':') return 2;
  if (p.size() < 2 || !isSep(p[0]) || !isSep(p[1])) return 0;
  if (hasPrefixFold(p, "\\\\.\\") || hasPrefixFold(p, "\\\\?\\")) {
    std::size_t i = 4;
    while (i < p.size() && !isSep(p[i])) ++i;
    return i;
  }
  // UNC: two names after the leading separators.
  int seps = 0;
  for (std::size_t i = 2; i < p.size(); ++i) {
    if (isSep(p[i]) && ++seps == 2) return i;
  }
  return p.size();
}

// Lexical cleaning after the full-path conversion: doubled and trailing
// separators, "." and "..", slashes turned into backslashes.
std::string clean(std::string_view p) {
  std::size_t vol = volumeLen(p);
  std::string out(p.substr(0, vol));
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return cleanPath(out, p.substr(vol), "\\/", '\\');
}

// Paths of MAX_PATH and more need the \\?\ form unless the process is
// long-path aware.
bool isMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

Stat failure(DWORD code) {
  if (isMissing(code)) return {Kind::Missing, {}};
  return {Kind::Failed, systemError(code)};
}

}  // namespace

base::Error systemError(unsigned long code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text = n > 0 && buf != nullptr ? std::wstring(buf, n) : std::wstring();
  if (buf != nullptr) LocalFree(buf);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  if (text.empty()) return base::Error("error de Windows " + std::to_string(code));
  return base::Error(base::ToUtf8(text));
}

std::optional<std::string> getEnv(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  std::wstring wname = base::ToUtf16(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return base::ToUtf8(value);
    }
    value.resize(n);
  }
}

// The system compares environment names without regard to case already.
std::optional<std::string> getEnvFold(std::string_view name) { return getEnv(name); }

}  // namespace pathutil::sys

namespace pathutil {

std::string DefaultRoot() { return "%USERPROFILE%"; }

}  // namespace pathutil

namespace pathutil::sys {

std::string homeDir() { return getEnv("USERPROFILE").value_or(""); }

std::string rootOfVolume(std::string s) {
  if (!s.empty() && volumeLen(s) == s.size()) s += '\\';
  return s;
}

base::Result<std::string> absPath(const std::string& s) {
  if (s.find('\0') != std::string::npos) return base::Fail(systemError(ERROR_INVALID_NAME));
  // The system refuses an empty path; "" means the current folder.
  std::wstring in = base::ToUtf16(s.empty() ? std::string(".") : s);
  std::wstring out(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFullPathNameW(in.c_str(), static_cast<DWORD>(out.size()), out.data(), nullptr);
    if (n == 0) return base::Fail(systemError(GetLastError()));
    if (n < out.size()) {
      out.resize(n);
      return clean(base::ToUtf8(out));
    }
    out.resize(n);
  }
}

Stat stat(const std::string& path) {
  if (path.find('\0') != std::string::npos) return {Kind::Failed, systemError(ERROR_INVALID_NAME)};
  std::wstring w = base::ToSystemPath(path);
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

base::Result<std::string> readFile(const std::string& path, std::size_t limit) {
  if (path.find('\0') != std::string::npos) return base::Fail(systemError(ERROR_INVALID_NAME));
  HANDLE h = CreateFileW(base::ToSystemPath(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return base::Fail(systemError(GetLastError()));
  struct HandleCloser {
    HANDLE h;
    ~HandleCloser() { CloseHandle(h); }
  } closer{h};
  // A disk file only: a pipe, a console or a device (NUL, COM1) is refused
  // before anything is read from it, since a read could wait forever.
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return base::Fail(kNotAFile);
  }
  std::string out;
  char buf[16384];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) return base::Fail(systemError(GetLastError()));
    if (n == 0) return out;
    if (out.size() + n > limit) return base::Fail(tooLarge(limit));
    out.append(buf, n);
  }
}

}  // namespace pathutil::sys


#include <algorithm>
#include <atomic>

#include "base/path.h"

namespace pathutil::sys {
namespace {

base::Error errorAt(const std::string& what, DWORD code) {
  base::Error cause = systemError(code);
  return base::Error::Wrap(what + ": " + cause.message(), cause);
}

}  // namespace

base::Error makeDirs(const std::string& dir) {
  if (dir.find('\0') != std::string::npos) return errorAt(dir, ERROR_INVALID_NAME);
  // The root ("C:\", "\\server\share\") is never created.
  const std::size_t root = base::path::RootLength(dir);
  for (std::size_t i = root + 1; i <= dir.size(); ++i) {
    if (i < dir.size() && !isSep(dir[i])) continue;
    if (isSep(dir[i - 1])) continue;  // doubled separators
    const std::string part = dir.substr(0, i);
    const std::wstring w = base::ToSystemPath(part);
    if (CreateDirectoryW(w.c_str(), nullptr)) continue;
    const DWORD code = GetLastError();
    // ERROR_ALREADY_EXISTS, or a refusal for a folder that is there already.
    const DWORD attrs = GetFileAttributesW(w.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return errorAt(part, code);
    if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) return errorAt(part, ERROR_DIRECTORY);
  }
  return {};
}

base::Error writeFileAtomic(const std::string& path, std::string_view data, unsigned /*mode*/) {
  if (path.empty() || path.find('\0') != std::string::npos) return errorAt(path, ERROR_INVALID_NAME);
  // A name of its own for every writer (CREATE_NEW): two instances never
  // write into the same temporary file.
  static std::atomic<unsigned> counter{0};
  std::string tmp;
  std::wstring wtmp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; h == INVALID_HANDLE_VALUE; ++attempt) {
    tmp = path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    wtmp = base::ToSystemPath(tmp);
    h = CreateFileW(wtmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt > 100) return errorAt(path, code);
    }
  }
  DWORD code = ERROR_SUCCESS;
  while (!data.empty() && code == ERROR_SUCCESS) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 20));
    DWORD n = 0;
    if (!WriteFile(h, data.data(), chunk, &n, nullptr)) {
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
  const std::wstring wpath = base::ToSystemPath(path);
  code = moveFileRetrying(wtmp.c_str(), wpath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (code != ERROR_SUCCESS) {
    DeleteFileW(wtmp.c_str());
    return errorAt(path, code);
  }
  return {};
}

MoveFileFn moveFileEx = MoveFileExW;

bool transientRenameError(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
}

DWORD moveFileRetrying(const wchar_t* from, const wchar_t* to, DWORD flags) {
  constexpr ULONGLONG kPatienceMs = 1000;
  const ULONGLONG start = GetTickCount64();
  DWORD pause = 5;
  for (;;) {
    if (moveFileEx(from, to, flags)) return ERROR_SUCCESS;
    const DWORD code = GetLastError();
    if (!transientRenameError(code)) return code;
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

}  // namespace pathutil::sys
