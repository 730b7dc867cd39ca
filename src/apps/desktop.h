// Freedesktop desktop entries (.desktop files), the installed applications of
// a Linux desktop. Parsing is pure and portable; finding the files and the
// programs they start lives in apps_posix.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace apps {

// The keys of a desktop entry's [Desktop Entry] group that matter here, with
// the string escapes (\s \n \t \r \\) already resolved.
struct DesktopEntry {
  std::string type;
  std::string name;
  std::string exec;
  std::string path;
  bool noDisplay = false;
  bool hidden = false;
};

// The [Desktop Entry] group of a file's text; none when the group is absent.
// Other groups (actions) and localised keys are ignored; of a repeated key
// the first one counts.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text);

// The program of an Exec line: its first word, unquoted, with field codes
// (%f, %U, ...) removed. Empty when there is none or the quoting is broken.
std::string execProgram(std::string_view exec);

}  // namespace apps
