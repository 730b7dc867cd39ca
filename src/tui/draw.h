// The drawing pieces both screens share: the header, lines cut at the
// window's edge, help lines, and text from the outside world made harmless.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tui {

// Text from the outside world (folder names, paths, configured labels) made
// harmless for the terminal: a name holding an escape sequence is shown, not
// obeyed.
std::string safe(std::string_view s);

// `text` cut to `width` columns, with no marker at the cut.
std::string line(const std::string& text, int width);

// The header line (the program's name and `subtitle`) and an empty line.
std::string header(const std::string& subtitle, int width);

// A help line: key names and their descriptions, alternately.
std::string help(const std::vector<std::string>& pairs);

}  // namespace tui
