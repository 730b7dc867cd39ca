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

// The process's exit codes, as the help lists them. A plain enum: a road's
// code is the int the process ends with.
enum ExitCode : int {
  Success = 0,       // something was found, or the command did what it was asked
  NotFound = 1,      // the search found nothing
  Failure = 2,       // a usage or start-up error, or output that could not be written
  Interrupted = 130  // Ctrl+C stopped a search (128 + SIGINT, as shells report it)
};

// The outside effects of the command line. Run reaches them only through the
// table it is handed: the entry point hands in the system's, tests fakes.
struct Operations {
  std::function<base::Result<std::vector<apps::App>>(const std::function<bool(std::string_view)>& filter)> findApps;
  std::function<base::Error(const std::string& folder)> openFolder;  // the file manager on a folder
  std::function<base::Error(const apps::App& app)> revealApp;        // its folder, the executable selected
  std::function<std::unique_ptr<search::Sizer>(const base::CancelToken&)> newSizer;
  std::function<base::Result<::config::Config>()> loadPrefs;
  // The configured editor on the file, or the system's when none is configured.
  std::function<base::Error(const std::string& editor, const std::string& file)> openConfig;
};

// The table bound to the application finder, the launch operations, the
// sizer and the preferences file.
Operations SystemOperations();

// Runs the program with the arguments (without the program name) and returns
// the exit code (an ExitCode).
int Run(const std::vector<std::string>& args, platform::Stream& out, platform::Stream& err, const std::string& version,
        const Operations& ops);

}  // namespace cli
