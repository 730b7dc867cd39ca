// What env.h adds on Windows, for the registry's values.
#pragma once

#include <string>

namespace platform {

// `s` with its %NAME% references expanded by the system
// (ExpandEnvironmentStringsW), as the shell expands a REG_EXPAND_SZ value;
// `s` unchanged when that fails.
std::wstring ExpandEnvironment(const std::wstring& s);

}  // namespace platform
