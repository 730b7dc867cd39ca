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

}  // namespace pathutil::sys
