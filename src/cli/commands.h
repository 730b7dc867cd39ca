// The commands Run dispatches to. Each returns the exit code that Run returns.
#pragma once

#include <string>
#include <string_view>

#include "base/cancel.h"
#include "cli/cli.h"
#include "platform/console.h"
#include "query/query.h"

namespace cli {

// A folder or project search under an already resolved root: Success,
// NotFound or Interrupted.
ExitCode runSearch(const base::CancelToken& token, const std::string& root, platform::Stream& out,
                   platform::Stream& err, const Options& opt, const query::Query& q, const Operations& ops);

// --apps: Success, NotFound, or Failure when the list cannot be read.
ExitCode runApps(platform::Stream& out, platform::Stream& err, const Options& opt, const query::Query& q,
                 const Operations& ops);

// --config: create the file from the template when missing and open it.
ExitCode runConfig(platform::Stream& out, platform::Stream& err, const Operations& ops);

// The full-screen mode, with the query Run built from `opt` (or why it could
// not): 0, or 2 without a terminal or with a root or period that is no good.
int runInteractive(platform::Stream& out, platform::Stream& err, const std::string& version, const Options& opt,
                   const base::Result<query::Query>& q);

void printUsage(platform::Stream& s);

// `prefix` and `text` on one line; the text (a message that may quote a path,
// a term or a name from outside) escaped like the results, so it cannot drive
// the terminal.
void writeLine(platform::Stream& s, std::string_view prefix, std::string_view text);
// "error: no se pudo abrir" and the file manager's name, with the cause.
void openFailed(platform::Stream& err, const base::Error& e);
// The error and the hint to the help; returns Failure.
ExitCode usageError(platform::Stream& err, const base::Error& e);

}  // namespace cli
