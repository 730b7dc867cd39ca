// Where the preferences live on Windows (%APPDATA%\quelvo), and their creation
// with the Win32 API.
#include <windows.h>

#include <atomic>
#include <string>

#include "base/path.h"
#include "base/utf16.h"
#include "config/config.h"
#include "config/sys.h"
#include "pathutil/rename_windows.h"
#include "pathutil/sys.h"

namespace config {
namespace sys {

base::Result<std::string> configDir() {
  if (auto appdata = pathutil::sys::getEnv("APPDATA"); appdata && !appdata->empty()) return *appdata;
  return base::Fail("%APPDATA% no está definida");
}

}  // namespace sys

// The template goes to a temporary file beside the target, which then takes
// the target's name only if that name is still free: the file is never seen
// half-written and an existing one is never replaced.
base::Result<bool> Create(const std::string& path) {
  if (path.find('\0') != std::string::npos) return base::Fail(pathutil::sys::systemError(ERROR_INVALID_NAME));
  std::wstring wpath = base::ToUtf16(path);
  if (const std::string_view dir = base::path::Parent(path); dir.size() > base::path::RootLength(dir)) {
    if (base::Error e = pathutil::sys::makeDirs(std::string(dir)); !e.empty()) return base::Fail(e);
  }
  if (GetFileAttributesW(wpath.c_str()) != INVALID_FILE_ATTRIBUTES) return false;

  static std::atomic<unsigned> counter{0};
  std::wstring tmp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; h == INVALID_HANDLE_VALUE; ++attempt) {
    tmp = wpath + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
    h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt > 100)) {
      return base::Fail(pathutil::sys::systemError(GetLastError()));
    }
  }
  DWORD written = 0;
  BOOL ok = WriteFile(h, kTemplate.data(), static_cast<DWORD>(kTemplate.size()), &written, nullptr) &&
            written == kTemplate.size() && FlushFileBuffers(h);
  DWORD code = ok ? ERROR_SUCCESS : GetLastError();
  if (!CloseHandle(h) && ok) {
    ok = FALSE;
    code = GetLastError();
  }
  if (!ok) {
    DeleteFileW(tmp.c_str());
    return base::Fail(pathutil::sys::systemError(code));
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  code = pathutil::sys::moveFileRetrying(tmp.c_str(), wpath.c_str(), MOVEFILE_WRITE_THROUGH);
  if (code != ERROR_SUCCESS) {
    DeleteFileW(tmp.c_str());
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return false;
    return base::Fail(pathutil::sys::systemError(code));
  }
  return true;
}

}  // namespace config
