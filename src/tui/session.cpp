// The work of a search off the event loop: the walk and its batches, the
// application search and the size computations.
#include "tui/session.h"

#include "config/recent.h"
#include "platform/files.h"
#include "search/verdict.h"

namespace tui {

namespace {

constexpr std::size_t kBatchMax = 500;

constexpr auto kBatchWait = std::chrono::milliseconds(30);

}  // namespace

RunningWalk::~RunningWalk() {
  source.cancel();
  // Joining the walk's threads can take as long as a listing: not here.
  if (reaper) reaper->take(std::make_shared<search::Walk>(std::move(walk)));
}

bool Session::takes(const ResultsMsg& batch) const { return batch.gen == gen; }

bool Session::takes(const RememberedMsg& found) const { return found.gen == gen; }

bool Session::takes(const AppsMsg& found) const { return found.gen == gen; }

bool Session::takes(const DetailsMsg& details) const { return details.gen == detailsGen; }

void Session::cancelWalk() {
  // A signal only: the walk's threads are joined by the reaper once no copy
  // of the session holds the walk any more.
  if (walk) walk->source.cancel();
  walk = nullptr;
}

Cmd Session::start(const Search& s, const FindApps& find) {
  cancelWalk();
  gen++;
  pending = nullptr;
  if (s.query.Kind == query::Kind::Apps) {
    // The application search cannot be cancelled; its answer is dropped
    // once the generation has moved on.
    return findApps(
        find, [bound = s.query](std::string_view name) { return bound.Match(name); }, gen);
  }
  auto running = std::make_shared<RunningWalk>();
  running->reaper = reaper;
  search::Options opts = s.query.Options(s.scope);
  // The remembered folders are looked up beside the walk, never before it:
  // their answer comes long before the first batch, which waits up to 30 ms
  // for company; should it come later, the rows still go on top (Results).
  Cmd early = remembered && !remembered->empty() ? foresee(opts, remembered, gen, running->source.token()) : Cmd();
  running->walk = search::Start(running->source.token(), std::move(opts));
  pending = running->walk.results;
  walk = std::move(running);
  return termui::Batch<Msg>({std::move(early), waitForResults(pending, gen)});
}

void Session::chose(const std::string& path) {
  if (!remembered) return;
  // As the file records it.
  remembered = std::make_shared<const std::vector<std::string>>(config::RecentAfterChoosing(*remembered, path));
}

void Session::abandon() {
  cancelWalk();
  gen++;
}

void Session::stop() {
  cancelWalk();
  if (detailsSource) detailsSource->cancel();
  detailsSource = nullptr;
}

Cmd Session::measure(const std::string& path) {
  if (detailsSource) detailsSource->cancel();
  detailsSource = std::make_shared<base::CancelSource>();
  detailsGen++;
  return tui::measure(path, detailsGen, detailsSource->token());
}

std::shared_ptr<const search::Stats> Session::stats() const { return walk ? walk->walk.stats : nullptr; }

Cmd findApps(FindApps find, apps::NameFilter filter, std::int64_t gen) {
  return Cmd([find = std::move(find), filter = std::move(filter), gen]() -> Msg {
    AppsMsg msg;
    msg.gen = gen;
    auto found = find ? find(filter) : base::Result<std::vector<apps::App>>(base::Fail("acción no disponible"));
    if (found) msg.list = std::move(*found);
    else msg.err = found.error();
    return msg;
  });
}

Cmd waitForResults(std::shared_ptr<search::ResultQueue> queue, std::int64_t gen) {
  return termui::Stream<Msg>([queue = std::move(queue), gen](const termui::Send<Msg>& send) -> Msg {
    // Results are taken from the queue in runs, never one at a time: a walk
    // that finds much fills the queue faster than a reader of single values
    // wakes, and its workers would wait for each of them. Each batch goes
    // out as soon as it is complete, and the next one is gathered while the
    // event loop takes it in: the walk waits for the screen only once the
    // screen has fallen several batches behind.
    for (;;) {
      ResultsMsg msg;
      msg.gen = gen;
      std::vector<search::Result>& batch = msg.results;
      batch.reserve(kBatchMax);
      bool open = queue->recvInto(batch, kBatchMax, 1);
      const auto deadline = std::chrono::steady_clock::now() + kBatchWait;
      while (open && batch.size() < kBatchMax && std::chrono::steady_clock::now() < deadline)
        open = queue->recvInto(batch, kBatchMax, kBatchMax - batch.size(), deadline);
      if (!open) {
        msg.done = true;
        return msg;
      }
      send(std::move(msg));
    }
  });
}

Cmd foresee(search::Options opts, std::shared_ptr<const std::vector<std::string>> paths, std::int64_t gen,
            base::CancelToken token) {
  return Cmd([opts = std::move(opts), paths = std::move(paths), gen, token = std::move(token)]() -> Msg {
    // A remembered folder may be on a drive that has lost its medium.
    const platform::QuietDrives quiet;
    return RememberedMsg{gen, search::WouldReportAll(token, opts, *paths)};
  });
}

Cmd measure(std::string path, std::int64_t gen, base::CancelToken token) {
  return Cmd([path = std::move(path), gen, token = std::move(token)]() -> Msg {
    DetailsMsg msg;
    msg.gen = gen;
    msg.path = path;
    // The folder may be on a drive that has lost its medium meanwhile.
    const platform::QuietDrives quiet;
    auto mod = platform::ModTime(path);
    if (!mod) {
      msg.err = mod.error();
      return msg;
    }
    msg.mod = *mod;
    msg.info = search::Size(token, path);
    return msg;
  });
}

}  // namespace tui
