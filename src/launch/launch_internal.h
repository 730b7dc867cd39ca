// The building blocks of launch's operations, apart so that tests can check
// them without starting anything: the descriptions of the processes, the
// quoting of their command lines, and what launch.cpp needs from the platform
// (launch_windows.cpp and launch_posix.cpp define that part).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "launch/launch.h"

namespace launch {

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

enum class EntryKind { Missing, File, Folder };

// What `path` names, following links; an entry whose metadata cannot be read
// counts as missing.
EntryKind entryKind(const std::string& path);

// The program file that `name` denotes: a name without a folder part is
// searched in the absolute folders of PATH (never in the current folder), a
// path is taken as it is; on Windows each PATHEXT extension is tried too.
std::optional<std::string> lookPath(const std::string& name);

// Windows only. The PATH look-up asks for each candidate's own attributes
// (FILE_ATTRIBUTE_*, links not followed; none when it does not exist), so a
// reparse point that cannot be opened, such as the app-execution aliases
// "wt.exe" and a Store "pwsh.exe", still counts as a program file. Tests
// stand in for the system's answer.
using AttributeReader = std::function<std::optional<std::uint32_t>(const std::string& path)>;
std::optional<std::string> lookPath(const std::string& name, const AttributeReader& attributes);

// Windows only: the program file a command's program denotes: lookPath,
// and for a bare name that is not found there, the App Paths keys as the
// shell reads them (an installer may register a program only there).
std::optional<std::string> findProgram(const std::string& name);

// Windows only. A registry key below HKEY_CURRENT_USER or
// HKEY_LOCAL_MACHINE; tests point the App Paths look-up at keys of their own.
enum class Hive { CurrentUser, LocalMachine };
struct RegistryKey {
  Hive hive;
  std::string path;
};
// HKCU's App Paths key, then HKLM's.
std::vector<RegistryKey> appPathsKeys();
// The program registered for `name` (a bare name; ".exe" appended when it
// has no extension) under the first of `keys` whose subkey names one that
// exists: the subkey's default value, REG_EXPAND_SZ expanded, quotes
// removed.
std::optional<std::string> appPath(const std::string& name, const std::vector<RegistryKey>& keys,
                                   const AttributeReader& attributes);

// Windows only: the Subsystem field of a program file's PE header (2 for a
// windowed program, 3 for a console program); none when the file cannot be
// read as an image.
std::optional<std::uint16_t> peSubsystem(const std::string& path);

// Windows only. What CreateProcessW is handed for a command: the program
// file (the system's cmd.exe for a batch file), the command line, the
// working folder and the creation flags.
struct ProcessSpec {
  std::string Program;      // as the command names it, for messages
  std::string Application;  // full path
  std::string Line;
  std::string Dir;
  std::uint32_t Flags = 0;
};
base::Result<ProcessSpec> processSpec(const Command& cmd);

// Windows only: creates the process of a spec and lets it go. start(cmd)
// hands the spec to the system; tests stand in for the system call.
using ProcessCreator = std::function<base::Error(const ProcessSpec&)>;
base::Error start(const Command& cmd, const ProcessCreator& create);

// Windows only, for tests: starts `cmd` as start() does and waits for the
// process to end, giving its exit code.
base::Result<std::uint32_t> startAndWait(const Command& cmd);

// Windows only. Opens the clipboard for `owner` (a window of quelvo's own:
// with none, the system lets the clipboard be emptied but not written),
// trying again while another program holds it, for up to kClipboardPatience.
// `open` is OpenClipboard; tests stand in for it.
inline constexpr std::chrono::milliseconds kClipboardPatience{1000};
using ClipboardOpener = std::function<bool(void* owner)>;
bool openClipboard(void* owner, const ClipboardOpener& open);

// Linux only: the clipboard helper to run (wl-copy under Wayland, xclip
// under X, when installed), and the terminal sequence that sets the clipboard
// without one (OSC 52, the text in base64).
std::optional<Command> clipboardCmd();
std::string osc52(std::string_view text);

// Shared by both platforms (launch.cpp).

// The start error of a program that is not found: wraps ErrNotFound.
base::Error notFound(const std::string& program);
// The start error of a program the system refused, with the system's reason.
base::Error startFailed(const std::string& program, const std::string& reason);

}  // namespace launch
