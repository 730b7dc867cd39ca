// The results screen: the rows received so far, moving through them, and the
// ways back to the form or out of the program.
#include <algorithm>

#include "humanize/humanize.h"
#include "tui/tui.h"
#include "tui/view_internal.h"

namespace tui {

int model::listHeight() const { return std::max(height - 7, 1); }

void model::moveCursor(int step) {
  const int n = static_cast<int>(results.size());
  if (n == 0) return;
  cursor = std::clamp(cursor + step, 0, n - 1);
  const int h = listHeight();
  if (cursor < offset)
    offset = cursor;
  else if (cursor >= offset + h)
    offset = cursor - h + 1;
}

void model::showApps(std::vector<apps::App> list, const base::Error& err) {
  searching = false;
  elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);
  if (!err.empty()) {
    status = "No se pudieron buscar las apps: " + err.message();
    statusErr = true;
    return;
  }
  appList = std::move(list);
  results.clear();
  for (const apps::App& a : appList) results.push_back(search::Result{a.Dir, ""});
}

std::pair<model, Cmd> model::updateResults(const termui::KeyMsg& key) const {
  const std::string name = keyName(key);
  const int n = static_cast<int>(results.size());
  const int h = listHeight();
  model m = *this;
  if (name == "up") m.moveCursor(-1);
  else if (name == "down") m.moveCursor(1);
  else if (name == "pgup") m.moveCursor(-h);
  else if (name == "pgdown") m.moveCursor(h);
  else if (name == "home") m.moveCursor(-n);
  else if (name == "end") m.moveCursor(n);
  else if (name == "left" || name == "backspace") {
    m.cancelSearch();
    m.gen++;
    m.searching = false;
    m.screen = screenForm;
    return m.setFocus(fieldTerm);
  } else if (name == "q" || name == "esc") {
    m.cancelSearch();
    m.cancelDetails();
    return {std::move(m), termui::Quit()};
  }
  return {std::move(m), {}};
}

std::string model::viewResults() const {
  const palette& p = styles();
  std::string out = header(p.boldStyle.Render(safe(query.Describe())));
  const int h = listHeight();
  const int n = static_cast<int>(results.size());
  for (int i = offset; i < std::min(n, offset + h); ++i) {
    const search::Result& r = results[static_cast<std::size_t>(i)];
    std::string row = (i == cursor ? p.accentStyle.Render("► ") : "  ") + safe(r.Path);
    if (!r.Project.empty()) row += "  " + p.okStyle.Render(safe(r.Project));
    out += line(" " + row) + "\n";
  }
  for (int i = std::max(n - offset, 0); i < h; ++i) out += "\n";
  std::string stats = " " + (searching ? spinner.View() + " " : std::string()) +
                      p.okStyle.Render(humanize::Int(n)) + p.mutedStyle.Render(" encontradas");
  out += "\n" + line(stats) + "\n";
  out += line(status.empty() ? "" : "   " + (statusErr ? p.errorStyle : p.okStyle).Render(safe(status))) + "\n";
  out += line(help({"↑↓", "moverse", "←", "volver", "Esc", "salir"}));
  return out;
}

}  // namespace tui
