// The folder or project search of the command line: start the walk, print
// (or collect and measure) the results as they arrive, then the summary.
#include "cli/search_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/reaper.h"
#include "cli/commands.h"
#include "cli/outwatch.h"

namespace cli {

namespace {

constexpr std::size_t kGather = 32;  // half the walk's queue

// How long a stopped search waits for its walk and sizer to end before the
// process ends without them, as the full-screen mode does when it is left: a
// cancelled walk ends within milliseconds unless a listing is held in the
// system (a network share, a sleeping disk), and the shell's prompt must not
// wait for that.
constexpr std::chrono::milliseconds kSettleBudget{250};

}  // namespace

NextFunc nextResult(search::ResultQueue& queue, BufferedStream& buf) {
  // Results are taken from the queue all at once, one lock for many.
  struct Batch {
    std::vector<search::Result> items;
    std::size_t next = 0;
  };
  return [&queue, &buf, batch = std::make_shared<Batch>()]() -> std::optional<search::Result> {
    if (batch->next == batch->items.size()) {
      batch->items.clear();
      batch->next = 0;
      queue.takeAll(batch->items);
      if (batch->items.empty()) {
        // The walk is busy elsewhere: show what is printed so far before
        // waiting. A millisecond's gathering is too short to see, and it
        // spares the workers waking this thread for each of many results.
        buf.Flush();
        auto r = queue.recvGathering(kGather, std::chrono::milliseconds(1));
        if (!r) return r;
        batch->items.push_back(std::move(*r));
        queue.takeAll(batch->items);
      }
    }
    return std::move(batch->items[batch->next++]);
  };
}

std::pair<std::vector<search::Result>, Outcome> collect(Printer& p, const NextFunc& next, search::Sizer* sizer,
                                                        const Options& opt, const Operations& ops) {
  std::vector<search::Result> results;
  Outcome o;
  while (auto r = next()) {
    ++o.count;
    if (sizer != nullptr) {
      sizer->Add(r->Path);
    } else {
      p.match(o.count, r->Path, r->Project);
    }
    if (opt.open && o.count == 1) {
      o.opened = r->Path;
      o.openErr = ops.openFolder(r->Path);
    }
    if (sizer != nullptr) results.push_back(std::move(*r));
  }
  return {std::move(results), std::move(o)};
}

std::vector<Sized> bySize(const std::vector<search::Result>& results, const std::vector<search::SizeInfo>& infos) {
  std::vector<Sized> list;
  list.reserve(results.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    list.push_back(Sized{results[i], i < infos.size() ? infos[i] : search::SizeInfo{}});
  }
  std::stable_sort(list.begin(), list.end(), [](const Sized& a, const Sized& b) { return a.Bytes > b.Bytes; });
  return list;
}

std::pair<std::int64_t, std::int64_t> totals(const std::vector<Sized>& list) {
  std::int64_t bytes = 0, files = 0;
  for (const Sized& s : list) {
    bytes += s.Bytes;
    files += s.Files;
  }
  return {bytes, files};
}

SizedTotals showSized(const base::CancelToken& token, Printer& p, const std::vector<search::Result>& results,
                      const std::vector<search::SizeInfo>& infos) {
  if (token.cancelled()) {
    // Sizes cut short by Ctrl+C would be wrong: show the results without them.
    std::int64_t n = 0;
    for (const search::Result& r : results) p.match(++n, r.Path, r.Project);
    return {};
  }
  const std::vector<Sized> list = bySize(results, infos);
  p.sizes(list);
  const auto [bytes, files] = totals(list);
  return {true, bytes, files};
}

ExitCode exitCode(bool interrupted, std::int64_t count) {
  if (interrupted) return ExitCode::Interrupted;
  return count == 0 ? ExitCode::NotFound : ExitCode::Success;
}

ExitCode runSearch(const base::CancelToken& token, const std::string& root, platform::Stream& out,
                   platform::Stream& err, const Options& opt, const query::Query& q, const Operations& ops) {
  const auto start = std::chrono::steady_clock::now();

  // The walk and the sizer stop on Ctrl+C, and also as soon as the output
  // takes nothing more (`| head -1`, a full disk): then no result can be
  // shown, and the code is the one the results so far give (Run turns a
  // failed write into an error).
  base::CancelSource stop;
  const base::OnCancel onInterrupt(token, [&stop] { stop.cancel(); });
  WatchedStream watched(out, [&stop] { stop.cancel(); });

  // With sizes a folder inside a reported one would be counted twice: prune.
  auto walk = std::make_shared<search::Walk>(search::Start(
      stop.token(), q.Options({.Root = root, .Hidden = opt.all, .Exclude = opt.exclude, .Prune = opt.size})));
  // Once stopped, the report waits for no listing: the walk's queue closes
  // only when its last listing is done, which a folder the system holds
  // (a network share, a sleeping disk) can put off for a minute. Closed from
  // here, the queue hands over what it holds and then ends the reading; the
  // walk's sends give up.
  const base::OnCancel stopReading(stop.token(), [results = walk->results] { results->close(); });

  BufferedStream buf(watched, kOutputBufferBytes);
  const std::unique_ptr<Printer> p = newPrinter(buf, opt.json);
  p->header(q.Describe(), root, opt.all);

  std::unique_ptr<search::Sizer> sizer;
  if (opt.size) sizer = ops.newSizer(stop.token());

  auto [results, o] = collect(*p, nextResult(*walk->results, buf), sizer.get(), opt, ops);
  o.query = q;

  if (sizer && !results.empty()) {
    const std::vector<search::SizeInfo> infos = sizer->Wait();
    const SizedTotals t = showSized(stop.token(), *p, results, infos);
    o.sized = t.sized;
    o.totalBytes = t.bytes;
    o.totalFiles = t.files;
  }

  o.scanned = walk->stats->Scanned();
  o.denied = walk->stats->Denied();
  o.interrupted = token.cancelled();
  o.elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);

  p->summary(o);
  buf.Flush();

  if (!o.openErr.empty()) openFailed(err, o.openErr);
  const ExitCode code = exitCode(o.interrupted, o.count);
  if (stop.cancelled()) {
    // The walk's or the sizer's threads may still sit in a listing. They are
    // left to a reaper, which joins them if they end soon; if they don't,
    // the process ends now. What still runs only reads; the report is
    // written, and the streams write straight to their files. Ending this
    // way runs no destructor that would wait for the blocked threads or free
    // what they still use.
    base::Reaper reaper;
    reaper.take(std::move(walk));
    reaper.take(std::shared_ptr<search::Sizer>(std::move(sizer)));
    if (!reaper.finish(kSettleBudget)) {
      std::fflush(nullptr);
      std::_Exit(code);
    }
  }
  return code;
}

}  // namespace cli
