// Starting other programs for a folder or a file the user has chosen (the file
// manager, an editor, a terminal) and copying a path to the clipboard. Every
// operation returns as soon as the new process exists: nothing waits for the
// started program, reads its output or looks at its exit code. The module
// keeps no state and reads no configuration: callers hand in the editor and
// terminal settings as text.
//
// On Windows: Explorer, Visual Studio Code or the configured editor, Windows
// Terminal / PowerShell / cmd, Notepad, CF_UNICODETEXT. On Linux the same
// operations use the desktop's facilities: xdg-open for folders and files,
// the configured terminal, $TERMINAL or x-terminal-emulator, wl-copy / xclip
// / the terminal's OSC 52.
#pragma once

#include <string>

#include "base/error.h"

namespace launch {

// Puts `text` on the clipboard as Unicode text, replacing what was there.
base::Error CopyPath(const std::string& text);

// The file manager showing `folder`.
base::Error Explorer(const std::string& folder);

// The file manager with the executable `exe` selected (Linux: its folder
// opened), or showing `dir` when `exe` is empty. The arguments are an
// application's Dir and Exe.
base::Error ShowApp(const std::string& dir, const std::string& exe);

// VS Code (editor empty or "code" in any case) on `path`, or the configured
// editor: "." inside the folder, or the file's name inside the file's folder.
base::Error Editor(const std::string& editor, const std::string& path);

// The terminal of kind `kind` in `folder`: on Windows "wt", "cmd", "pwsh" or
// "powershell", on Linux a terminal program's name or path; empty for the
// default. A kind that does not start is replaced silently by the default
// terminal.
base::Error TerminalWith(const std::string& kind, const std::string& folder);

// The default terminal in `folder`: PowerShell ("pwsh.exe", else
// "powershell.exe"); on Linux $TERMINAL, else x-terminal-emulator.
base::Error Terminal(const std::string& folder);

// The system's own editor on the text file `file`: Notepad on Windows, the
// desktop's default application for it (xdg-open) on Linux.
base::Error SystemEditor(const std::string& file);

// Every "program not found" error wraps this one.
extern const base::Error ErrNotFound;
// Every refusal of an argument that cmd.exe would not take as plain text
// (when the program is a batch file) wraps this one.
extern const base::Error ErrUnsafeArgument;
// "no se encontró Visual Studio Code"
extern const base::Error ErrVSCodeNotFound;

}  // namespace launch
