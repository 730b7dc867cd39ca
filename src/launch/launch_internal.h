// What launch.cpp needs from the platform (launch_windows.cpp and
// launch_posix.cpp define it); tests use it too.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "launch/launch.h"

namespace launch {

enum class EntryKind { Missing, File, Folder };

// What `path` names, following links; an entry whose metadata cannot be read
// counts as missing.
EntryKind entryKind(const std::string& path);

bool isAbsPath(std::string_view path);
// `path` made absolute against quelvo's working folder.
base::Result<std::string> absPath(const std::string& path);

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

// Windows only, for tests: starts `cmd` as start() does and waits for the
// process to end, giving its exit code.
base::Result<std::uint32_t> startAndWait(const Command& cmd);

// The value of an environment variable; unset when undefined.
std::optional<std::string> getEnv(const std::string& name);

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
