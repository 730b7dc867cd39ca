// Installed applications: the programs registered for uninstalling, the App
// Paths executables and the Start-menu shortcuts on Windows; the freedesktop
// desktop entries on Linux. Both end in one de-duplicated, sorted list.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace apps {

// One installed application.
struct App {
  std::string Name;       // display name
  std::string Dir;        // the application's folder; never empty
  std::string Exe;        // full path of the main executable; empty when none could be chosen
  std::string Publisher;  // maker, trimmed; may be empty
  std::string Version;    // version text, trimmed; may be empty
};

// A name filter: true keeps the application. An empty function keeps all.
using NameFilter = std::function<bool(std::string_view)>;

// The installed applications whose name (or main executable's name without
// extension) passes `filter`, sorted by name and folder. The only error is
// "no se pudo leer la lista de programas instalados: %w", when none of the
// system's lists of installed programs can be read.
base::Result<std::vector<App>> Find(const NameFilter& filter);

}  // namespace apps
