// Windows sources of installed applications: the registry's uninstall lists
// and App Paths keys, and the Start-menu shortcuts. The registry locations
// are parameters so that the tests can point them at a private test key.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/apps_internal.h"
#include "apps/lnk.h"
#include "base/error.h"

namespace apps {

// One registry location: a root key and the path of a subkey below it.
// `view32`: a path under WOW6432Node, where 32-bit programs register.
struct Source {
  HKEY root;
  std::wstring path;
  bool view32 = false;
};

// The three uninstall lists and the three App Paths keys, in reading order.
const std::vector<Source>& uninstallSources();
const std::vector<Source>& appPathSources();

// The uninstall entries of all sources, in order. Fails only when no source
// can be listed: "no se pudo leer la lista de programas instalados: %w".
base::Result<std::vector<Entry>> readUninstall(const std::vector<Source>& sources);

// The non-empty default values (executable paths) of the App Paths subkeys.
std::vector<std::string> readAppPaths(const std::vector<Source>& sources);

// One uninstall entry; false when its key cannot be opened. `view32` as in
// `source`, for every function below.
bool readEntry(HKEY root, const std::wstring& path, Entry& out, bool view32 = false);
bool isHidden(HKEY key);
base::Result<std::vector<std::wstring>> subKeys(HKEY root, const std::wstring& path);
std::string defaultValue(HKEY root, const std::wstring& path, bool view32 = false);
// A REG_SZ value as is, a REG_EXPAND_SZ value expanded; empty for anything
// else. An empty name reads the key's default value.
std::string stringValue(HKEY key, const wchar_t* name, bool view32 = false);

// A REG_EXPAND_SZ value's text, ready for the system's expansion. A 32-bit
// program's value that says %ProgramFiles% or %CommonProgramFiles% means
// the (x86) folder, where the system puts 32-bit programs; quelvo, a 64-bit
// program, would read the 64-bit folder. So in the 32-bit view those two
// references become %ProgramFiles(x86)% and %CommonProgramFiles(x86)%,
// found as the system's expansion finds references.
std::wstring for32BitView(std::wstring_view text);

// The system's ANSI code page, in which shortcuts store their single-byte
// strings: the machine's own, not CP_ACP, which quelvo's manifest turns
// into UTF-8 for quelvo alone.
unsigned systemAnsiCodePage();
// Single-byte text of `codePage` as UTF-8 (ISO 8859-1 when the system
// cannot convert it).
std::string decodeAnsi(std::string_view bytes, unsigned codePage);

// What Windows alone can tell about a shortcut; tests stand in for it.
struct LinkResolver {
  AnsiDecoder ansi;
  // The installed file behind an advertised shortcut's Windows Installer
  // descriptor (installedPath), or empty text.
  std::function<std::string(const std::string& descriptor)> installed;
};
LinkResolver systemResolver();

// The target of a shortcut's bytes: for an advertised shortcut the file its
// installer put in place; else the stored path (lnkTarget) with environment
// references expanded; else, for a shortcut that holds only an item ID
// list, the path that list names (idListTarget, read without the shell).
std::string shortcutTarget(std::string_view data, const LinkResolver& resolve);

// The path of the component an installer descriptor names, when installed
// on this machine (msi.dll, loaded on first use).
std::string installedPath(const std::string& descriptor);

// What the disk probe asks Windows; tests stand in for it.
struct DiskCalls {
  // GetDriveTypeW of the root of drive `letter` ('A' to 'Z').
  std::function<unsigned(char letter)> driveType;
  // The attributes and file type of `path`, links followed; false when it
  // cannot be opened.
  std::function<bool(const std::string& path, DWORD& attributes, DWORD& type)> attributes;
};
DiskCalls systemDiskCalls();

// The probe of the application list (diskProbe() is this with the system's
// calls). A path on a network drive is never looked at: a share that does
// not answer would hold the whole list for as long as the network waits,
// and such paths are network paths like the \\server\share ones that the
// list turns away. Nor is a path on a drive letter that does not exist.
// Each drive's type is asked once per probe.
Probe diskProbe(DiskCalls calls);

// The shortcuts of both Start-menu folders, all-users first.
std::vector<Shortcut> readStartMenu();
// The shortcuts below `folder`, depth first, each folder in name order.
std::vector<Shortcut> readShortcuts(const std::string& folder, const LinkResolver& resolve = systemResolver());

}  // namespace apps
