// The road into the full-screen mode: the console check, the start-up root
// and period, then the interactive program.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/time.h"
#include "cli/commands.h"
#include "pathutil/pathutil.h"
#include "period/period.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tui/tui.h"

namespace cli {

namespace {

// How long leaving waits for the work the session abandoned: a cancelled walk
// or size computation ends within milliseconds unless a listing is held in
// the kernel (a network share, a sleeping disk), and the shell's prompt must
// not wait for that.
constexpr std::chrono::milliseconds kSettleBudget{250};

// The period's error, as the query built from the options tells it. The
// query judges the term first: one refused for its term (this road is taken
// with a change-directory file whatever the query's error, and the form
// shows that error) has not looked at the period yet.
base::Error periodError(const Options& cfg, const base::Result<query::Query>& q) {
  if (q || cfg.modified.empty()) return {};
  if (Is(q.error(), period::ErrInvalidPeriod)) return q.error();
  if (auto r = period::Parse(cfg.modified, base::Now()); !r) return r.error();
  return {};
}

// The search the command line asks for, to preset the form with: the root
// resolved (the option's default preselects no location), the period good.
base::Result<tui::SearchRequest> startRequest(const Options& cfg, const base::Result<query::Query>& q) {
  tui::SearchRequest r{cfg.term, cfg.kind(), cfg.modified, query::Scope{"", cfg.all, cfg.exclude, false}};
  if (cfg.root != pathutil::DefaultRoot()) {
    auto root = pathutil::Resolve(cfg.root);
    if (!root) return base::Fail(root.error());
    r.Scope.Root = *root;
  }
  if (base::Error e = periodError(cfg, q); !e.empty()) return base::Fail(std::move(e));
  return r;
}

}  // namespace

int runInteractive(platform::Stream& out, platform::Stream& err, const std::string& version, const Options& cfg,
                   const base::Result<query::Query>& q) {
  if (!platform::IsInteractive(out)) return usageError(err, base::Error("el modo interactivo requiere una terminal"));

  auto request = startRequest(cfg, q);
  if (!request) return usageError(err, request.error());
  tui::StartOptions opts;
  opts.Search = std::move(*request);
  opts.Prefs = cfg.prefs;
  if (!cfg.cdFile.empty()) {
    opts.WriteCdFile = [file = cfg.cdFile](const std::string& path) {
      // Exactly the path: UTF-8, no line break, no byte-order mark; replaced
      // whole, never left half-written.
      return platform::WriteFileAtomic(file, path, 0600);
    };
  }

  // The terminal is restored and the chosen folder written when Run returns.
  tui::Ending ending = tui::Run(version, opts);
  int code = 0;
  if (!ending.err.empty()) {
    writeLine(err, "error: ", ending.err.message());
    code = ExitCode::Failure;
  }
  if (!ending.Settle(kSettleBudget)) {
    // Something is still blocked in the system: a folder listing, a size
    // computation or the application search, all of which only read. The
    // change-directory file is written; the recent folders are written
    // through a temporary file and a rename, so never half; the streams
    // write straight to their files. Ending now runs no destructor that
    // would wait for the blocked threads or free what they still use.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}

}  // namespace cli
