// Helpers shared by the drawing files.
#pragma once

#include <string>
#include <string_view>

namespace tui {

// Text from the outside world (folder names, paths, configured labels) made
// harmless for the terminal: a name holding an escape sequence is shown, not
// obeyed.
std::string safe(std::string_view s);

}  // namespace tui
