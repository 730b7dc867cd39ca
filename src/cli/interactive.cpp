// The road into the full-screen mode: the console check, the start-up root
// and period, then the interactive program.
#include "base/time.h"
#include "cli/commands.h"
#include "platform/console.h"
#include "pathutil/pathutil.h"
#include "period/period.h"
#include "tui/tui.h"

namespace cli {

int runInteractive(platform::Stream& out, platform::Stream& err, const std::string& version, const Options& cfg) {
  if (!platform::isInteractive(out)) return usageError(err, base::Error("el modo interactivo requiere una terminal"));

  tui::StartOptions opts;
  opts.Term = cfg.term;
  opts.Hidden = cfg.all;
  opts.Kind = cfg.apps ? query::KindApps : cfg.projects ? query::KindProjects : query::KindFolders;
  opts.Modified = cfg.modified;
  opts.CdFile = cfg.cdFile;
  opts.Exclude = cfg.exclude;
  opts.Prefs = cfg.prefs;

  // The option's default preselects no location.
  if (cfg.root != pathutil::DefaultRoot()) {
    auto root = pathutil::Resolve(cfg.root);
    if (!root) return usageError(err, root.error());
    opts.Root = *root;
  }
  if (!cfg.modified.empty()) {
    if (auto r = period::Parse(cfg.modified, base::Now()); !r) return usageError(err, r.error());
  }

  if (auto e = tui::Run(version, opts); !e.empty()) {
    err.Write("error: " + e.message() + "\n");
    return 2;
  }
  return 0;
}

}  // namespace cli
