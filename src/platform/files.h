// Files and folders through the system: metadata, full paths, reading a
// small file, creating folders, replacing a file atomically, and the
// system's words for an error. Text is UTF-8 on both platforms; on Windows
// every path goes to the file API in the one long form (files_windows.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/time.h"

namespace platform {

// The system's own text for an error code (errno, or GetLastError on
// Windows): strerror's, or FormatMessageW's without its line break; empty
// when the system has none.
std::string SystemMessage(unsigned long code);

// SystemMessage as a cause to wrap: in lower case on Linux ("no such file or
// directory"), "error de Windows N" where Windows has no text.
base::Error SystemError(unsigned long code);

// The system's error for a path that no system call can take: one holding a
// NUL, which would cut it short at the call. Empty for any other path.
base::Error PathError(const std::string& path);

enum class Kind { Folder, Other, Missing, Failed };
struct StatResult {
  Kind kind;
  base::Error cause;  // set when kind is Failed
};

// The metadata of `path`, following links. Missing covers "file not found"
// and "path not found" (a component that is not a folder).
StatResult Stat(const std::string& path);

// The last modification time of `path`, following links.
base::Result<base::Time> ModTime(const std::string& path);

// `path` made absolute against the current folder and cleaned of ".", "..",
// doubled and trailing separators (base::path::Clean). The error is the
// system's cause.
base::Result<std::string> AbsPath(const std::string& path);

// The whole content of the small file at `path`, for the files the program
// reads (preferences, desktop entries, recent folders). The file is opened
// without blocking, so a FIFO or a device named by mistake never hangs the
// program; it must be a regular file, and one longer than `limit` bytes is
// refused rather than read, so /dev/zero-like files cannot exhaust memory.
base::Result<std::string> ReadBounded(const std::string& path, std::size_t limit);

// The causes ReadBounded gives for a file it refuses.
extern const base::Error ErrNotAFile;
base::Error TooLarge(std::size_t limit);

// Creates the folder `dir` and its missing parents (permissions 0755 where
// the file system has them); a folder that exists already is fine. The error
// names the folder that could not be made.
base::Error MakeDirs(const std::string& dir);

// What WriteFileAtomic does when the target exists.
enum class IfExists {
  Replace,  // replaced in one step
  Keep,     // left untouched; the write fails with ErrExists
};
extern const base::Error ErrExists;

// Writes exactly `data` (no byte-order mark, no line break added) to the
// file at `path` so that a reader sees the old content or the new one, never
// a mixture: the bytes go to a temporary file created exclusively beside the
// target ("<name>.tmp" while that name is free, another of this writer's own
// when it is taken, a short one in the same folder when the file system
// refuses so long a name), are flushed to the disk, and the temporary file
// then takes the target's name (with IfExists::Keep only while that name is
// free, so two writers never replace each other's file). A new file gets
// `mode` as its permissions where the file system has them (before the
// umask); a file that is replaced keeps its own: on Linux its permission
// bits, never wider than `mode`, and its owner where the system lets us; on
// Windows its hidden and system attributes and an access list of its own,
// and a read-only file is refused. On any failure the temporary file is
// removed and an old file is left as it was; the error names `path` as
// given, never the temporary file, which the user has never heard of. The
// folder must exist. On Windows a rename refused for a moment (another
// program holding either file) is tried again for about a second
// (files_windows.h).
base::Error WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode = 0644,
                            IfExists ifExists = IfExists::Replace);

// While one lives, looking up a path on a drive without a medium (an empty
// card reader) fails at once on this thread instead of raising a system
// dialog and waiting for the user. Nothing to do on other systems.
class QuietDrives {
 public:
  QuietDrives();
  ~QuietDrives();
  QuietDrives(const QuietDrives&) = delete;
  QuietDrives& operator=(const QuietDrives&) = delete;

  // The same for the whole process, for good: the program's start does it.
  static void ForProcess();

 private:
  unsigned long old_ = 0;
};

}  // namespace platform
