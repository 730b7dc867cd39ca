// The system side of config, one implementation per platform
// (config_windows.cpp / config_posix.cpp). Create is defined there too.
#pragma once

#include <string>

#include "base/error.h"

namespace config::sys {

// The user's configuration folder (APPDATA on Windows; XDG_CONFIG_HOME or
// ~/.config elsewhere), or the reason it is unknown.
base::Result<std::string> configDir();

}  // namespace config::sys
