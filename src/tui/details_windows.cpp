// The modification time of a folder for the details line, on Windows: the
// handle is opened on the link's target, as a look-up that follows links.
#include <windows.h>

#include "base/utf16.h"
#include "pathutil/sys.h"
#include "tui/tui.h"

namespace tui {

base::Result<base::Time> modTime(const std::string& path) {
  if (path.find('\0') != std::string::npos) return base::Fail(pathutil::sys::systemError(ERROR_INVALID_NAME));
  pathutil::sys::QuietDrives quiet;
  HANDLE h = CreateFileW(base::ToSystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return base::Fail(pathutil::sys::systemError(GetLastError()));
  FILETIME written;
  const BOOL ok = GetFileTime(h, nullptr, nullptr, &written);
  const DWORD code = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(h);
  if (!ok) return base::Fail(pathutil::sys::systemError(code));
  // 100-ns intervals since 1601-01-01 to nanoseconds since 1970-01-01.
  const std::int64_t ticks = (static_cast<std::int64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  const std::int64_t unixTicks = ticks - 116444736000000000LL;
  return base::Time(std::chrono::nanoseconds(unixTicks * 100));
}

}  // namespace tui
