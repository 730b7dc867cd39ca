// The pieces of Run that tests drive one by one: reading and merging the
// preferences. (The option parser is in cli/options.h.)
#pragma once

#include "cli/cli.h"
#include "config/config.h"
#include "platform/console.h"

namespace cli {

// The preferences through ops.loadPrefs, with warnings on `err`; never fails.
::config::Config readPrefs(platform::Stream& err, const Operations& ops);

// `c` with the preferences stored and, unless it lists applications, merged.
Options withPrefs(Options c, const ::config::Config& prefs);

}  // namespace cli
