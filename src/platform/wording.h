// Texts that name a thing of the system the program runs on. Windows keeps
// the texts it has always shown; Linux names its own things.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct Wording {
  // The file manager, after "en" or "abrir": "el Explorador".
  std::string_view fileManager;
  // What Enter does on the results screen, in its help line: "abrir en el
  // Explorador". Every help line fits 80 columns.
  std::string_view openHelp;
  // What "e" does, in the help line beside the other keys: "Explorador".
  std::string_view fileManagerKey;
};

const Wording& Words();

// The name of the editor that `editor` (the preference: empty or "code" for
// VS Code, else a program's name or path) starts, as the screens show it.
// Windows always says "VS Code"; Linux names the configured program.
std::string EditorName(std::string_view editor);

}  // namespace platform
