// Starting searches and collecting their answers off the event loop.
#include "tui/tui.h"

#include <cstdio>

#include "base/cancel.h"
#include "base/text.h"
#include "base/time.h"
#include "period/period.h"
#include "platform/files.h"

namespace tui {

namespace {

constexpr std::size_t kBatchMax = 500;

constexpr auto kBatchWait = std::chrono::milliseconds(30);

}  // namespace

std::pair<Model, Cmd> Model::startSearch() const {
  const std::string term(base::TrimSpace(input.Value()));
  const query::Kind k = kind();
  const std::string periodText = k == query::KindApps ? "" : dates[static_cast<std::size_t>(dateIndex)].value;

  auto q = query::New(term, k, periodText, base::Now());
  if (!q) {
    Model m = *this;
    if (is(q.error(), query::ErrNothingToSearch)) {
      m.formErr = "Escribe el nombre (o parte del nombre) de la carpeta que buscas, o elige Proyectos o una fecha.";
      return m.setFocus(FieldTerm);
    }
    m.formErr = q.error().message();
    return m.setFocus(is(q.error(), period::ErrInvalidPeriod) ? FieldDate : FieldTerm);
  }

  if (k == query::KindApps) {
    Model m = *this;
    m.cancelSearch();
    m = m.begin(*q, "");
    const query::Query bound = m.query;
    Cmd cmd = findApps(
        m.acts.findApps, [bound](std::string_view name) { return bound.Match(name); }, m.gen);
    return m.withSpinner(std::move(cmd));
  }

  if (locations.empty()) {
    Model m = *this;
    m.formErr = "No hay ubicaciones disponibles para buscar.";
    return {std::move(m), {}};
  }

  Model m = *this;
  m.cancelSearch();
  const std::string rootPath = m.locations[static_cast<std::size_t>(m.locIndex)].Path;
  // Folders inside a reported folder are reported too: no pruning.
  auto walk = std::make_shared<RunningWalk>();
  walk->reaper = m.reaper;
  walk->walk = search::Start(walk->source.token(), q->Options(query::Scope{rootPath, m.hidden, m.exclude, false}));

  m = m.begin(*q, rootPath);
  m.pending = walk->walk.results;
  m.stats = walk->walk.stats;
  m.walk = std::move(walk);
  return m.withSpinner(waitForResults(m.pending, m.gen));
}

Model Model::begin(query::Query q, std::string rootPath) const {
  Model m = *this;
  m.gen++;
  m.pending = nullptr;
  m.stats = nullptr;
  m.query = std::move(q);
  m.root = std::move(rootPath);
  m.results.clear();
  m.appList.clear();
  m.cursor = 0;
  m.offset = 0;
  m.searching = true;
  m.started = std::chrono::steady_clock::now();
  m.status.clear();
  m.formErr.clear();
  m.screen = ScreenResults;
  m.input.Blur();
  return m;
}

std::pair<Model, Cmd> Model::withSpinner(Cmd cmd) const {
  if (ticking) return {*this, std::move(cmd)};
  Model m = *this;
  m.ticking = true;
  Cmd tick = m.spinner.Tick();
  return {std::move(m), termui::Batch({std::move(cmd), std::move(tick)})};
}

Cmd findApps(std::function<base::Result<std::vector<apps::App>>(const apps::NameFilter&)> find, apps::NameFilter filter,
             std::int64_t gen) {
  return Cmd([find = std::move(find), filter = std::move(filter), gen]() -> termui::Msg {
    AppsMsg msg;
    msg.gen = gen;
    auto found = find(filter);
    if (found) msg.list = std::move(*found);
    else msg.err = found.error();
    return msg;
  });
}

Cmd waitForResults(std::shared_ptr<search::ResultQueue> queue, std::int64_t gen) {
  return Cmd([queue = std::move(queue), gen]() -> termui::Msg {
    ResultsMsg msg;
    msg.gen = gen;
    auto first = queue->recv();
    if (!first) {
      msg.done = true;
      return msg;
    }
    msg.results.push_back(std::move(*first));
    const auto deadline = std::chrono::steady_clock::now() + kBatchWait;
    while (msg.results.size() < kBatchMax) {
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) break;
      bool timedOut = false;
      auto next = queue->recvFor(left, &timedOut);
      if (timedOut) break;
      if (!next) {
        msg.done = true;
        break;
      }
      msg.results.push_back(std::move(*next));
    }
    return msg;
  });
}

Cmd measure(std::string path, std::int64_t gen, base::CancelToken token) {
  return Cmd([path = std::move(path), gen, token = std::move(token)]() -> termui::Msg {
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

std::string formatDate(base::Time t) {
  using namespace std::chrono;
  const std::int64_t utc = floor<seconds>(t.time_since_epoch()).count();
  const sys_seconds local{seconds(utc + period::LocalZone(utc))};
  const sys_days day = floor<days>(local);
  const year_month_day ymd{day};
  const hh_mm_ss hms{local - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u/%02u/%04d %02d:%02d", static_cast<unsigned>(ymd.day()),
                static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()), static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()));
  return buf;
}

}  // namespace tui
