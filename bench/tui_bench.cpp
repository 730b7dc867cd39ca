// The cost of one key press on the results screen (Update + View + drawing
// into the renderer's grid and diff) on a model with few and with very many
// rows, and the cost of appending a batch of 500 rows. Both must not grow
// with the list: drawing touches only the visible rows, and model copies
// share the stored rows.
//
//   quelvo_tui_bench [SMALL] [LARGE]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/time.h"
#include "query/query.h"
#include "termui/render.h"
#include "tui/tui.h"

namespace {

using Clock = std::chrono::steady_clock;

termui::KeyMsg key(termui::KeyType t) {
  termui::KeyMsg k;
  k.type = t;
  return k;
}

struct Figures {
  double pressMicros;   // median of one key press
  double appendMicros;  // one 500-row batch appended to the full list
};

Figures measure(int rows) {
  tui::Model m = tui::newModel("bench", {{"Raíz", "/srv"}}, {});
  m = m.Update(termui::WindowSizeMsg{120, 40}).first;
  m.results.query = *query::New("informe", query::Kind::Folders, "", base::Now());
  m.results.root = "/srv";
  m.screen = tui::Screen::Results;
  m.results.searching = true;
  m.session.pending = std::make_shared<search::ResultQueue>(64);
  m.results.stats = std::make_shared<search::Stats>();

  // Fill the list the way a walk does: batches of 500 through Update.
  std::vector<search::Result> batch;
  std::vector<double> appends;
  for (int done = 0; done < rows;) {
    batch.clear();
    for (int i = 0; i < 500 && done < rows; ++i, ++done)
      batch.push_back(
          {"/srv/datos/proyectos/cliente " + std::to_string(done / 100) + "/Informe " + std::to_string(done),
           done % 7 == 0 ? "Node.js, Git" : ""});
    // Handed over, as the event loop hands every message.
    tui::Msg msg = tui::ResultsMsg{m.session.gen, batch, false};
    const auto t0 = Clock::now();
    m = m.Update(std::move(msg)).first;
    appends.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  // The quickest of the last batches, where the list is longest (the
  // quickest, as a busy machine only ever adds time).
  const std::size_t tail = std::min<std::size_t>(appends.size(), 20);
  const double appendMicros = *std::min_element(appends.end() - static_cast<std::ptrdiff_t>(tail), appends.end());
  // Somewhere in the middle of the list.
  m.results.cursor = m.results.offset = static_cast<int>(m.results.rows.size() / 2);

  termui::detail::Grid prev = termui::detail::Grid::FromText(m.View().text, m.results.width, m.results.height);
  std::vector<double> times;
  std::size_t sink = 0;
  for (int i = 0; i < 2000; ++i) {
    const auto t0 = Clock::now();
    auto [next, cmd] = m.Update(key(i % 40 < 20 ? termui::KeyType::Down : termui::KeyType::Up));
    m = std::move(next);
    const termui::View v = m.View();
    termui::detail::Grid grid = termui::detail::Grid::FromText(v.text, m.results.width, m.results.height);
    sink += termui::detail::DiffVT(&prev, grid).size();
    prev = std::move(grid);
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  if (sink == 0) std::puts("");
  return {times[times.size() / 2], appendMicros};
}

}  // namespace

int main(int argc, char** argv) {
  const int small = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int large = argc > 2 ? std::atoi(argv[2]) : 1000000;
  // Warm up, then measure each size by turns and keep the best of three runs,
  // so that a busy machine does not favour either size.
  (void)measure(small);
  Figures a{1e18, 1e18}, b{1e18, 1e18};
  for (int run = 0; run < 3; ++run) {
    const Figures x = measure(small), y = measure(large);
    a = {std::min(a.pressMicros, x.pressMicros), std::min(a.appendMicros, x.appendMicros)};
    b = {std::min(b.pressMicros, y.pressMicros), std::min(b.appendMicros, y.appendMicros)};
  }
  std::printf("%-10s %14s %18s\n", "rows", "key press (us)", "500-row batch (us)");
  std::printf("%-10d %14.1f %18.1f\n", small, a.pressMicros, a.appendMicros);
  std::printf("%-10d %14.1f %18.1f\n", large, b.pressMicros, b.appendMicros);
  std::printf("ratio %d/%d: key press %.2f, batch %.2f (target <= 1.5)\n", large, small, b.pressMicros / a.pressMicros,
              b.appendMicros / a.appendMicros);
  return 0;
}
