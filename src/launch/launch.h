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

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// ---- Building blocks, public so that tests can check them without starting
// ---- anything.

// Creation flags (Windows). A console program gets a console window of its
// own instead of sharing quelvo's; a batch file runs in cmd.exe without any
// window; every child starts with the system's default error mode, not the
// one quelvo sets for itself.
inline constexpr std::uint32_t kCreateNewConsole = 0x00000010;
inline constexpr std::uint32_t kCreateNoWindow = 0x08000000;
inline constexpr std::uint32_t kCreateDefaultErrorMode = 0x04000000;

// One process to start.
struct Command {
  std::string Program;            // a name looked up on PATH, or a path
  std::vector<std::string> Args;  // behind the program name
  std::string Dir;                // working folder; empty: inherit quelvo's
  // Windows only: the console flags the description fixes (the terminals);
  // unset, they follow from the program file (console program, batch file).
  std::optional<std::uint32_t> Flags;
  std::optional<std::string> Literal;  // Windows command line handed over verbatim
};

using Starter = std::function<base::Error(const Command&)>;

// The Windows quoting of one argument (the rules CommandLineToArgvW undoes)
// and the whole command line of `cmd`: its Literal when set, else the program
// and the arguments each quoted and joined by single spaces.
std::string quoteArg(std::string_view arg);
std::string commandLine(const Command& cmd);

// Batch files (.cmd, .bat) run only inside cmd.exe, which parses their
// command line again: & | < > ( ) ^ split or redirect commands, %NAME% is
// replaced by a variable's value. So a batch file is started as
//   "<system>\cmd.exe" /d /e:on /v:off /s /c ""<batch>" "<arg>" ..."
// with its full path, never a bare name that cmd.exe would look up again
// (in the working folder first), and every text quoted by batchQuote.
bool isBatchFile(std::string_view program);

// `text` as one word of a cmd.exe line that cmd.exe reads as plain text: in
// double quotes, where & | < > ( ) ^ and spaces are ordinary characters.
// Quotes do not stop the expansion of %NAME%, so each percent sign is
// written as "%%cd:~,%" (see launch.cpp), which cmd.exe turns back into the
// one sign with extensions on (/e:on). "!" is plain because delayed
// expansion is off (/v:off). Backslashes before the closing quote are
// doubled, as CommandLineToArgvW expects. None for a text holding a double
// quote or a control character other than tab (a line break would end the
// command): no quoting makes those safe.
std::optional<std::string> batchQuote(std::string_view text);

// The cmd.exe command line above for the batch file at `script` and the
// arguments of `cmd`; an error wrapping ErrUnsafeArgument when an argument
// (or the path) cannot be quoted, or when `cmd` carries a literal line.
base::Result<std::string> batchCommandLine(const std::string& cmdExe, const std::string& script, const Command& cmd);

// Creates the process described by `cmd` and lets it go.
base::Error start(const Command& cmd);

// The descriptions of the operations above.
Command explorerCmd(const std::string& folder);
Command showAppCmd(const std::string& dir, const std::string& exe);
Command systemEditorCmd(const std::string& file);
// The terminal of a configured kind; none when the kind names no terminal of
// this platform (on Linux the Windows kinds: the default terminal serves
// them).
std::optional<Command> terminalKindCmd(const std::string& kind, const std::string& folder);
// The default terminals in the order they are tried.
std::vector<Command> terminalCmds(const std::string& folder);
base::Result<Command> editorCmd(const std::string& editor, const std::string& path);
// The path of VS Code's program, or ErrVSCodeNotFound.
base::Result<std::string> findVSCode();

// Terminal and TerminalWith with the starter replaced.
base::Error terminal(const std::string& folder, const Starter& run);
base::Error terminalWith(const std::string& kind, const std::string& folder, const Starter& run);

}  // namespace launch
