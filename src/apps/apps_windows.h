// Windows sources of installed applications: the registry's uninstall lists
// and App Paths keys, and the Start-menu shortcuts. The registry locations
// are parameters so that the tests can point them at a private test key.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "apps/apps_internal.h"
#include "base/error.h"

namespace apps {

// One registry location: a root key and the path of a subkey below it.
struct source {
  HKEY root;
  std::wstring path;
};

// The three uninstall lists and the three App Paths keys, in reading order.
const std::vector<source>& uninstallSources();
const std::vector<source>& appPathSources();

// The uninstall entries of all sources, in order. Fails only when no source
// can be listed: "no se pudo leer la lista de programas instalados: %w".
base::Result<std::vector<entry>> readUninstall(const std::vector<source>& sources);

// The non-empty default values (executable paths) of the App Paths subkeys.
std::vector<std::string> readAppPaths(const std::vector<source>& sources);

// One uninstall entry; false when its key cannot be opened.
bool readEntry(HKEY root, const std::wstring& path, entry& out);
bool isHidden(HKEY key);
base::Result<std::vector<std::wstring>> subKeys(HKEY root, const std::wstring& path);
std::string defaultValue(HKEY root, const std::wstring& path);
// A REG_SZ value as is, a REG_EXPAND_SZ value expanded; empty for anything
// else. An empty name reads the key's default value.
std::string stringValue(HKEY key, const wchar_t* name);

// The shortcuts of both Start-menu folders, all-users first.
std::vector<shortcut> readStartMenu();
// The shortcuts below `folder`, depth first, each folder in name order.
std::vector<shortcut> readShortcuts(const std::string& folder);

}  // namespace apps
