// Drawing the results screen. Pure functions of the model; only the visible
// rows are drawn, so the cost of a frame does not grow with the list.
#include <utf8proc.h>

#include <algorithm>
#include <string>

#include "base/path.h"
#include "base/utf8.h"
#include "humanize/humanize.h"
#include "platform/wording.h"
#include "termui/style.h"
#include "tui/tui.h"
#include "tui/view_internal.h"

namespace tui {

int nameWidth(int width) { return std::clamp(2 * width / 5, 12, 40); }

std::string truncateLeft(const std::string& s, int k) {
  if (k < 4) return "";
  if (termui::Width(s) <= k) return s;
  // Drop characters from the front until the rest fits beside the marker;
  // marks that combine with a dropped character go with it.
  std::size_t i = 0;
  while (i < s.size() && termui::Width(std::string_view(s).substr(i)) > k - 3) i += base::DecodeRune(s, i).size;
  while (i < s.size()) {
    const base::Rune r = base::DecodeRune(s, i);
    if (termui::Width(std::string_view(s).substr(i, r.size)) != 0) break;
    i += r.size;
  }
  return "..." + s.substr(i);
}

std::string capitalize(const std::string& s) {
  if (s.empty()) return s;
  const base::Rune r = base::DecodeRune(s, 0);
  if (!r.valid) return s;
  std::string out;
  base::AppendRune(out, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(r.cp))));
  return out + s.substr(r.size);
}

Model::RowParts Model::resultParts(int i) const {
  const auto idx = static_cast<std::size_t>(i);
  if (idx < appList.size()) return {safe(appList[idx].Name), "", safe(appList[idx].Dir)};
  const search::Result& r = results[idx];
  return {safe(base::path::BaseName(r.Path)), safe(r.Project), safe(base::path::Parent(r.Path))};
}

std::string Model::resultLine(int i, int w) const {
  const Palette& p = styles();
  RowParts parts = resultParts(i);
  const std::string left = termui::PadRight(termui::Truncate(parts.name, w, "..."), w);
  std::string tag = parts.tag;
  if (!tag.empty()) tag += "  ";
  const std::string dir = truncateLeft(parts.dir, width - w - termui::Width(tag) - 6);
  if (i == cursor) return p.selectedStyle.Render(termui::PadRight(" ► " + left + "  " + tag + dir, width));
  const std::string styledTag = tag.empty() ? "" : p.okStyle.Render(tag);
  return line("   " + p.boldStyle.Render(left) + "  " + styledTag + p.mutedStyle.Render(dir));
}

std::string Model::resultsTitle() const {
  const Palette& p = styles();
  std::string t = p.boldStyle.Render(safe(capitalize(query.Describe())));
  if (query.kind == query::KindApps) return t + " entre los programas instalados";
  t += " en " + safe(root);
  if (hidden) t += p.mutedStyle.Render(" (con ocultas)");
  return t;
}

std::vector<std::string> Model::emptyLines() const {
  const Palette& p = styles();
  if (searching) return {"   " + p.mutedStyle.Render("Buscando...")};
  std::string message = "No se encontró ninguna carpeta con ese nombre.";
  std::string tip = "Pulsa ← para cambiar la búsqueda: prueba otra ubicación, otra fecha o incluir las ocultas.";
  if (query.kind == query::KindProjects) {
    message = "No se encontró ningún proyecto.";
  } else if (query.kind == query::KindApps) {
    message = "No se encontró ninguna app con ese nombre.";
    tip = "Pulsa ← para cambiar la búsqueda.";
  }
  return {"   " + p.warnStyle.Render(message), "   " + p.mutedStyle.Render(tip)};
}

std::string Model::statsLine() const {
  const Palette& p = styles();
  const auto n = static_cast<std::int64_t>(results.size());
  const std::string found = query.Found(n);
  // The walk's tasks count while we draw: the counters are atomic.
  const std::int64_t scanned = stats ? stats->Scanned() : 0;
  const std::int64_t denied = stats ? stats->Denied() : 0;
  std::string extra;
  if (query.kind != query::KindApps) extra = " · " + humanize::Int(scanned) + " analizadas";
  if (denied > 0) extra += " · " + humanize::Int(denied) + " sin acceso";
  if (n > 0) extra += " · " + std::to_string(cursor + 1) + "/" + std::to_string(n);
  if (searching) return " " + spinner.View() + " Buscando... " + found + p.mutedStyle.Render(extra);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  extra += " · " + humanize::Int(ms) + " ms";
  return " " + p.okStyle.Render(found) + p.mutedStyle.Render(extra);
}

std::string Model::viewResults() const {
  const Palette& p = styles();
  std::string out = header(resultsTitle());
  const int h = listHeight();
  const int n = static_cast<int>(results.size());
  int written = 0;
  if (n > 0) {
    const int w = nameWidth(width);
    for (int i = offset; i < std::min(n, offset + h); ++i, ++written) out += resultLine(i, w) + "\n";
  } else {
    for (const std::string& t : emptyLines()) {
      out += line(t) + "\n";
      ++written;
    }
  }
  for (; written < h; ++written) out += "\n";
  out += "\n" + line(statsLine()) + "\n";
  std::string st;
  if (!status.empty()) st = " " + (statusErr ? p.errorStyle : p.okStyle).Render(safe(status));
  out += line(st) + "\n";
  const platform::Wording& words = platform::Words();
  if (!cdFile.empty()) {
    out += line(help({"↑↓", "moverse", "Enter", "entrar en la carpeta", "←", "nueva búsqueda", "Esc", "salir"})) + "\n";
    out += line(help({"e", std::string(words.fileManagerKey), "c", "copiar ruta", "v", editorName, "t", "terminal", "d",
                      "tamaño y fecha"}));
  } else {
    out +=
        line(help({"↑↓", "moverse", "Enter", std::string(words.enterKeyHelp), "←", "nueva búsqueda", "Esc", "salir"})) +
        "\n";
    out += line(help({"c", "copiar ruta", "v", editorName, "t", "terminal", "d", "tamaño y fecha"}));
  }
  return out;
}

}  // namespace tui
