// The environment and the home folder. Text is UTF-8 on both platforms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace platform {

// The value of the environment variable `name` under that exact name (on
// Windows the system itself ignores case). Unset when undefined.
std::optional<std::string> GetEnv(std::string_view name);

// The value of the environment variable whose name equals `name` without
// regard to case (base::EqualFold); an exact match wins over the others.
std::optional<std::string> GetEnvFold(std::string_view name);

// The user's home folder (USERPROFILE on Windows, HOME elsewhere), empty when
// there is none.
std::string HomeDir();

// The user's folder for programs' settings: APPDATA on Windows;
// XDG_CONFIG_HOME when it is absolute (a relative one is to be ignored),
// else ~/.config, elsewhere. Fails, saying which variables are missing, when
// there is none.
base::Result<std::string> ConfigHome();

}  // namespace platform
