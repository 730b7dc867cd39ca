// What the preferences file says in the terms of the system it runs on: the
// template that Create writes (kTemplate, declared in config.h) and what the
// terminal setting may name. One file per system, picked by the build.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace config {

// The reason a terminal setting (not empty, as written in the file) names no
// terminal this system can start, or none.
base::Error checkTerminal(const std::string& terminal);

// The terminal setting as the callers get it after loading.
std::string keptTerminal(std::string_view terminal);

}  // namespace config
