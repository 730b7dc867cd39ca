// Internals of apps shared by the platform files and the tests: the records
// read from the system, the path tests and clean-up steps, and the assembly
// of the final list. Assembly is pure apart from the file-system probe, which
// the tests replace.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/apps.h"

namespace apps {

// One uninstall entry as registered.
struct Entry {
  std::string name;
  std::string installLocation;
  std::string displayIcon;
  std::string uninstall;
  std::string publisher;
  std::string version;
  bool hidden = false;  // a system component, an update or a child entry
};

// One Start-menu shortcut.
struct Shortcut {
  std::string name;    // file name without extension, trimmed
  std::string target;  // target path, environment references expanded
};

// What the assembly asks the disk. Both get a path that passed `usable`.
// isFile: an existing regular file, links followed; isDir: an existing folder.
struct Probe {
  std::function<bool(const std::string&)> isDir;
  std::function<bool(const std::string&)> isFile;
};

// The real disk of this platform.
Probe diskProbe();

// Text helpers.
std::string trimSpace(std::string_view s);

// Path tests and clean-up steps.

// Paths are taken apart by base::path's rules, and every comparison of
// paths below, and of folders in `finish`, is by base::path::FolderKey: on
// Windows, where these paths are texts that installers wrote into the
// registry and into shortcuts, either separator and any letter case name one
// file; on Linux '/' alone separates and names are compared exactly.
bool rejected(std::string_view path);
bool usable(std::string_view path);
bool isDir(const Probe& probe, const std::string& path);
bool isFile(const Probe& probe, const std::string& path);
bool isExe(std::string_view path);
bool isUninstaller(std::string_view path);
bool within(std::string_view path, std::string_view folder);
std::string cleanPath(std::string_view text);
std::optional<std::string> quoted(std::string_view text);
std::string iconFile(std::string_view text);
std::string commandExe(std::string_view text);
std::string baseName(std::string_view path);
std::string exeName(std::string_view path);
// The folder of an absolute path (a root keeps its separator).
std::string dirOf(std::string_view path);

// Assembly steps.
std::vector<std::string> existingExes(const std::vector<std::string>& paths, const Probe& probe);
std::vector<Shortcut> existingLinks(const std::vector<Shortcut>& links, const Probe& probe);
std::string mainExe(const Entry& e, const std::string& registeredDir, const Probe& probe);
std::string fallbackDir(const Entry& e, const Probe& probe);
std::optional<App> fromEntry(const Entry& e, const Probe& probe);
void withAppPath(App& app, const std::vector<std::string>& exes);
bool accepts(const App& app, const NameFilter& filter);
std::vector<App> finish(std::vector<App> list, const NameFilter& filter);
std::vector<App> build(const std::vector<Entry>& entries, const std::vector<std::string>& appPaths,
                       const std::vector<Shortcut>& links, const NameFilter& filter, const Probe& probe);

}  // namespace apps
