// The texts that name a thing of the system the program runs on: Windows
// names its own (Explorer, %USERPROFILE%, drive letters, %APPDATA%), Linux
// its own (the file manager, ~, ~/.config). One table per system, picked by
// the build, so that printers never test which system they are on.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Descriptions of the help text are written as lines ("\n" between them)
// already wrapped for the help's description column; the printer indents
// the continuation lines.
struct Wording {
  std::string_view system;       // the help's title: "... de carpetas para <system>"
  std::string_view installNote;  // the help's lines about qv and qcd
  std::string_view pathHelp;     // -p/--path: the default root and the path forms accepted
  std::string_view allHelp;      // -a/--all: what counts as hidden
  std::string_view appsHelp;     // --apps: where applications come from, what -o opens
  std::string_view configHelp;   // --config: where the file lives
  std::string_view openHelp;     // -o/--open: what opens the first match
  std::string_view examples;     // the help's example command lines, one a line
  std::string_view hiddenKinds;  // the report header's name for what -a includes
  std::string_view hiddenHint;   // the form's hint beside the hidden-folders switch
  std::string_view pathHint;     // the form's placeholder for a location typed by hand: the forms it takes
  std::string_view openedLabel;  // the report's field for the folder that -o opened
  std::string_view fileManager;  // the program that opens folders, after "abrir" or "en"
  // The results screen's help line (every line fits 80 columns): what Enter
  // does ("abrir en el Explorador") and what "e" does ("Explorador").
  std::string_view enterKeyHelp;
  std::string_view fileManagerKey;
};

// The texts of the system this build runs on.
const Wording& Words();

// The name of the editor that `editor` (the preference: empty or "code" for
// VS Code, else a program's name or path) starts, as the screens show it.
// Windows always says "VS Code"; Linux names the configured program.
std::string EditorName(std::string_view editor);

}  // namespace platform
