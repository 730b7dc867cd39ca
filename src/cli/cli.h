// The command line: options, preferences, dispatch to the commands.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "config/config.h"
#include "platform/console.h"
#include "query/query.h"
#include "search/size.h"

namespace apps {
struct App;
}

namespace cli {

// The options of one run, built once by parseArgs and passed by value. (The
// preferences of the configuration file are ::config::Config, kept in prefs.)
struct Options {
  std::string term;                    // from -n/--name or the loose words
  std::string root = "%USERPROFILE%";  // as typed; resolved by the road that uses it
  bool all = false;                    // include hidden and system folders
  bool open = false;                   // open the first result / the first app's location
  bool version = false;
  std::string modified;  // period as typed
  bool projects = false;
  bool apps = false;
  bool size = false;                 // measure and sort by size
  std::string cdFile;                // change-directory file (interactive mode)
  std::vector<std::string> exclude;  // folder names neither shown nor entered
  bool editConf = false;             // --config
  bool json = false;
  bool rootSet = false;    // -p/--path appeared on the command line
  ::config::Config prefs;  // preferences from the configuration file

  query::Kind kind() const;
};

// The outside effects of the command line, swapped by tests.
struct Operations {
  std::function<base::Result<std::vector<apps::App>>(const std::function<bool(std::string_view)>& filter)> findApps;
  std::function<base::Error(const std::string& folder)> openFolder;  // Explorer on a folder
  std::function<base::Error(const apps::App& app)> revealApp;        // Explorer with the exe selected
  std::function<std::unique_ptr<search::Sizer>(const base::CancelToken&)> newSizer;
  std::function<base::Result<::config::Config>()> loadPrefs;
  std::function<base::Error(const std::string& editor, const std::string& file)> openConfig;
};

// The operations in force; set to the real ones at start.
Operations& ops();

// Runs the program with the arguments (without the program name) and returns
// the exit code.
int Run(const std::vector<std::string>& args, platform::Stream& out, platform::Stream& err, const std::string& version);

}  // namespace cli
