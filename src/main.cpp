// quelvo: finds folders by name under a chosen root, as fast as the disk
// allows. This file only hands the arguments to cli::Run; the program is laid
// out by stage, each module a folder of src/ that uses only the modules
// below it (the build enforces it):
//   cli -> tui -> query, config, apps, launch -> search, termui, pathutil,
//   period -> platform, humanize -> base
//
// - cli::Run: preferences, the command to run                 src/cli/cli.cpp
//     - the options: their table, the parser, the shells'
//       completion scripts                                    src/cli/options.cpp, completions.cpp
//     - runSearch: a folder or project search from the
//       command line, and its report (the printer)            src/cli/search_run.cpp, output.cpp
//     - runApps / runConfig: --apps and --config               src/cli/cli.cpp
//     - runInteractive: into the full-screen mode              src/cli/interactive.cpp
// - tui::Run: the interactive mode; the root routes messages  src/tui/tui.cpp
//     - the form and its drawing                               src/tui/form.cpp, form_view.cpp
//     - the results screen and its drawing                     src/tui/results.cpp, results_view.cpp
//     - searches, applications and details off the loop        src/tui/session.cpp
//     - the outside effects, called only from commands         src/tui/actions.cpp
//     - the locations the form offers                          src/tui/locations*.cpp
// - termui: the model-update-view terminal framework            src/termui/
//     - the event loop and its typed commands                  src/termui/run.h, cmd.h, runtime.cpp
//     - the terminal: raw mode, keys, drawing a grid of cells  src/termui/terminal_*.cpp, keys*.cpp, render.cpp
//     - styles, widths, text input, spinner                    src/termui/style.cpp, textinput.cpp, spinner.cpp
// - query::New: the term, kind and period of one search        src/query/
//     - the accent- and case-folding name matcher              src/search/match.*
//     - modification periods ("hoy", "3d", "2026-09-01")       src/period/
// - search::Start: the parallel folder walker                  src/search/walk.cpp, search.h
//     - the workers and the folders they share                 src/search/pool.*, waits*
//     - listing and classifying entries                        src/search/listing_{windows,posix}.cpp
//     - project markers (go.mod, package.json, .git...)        src/search/projects.*
//     - folder sizes on a pool of their own                    src/search/size.*
// - pathutil::Resolve: %NAME%, ~ and drives in typed paths     src/pathutil/
// - config: the TOML preferences and the recent folders        src/config/
// - apps::Find: installed applications                         src/apps/
// - launch: Explorer, editors, terminals, the clipboard        src/launch/
// - humanize: counts and byte sizes for people                 src/humanize/
// - platform: the one layer over the system: environment,      src/platform/
//   files, console streams and Ctrl+C, processors
// - base: errors, UTF-8, text and path rules, JSON strings,    src/base/
//   cancellation, queues, threads and the reaper of the work
//   a stopped search leaves behind
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/console.h"
#include "platform/files.h"

#include "quelvo_version.h"  // generated from the CMake project's version

namespace {

constexpr const char* kVersion = QLV_VERSION;

}  // namespace

#ifdef _WIN32
#include "base/utf16.h"

// Built with -municode: the arguments arrive as UTF-16 and become UTF-8 here,
// so names outside the ANSI code page survive.
int wmain(int argc, wchar_t** argv) {
  // Looking at a drive with no medium (an empty card reader, a DVD drive)
  // must fail like any other error, never stop the search on a system
  // dialog.
  platform::QuietDrives::ForProcess();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(base::ToUtf8(argv[i]));
  return cli::Run(args, platform::StdOut(), platform::StdErr(), kVersion, cli::SystemOperations());
}
#else
#include <signal.h>

int main(int argc, char** argv) {
  // A closed pipe (`quelvo x | head -1`) must not end the process with
  // SIGPIPE: the write fails instead, the search stops and the exit code is
  // the one its results give. Started programs get the default back (launch).
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return cli::Run(args, platform::StdOut(), platform::StdErr(), kVersion, cli::SystemOperations());
}
#endif
