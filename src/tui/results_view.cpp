// Drawing the results screen. Pure; only the visible rows are drawn, so the
// cost of a frame does not grow with the list.
#include <algorithm>
#include <string>

#include "base/path.h"
#include "base/text.h"
#include "humanize/humanize.h"
#include "termui/style.h"
#include "tui/draw.h"
#include "tui/results.h"
#include "tui/styles.h"

namespace tui {

int nameWidth(int width) { return std::clamp(2 * width / 5, 12, 40); }

Results::RowParts Results::resultParts(int i) const {
  const auto idx = static_cast<std::size_t>(i);
  if (idx < appList.size()) return {safe(appList[idx].Name), "", safe(appList[idx].Dir)};
  const search::Result& r = rows[idx];
  return {safe(base::path::BaseName(r.Path)), safe(r.Project), safe(base::path::Parent(r.Path)),
          idx < remembered ? "reciente" : ""};
}

std::string Results::resultLine(int i, int w) const {
  const Palette& p = styles();
  RowParts parts = resultParts(i);
  const std::string left = termui::PadRight(termui::Truncate(parts.name, w, "..."), w);
  // The mark follows the project label, as in "Node.js · reciente".
  const std::string mark = parts.mark.empty() ? "" : (parts.tag.empty() ? "" : " · ") + parts.mark;
  std::string tag = parts.tag + mark;
  if (!tag.empty()) tag += "  ";
  // With fewer than 4 columns left the directory is not shown at all.
  const int room = width - w - termui::Width(tag) - 6;
  const std::string dir = room < 4 ? "" : termui::TruncateLeft(parts.dir, room, "...");
  if (i == cursor) return p.selectedStyle.Render(termui::PadRight(" ► " + left + "  " + tag + dir, width));
  std::string styledTag;
  if (mark.empty()) {
    if (!tag.empty()) styledTag = p.okStyle.Render(tag);
  } else {
    if (!parts.tag.empty()) styledTag = p.okStyle.Render(parts.tag);
    styledTag += p.accentStyle.Render(mark + "  ");
  }
  return line("   " + p.boldStyle.Render(left) + "  " + styledTag + p.mutedStyle.Render(dir), width);
}

std::string Results::resultsTitle() const {
  const Palette& p = styles();
  std::string t = p.boldStyle.Render(safe(base::Capitalize(query.Describe())));
  if (query.Kind == query::Kind::Apps) return t + " entre los programas instalados";
  t += " en " + safe(root);
  if (hidden) t += p.mutedStyle.Render(" (con ocultas)");
  return t;
}

std::vector<std::string> Results::emptyLines() const {
  const Palette& p = styles();
  if (searching) return {"   " + p.mutedStyle.Render("Buscando...")};
  std::string message = "No se encontró ninguna carpeta con ese nombre.";
  std::string tip = "Pulsa ← para cambiar la búsqueda: prueba otra ubicación, otra fecha o incluir las ocultas.";
  if (query.Kind == query::Kind::Projects) {
    message = "No se encontró ningún proyecto.";
  } else if (query.Kind == query::Kind::Apps) {
    message = "No se encontró ninguna app con ese nombre.";
    tip = "Pulsa ← para cambiar la búsqueda.";
  }
  return {"   " + p.warnStyle.Render(message), "   " + p.mutedStyle.Render(tip)};
}

std::string Results::statsLine() const {
  const Palette& p = styles();
  const auto n = static_cast<std::int64_t>(rows.size());
  const std::string found = query.Found(n);
  // The walk's tasks count while we draw: the counters are atomic.
  const std::int64_t scanned = stats ? stats->Scanned() : 0;
  const std::int64_t denied = stats ? stats->Denied() : 0;
  std::string extra;
  if (query.Kind != query::Kind::Apps) extra = " · " + humanize::Int(scanned) + " analizadas";
  if (denied > 0) extra += " · " + humanize::Int(denied) + " sin acceso";
  if (n > 0) extra += " · " + std::to_string(cursor + 1) + "/" + std::to_string(n);
  if (searching) return " " + spinner.View() + " Buscando... " + found + p.mutedStyle.Render(extra);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  extra += " · " + humanize::Int(ms) + " ms";
  return " " + p.okStyle.Render(found) + p.mutedStyle.Render(extra);
}

std::string Results::helpLine(int n) const {
  std::vector<std::string> pairs;
  for (const ResultsKey& k : resultsKeys()) {
    if (k.helpLine != n || k.helpKey.empty()) continue;
    std::string text = k.helpFor ? k.helpFor(*this) : std::string(k.helpText);
    if (text.empty()) continue;
    pairs.emplace_back(k.helpKey);
    pairs.push_back(std::move(text));
  }
  return help(pairs);
}

std::string Results::View() const {
  const Palette& p = styles();
  std::string out = header(resultsTitle(), width);
  const int h = listHeight();
  const int n = static_cast<int>(rows.size());
  int written = 0;
  if (n > 0) {
    const int w = nameWidth(width);
    for (int i = offset; i < std::min(n, offset + h); ++i, ++written) out += resultLine(i, w) + "\n";
  } else {
    for (const std::string& t : emptyLines()) {
      out += line(t, width) + "\n";
      ++written;
    }
  }
  for (; written < h; ++written) out += "\n";
  out += "\n" + line(statsLine(), width) + "\n";
  std::string st;
  if (!status.empty()) st = " " + (statusErr ? p.errorStyle : p.okStyle).Render(safe(status));
  out += line(st, width) + "\n";
  out += line(helpLine(0), width) + "\n";
  out += line(helpLine(1), width);
  return out;
}

}  // namespace tui
