// The outside effects the interactive program may cause. Only commands call
// them, off the event loop; tests put fakes in their place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "apps/apps.h"
#include "base/error.h"
#include "config/config.h"

namespace tui {

using FindApps = std::function<base::Result<std::vector<apps::App>>(const apps::NameFilter& filter)>;

struct Actions {
  std::function<base::Error(const std::string& path)> explorer;
  std::function<base::Error(const std::string& path)> editor;  // the configured editor, VS Code by default
  std::function<base::Error(const std::string& path)> terminal;
  std::function<base::Error(const std::string& path)> copyPath;
  std::function<base::Error(const std::string& dir, const std::string& exe)> showApp;
  FindApps findApps;
  std::function<void(const std::string& path)> remember;
  // Writes the chosen folder to the change-directory file, whole or not at
  // all; none when the program was started without one, and choosing then
  // opens the folder instead.
  std::function<base::Error(const std::string& path)> writeCdFile;
};

// The table bound to the launch operations, the application finder and the
// recent folders (recording nothing when the preferences turn them off); it
// writes no change-directory file.
Actions actionsFor(const config::Config& prefs);

}  // namespace tui
