// quelvo: finds folders by name under a chosen root, as fast as the disk
// allows. This file only hands the arguments to cli::Run; the program is laid
// out by stage:
//
// - cli::Run: options, preferences, the road to take           src/cli/cli.cpp
//     - the console: standard streams, colour, Ctrl+C          src/termui/console_{windows,posix}.cpp
//     - runSearch: a folder or project search from the
//       command line, and its report                          src/cli/search_run.cpp, output.cpp
//     - runApps / runConfig: --apps and --config               src/cli/cli.cpp
// - query::New: the term, kind and period of one search        src/query/
//     - the accent- and case-folding name matcher              src/search/match.*
//     - modification periods ("hoy", "3d", "2026-09-01")       src/period/
// - search::Start: the parallel folder walker                  src/search/walk.cpp, search.h
//     - listing and classifying entries                        src/search/attrs_{windows,posix}.cpp
//     - project markers (go.mod, package.json, .git...)        src/search/projects.*
//     - folder sizes on a pool of their own                    src/search/size.*
// - pathutil::Resolve: %NAME%, ~ and drives in typed paths     src/pathutil/
// - config: the TOML preferences and the recent folders        src/config/
// - apps::Find: installed applications                         src/apps/
// - launch: Explorer, editors, terminals, the clipboard        src/launch/
// - humanize: counts and byte sizes for people                 src/humanize/
// - base: errors, UTF-8, cancellation, queues, task pool       src/base/
#include <string>
#include <vector>

#include "cli/cli.h"
#include "termui/console.h"

#include "quelvo_version.h"  // generated from the CMake project's version

namespace {

constexpr const char* kVersion = QLV_VERSION;

}  // namespace

#ifdef _WIN32
#include "base/utf16.h"

// Built with -municode: the arguments arrive as UTF-16 and become UTF-8 here,
// so names outside the ANSI code page survive.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(base::ToUtf8(argv[i]));
  return cli::Run(args, termui::StdOut(), termui::StdErr(), kVersion);
}
#else
#include <signal.h>

int main(int argc, char** argv) {
  // A closed pipe (`quelvo x | head -1`) must not end the process with
  // SIGPIPE: the write fails instead, the search stops and the exit code is
  // the one its results give. Started programs get the default back (launch).
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return cli::Run(args, termui::StdOut(), termui::StdErr(), kVersion);
}
#endif
