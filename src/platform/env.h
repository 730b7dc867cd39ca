// The environment and the home folder. Text is UTF-8 on both platforms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace platform
