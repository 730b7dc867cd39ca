// The modification time of a folder for the details line, on POSIX systems.
#include <errno.h>
#include <sys/stat.h>

#include "pathutil/sys.h"
#include "tui/tui.h"

namespace tui {

base::Result<base::Time> modTime(const std::string& path) {
  if (path.find('\0') != std::string::npos) return base::Fail(pathutil::sys::systemError(EINVAL));
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return base::Fail(pathutil::sys::systemError(errno));
  const auto since = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  return base::Time(std::chrono::duration_cast<std::chrono::nanoseconds>(since));
}

}  // namespace tui
