// The roads out of Run. Each returns the exit code that Run returns.
#pragma once

#include <string>

#include "base/cancel.h"
#include "cli/cli.h"
#include "cli/console.h"
#include "query/query.h"

namespace cli {

// A folder or project search under an already resolved root: 0 found, 1 none, 130 interrupted.
int runSearch(const base::CancelToken& token, const std::string& root, Stream& out, Stream& err,
              const config& cfg, const query::Query& q);

// --apps: 0 found, 1 none, 2 when the list cannot be read.
int runApps(Stream& out, Stream& err, const config& cfg, const query::Query& q);

// --config: create the file from the template when missing and open it.
int runConfig(Stream& out, Stream& err);

// The full-screen mode.
int runInteractive(Stream& out, Stream& err, const std::string& version, const config& cfg);

void printUsage(Stream& s);
int usageError(Stream& err, const base::Error& e);

}  // namespace cli
