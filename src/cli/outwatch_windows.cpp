// On Windows a write to a pipe whose reader has ended fails with
// ERROR_NO_DATA ("the pipe is being closed") or ERROR_BROKEN_PIPE; the
// standard streams return right after a failed write, so the thread's last
// error still tells.
#include <windows.h>

#include "cli/outwatch.h"

namespace cli {

bool writeReachesReader(Stream& s, std::string_view text) {
  if (s.file() == StdFile::None) {
    s.Write(text);
    return true;
  }
  SetLastError(ERROR_SUCCESS);
  s.Write(text);
  const DWORD code = GetLastError();
  return code != ERROR_NO_DATA && code != ERROR_BROKEN_PIPE;
}

}  // namespace cli
