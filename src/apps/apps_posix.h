// Linux: the installed applications are the desktop entries of the XDG
// applications folders.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "apps/apps.h"

namespace apps {

// Reads an environment variable; nullptr when it is not set.
using EnvReader = std::function<const char*(const char*)>;

// $XDG_DATA_HOME/applications (default ~/.local/share/applications), then
// each of $XDG_DATA_DIRS (default /usr/local/share:/usr/share) plus
// /applications. Relative folders are ignored, as the XDG rules ask.
std::vector<std::string> applicationDirs(const EnvReader& env);

// The program a desktop entry starts: an absolute path as is, a bare name
// looked up in the folders of `pathEnv`; empty unless it is an existing file.
std::string resolveProgram(const std::string& program, const std::string& pathEnv);

// The applications of the desktop entries below `dirs`, unsorted. Of entries
// with the same desktop-file ID (relative path, "/" read as "-") the first
// folder's wins, so a user's copy overrides or hides the system's.
std::vector<App> desktopApps(const std::vector<std::string>& dirs, const std::string& pathEnv);

}  // namespace apps
