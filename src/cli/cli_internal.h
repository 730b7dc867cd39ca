// The pieces of Run that tests drive one by one: the option parser, the
// merging of the preferences.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "cli/cli.h"
#include "config/config.h"
#include "platform/console.h"

namespace cli {

// The parser's answer to -h/--help (and -help, --h): not a failure, a request.
extern const base::Error ErrHelp;

// The record is filled as far as parsing got; callers ignore it when err is set.
struct Parsed {
  Options opt;
  base::Error err;
};

// Options with one or two dashes, "=value", loose words before, between and
// after options (joined with spaces into the term), and "--" ending the options.
Parsed parseArgs(const std::vector<std::string>& args);

// The parser's message in Spanish; ErrHelp passes through unchanged.
base::Error translateFlagError(const base::Error& e);

// The options that make no sense with --apps; empty when there is none.
base::Error checkApps(const Options& c);

// The preferences through ops().loadPrefs, with warnings on `err`; never fails.
::config::Config readPrefs(platform::Stream& err);

// `c` with the preferences stored and, unless it lists applications, merged.
Options withPrefs(Options c, const ::config::Config& prefs);

}  // namespace cli
