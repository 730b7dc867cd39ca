// The system facilities behind pathutil, one implementation per platform
// (sys in pathutil_windows.cpp / pathutil_posix.cpp), shared with the modules
// that talk to the system themselves (config, launch, apps). Text is UTF-8
// here too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace pathutil::sys {

// The value of the environment variable `name` under that exact name (on
// Windows the system itself ignores case). Unset when undefined.
std::optional<std::string> getEnv(std::string_view name);

// The value of the environment variable whose name equals `name` without
// regard to case; an exact match wins over the others.
std::optional<std::string> getEnvFold(std::string_view name);

// The user's home folder, empty when there is none.
std::string homeDir();

// `s` followed by a separator when it is a volume name only ("D:",
// "\\servidor\datos"), so that it names the volume's root; else `s` unchanged.
std::string rootOfVolume(std::string s);

// `s` made absolute against the current folder and cleaned of ".", "..",
// doubled and trailing separators. The error is the system's cause.
base::Result<std::string> absPath(const std::string& s);

enum class Kind { Folder, Other, Missing, Failed };
struct Stat {
  Kind kind;
  base::Error cause;  // set when kind is Failed
};

// The metadata of `path`, following links. Missing covers "file not found"
// and "path not found" (a component that is not a folder).
Stat stat(const std::string& path);

// `volume` followed by `rest` cleaned lexically: empty and "." names dropped,
// ".." taking back the name before it (at the root it is dropped), names
// joined by `sep`. Any character of `seps` separates names in `rest`. An
// empty result is ".". Shared by both platforms (pathutil.cpp).
std::string cleanPath(std::string_view volume, std::string_view rest, std::string_view seps, char sep);

// The whole content of the small file at `path`, for the files the program
// reads (preferences, desktop entries, recent folders). The file is opened
// without blocking, so a FIFO or a device named by mistake never hangs the
// program; it must be a regular file, and one longer than `limit` bytes is
// refused rather than read, so /dev/zero-like files cannot exhaust memory.
base::Result<std::string> readFile(const std::string& path, std::size_t limit);

// The causes readFile gives for a file it refuses (shared by both platforms).
extern const base::Error kNotAFile;
base::Error tooLarge(std::size_t limit);

// The system's message for an error code (errno, or GetLastError on Windows),
// as a cause to wrap.
base::Error systemError(unsigned long code);

// Creates the folder `dir` and its missing parents (permissions 0755 where
// the file system has them); a folder that exists already is fine. The error
// names the folder that could not be made.
base::Error makeDirs(const std::string& dir);

// Replaces the file at `path` with exactly `data` (no byte-order mark, no
// line break added) so that a reader sees the old content or the new one,
// never a mixture: the bytes go to a temporary file created beside the
// target, are flushed to the disk, and the temporary file is then renamed
// over the target. `mode` is the new file's permission where the file system
// has them (before the umask). On any failure the temporary file is removed
// and the old file is left as it was; the error names `path` as given, never
// the temporary file, which the user has never heard of. The folder must
// exist. On Windows a rename refused for a moment (another program holding
// either file) is tried again for about a second (rename_windows.h).
base::Error writeFileAtomic(const std::string& path, std::string_view data, unsigned mode = 0644);

// While one lives, looking up a path on a drive without a medium (an empty
// card reader) fails at once on this thread instead of raising a system
// dialog and waiting for the user. Nothing to do on other systems.
class QuietDrives {
 public:
  QuietDrives();
  ~QuietDrives();
  QuietDrives(const QuietDrives&) = delete;
  QuietDrives& operator=(const QuietDrives&) = delete;

 private:
  unsigned long old_ = 0;
};

}  // namespace pathutil::sys
