// The steps of a folder or project search from the command line (runSearch
// in cli/commands.h), apart so that each can be driven on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "cli/cli.h"
#include "cli/output.h"
#include "search/search.h"
#include "search/size.h"

namespace cli {

// Yields the next result, or nothing once the walk is over.
using NextFunc = std::function<std::optional<search::Result>()>;

// Results from `queue`: one that is ready is taken at once; when none is, the
// buffer is flushed before waiting, so what was printed reaches the console
// while the walk looks for more.
NextFunc nextResult(search::ResultQueue& queue, BufferedStream& buf);

// Drains `next`: without a sizer every result is printed as it arrives; with
// one, results are kept (returned in arrival order) and each is handed to the
// sizer. With `open`, the first result is opened (ops.openFolder) the moment
// it arrives. The outcome holds the count, the opened path and the opening
// error.
std::pair<std::vector<search::Result>, Outcome> collect(Printer& p, const NextFunc& next, search::Sizer* sizer,
                                                        const Options& opt, const Operations& ops);

struct SizedTotals {
  bool sized = false;
  std::int64_t bytes = 0;
  std::int64_t files = 0;
};

// Prints the table of sizes, largest first; after Ctrl+C it prints the results
// unmeasured, in arrival order, and reports no table.
SizedTotals showSized(const base::CancelToken& token, Printer& p, const std::vector<search::Result>& results,
                      const std::vector<search::SizeInfo>& infos);

// Result i with size i, sorted stably by bytes, largest first.
std::vector<Sized> bySize(const std::vector<search::Result>& results, const std::vector<search::SizeInfo>& infos);

// Sum of Bytes and sum of Files.
std::pair<std::int64_t, std::int64_t> totals(const std::vector<Sized>& list);

// Interrupted whatever was found, else NotFound for no result, else Success.
ExitCode exitCode(bool interrupted, std::int64_t count);

}  // namespace cli
