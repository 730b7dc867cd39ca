// The work of a search off the event loop: the walk and its batches, the
// application search and the size computations.
#include "tui/session.h"

#include "platform/files.h"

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

SessionStep Session::Update(const ResultsMsg& batch) const {
  // The walk's one command sends every batch: nothing to ask for here.
  return {*this, {}, batch.gen == gen};
}

SessionStep Session::Update(const AppsMsg& found) const { return {*this, {}, found.gen == gen}; }

SessionStep Session::Update(const DetailsMsg& details) const { return {*this, {}, details.gen == detailsGen}; }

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
  if (s.query.kind == query::KindApps) {
    // The application search cannot be cancelled; its answer is dropped
    // once the generation has moved on.
    return findApps(
        find, [bound = s.query](std::string_view name) { return bound.Match(name); }, gen);
  }
  auto running = std::make_shared<RunningWalk>();
  running->reaper = reaper;
  running->walk = search::Start(running->source.token(), s.query.Options(s.scope));
  pending = running->walk.results;
  walk = std::move(running);
  return waitForResults(pending, gen);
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
