// Drawing the form, and the pieces the results screen shares with it. Every
// function here is pure: the model is drawn in full after every update.
#include <algorithm>

#include "base/quote.h"
#include "base/utf8.h"
#include "termui/style.h"
#include "tui/tui.h"
#include "tui/view_internal.h"

namespace tui {

namespace {

// "%-11s": padded on the right to 11 characters, never cut.
std::string padLabel(const std::string& label) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < label.size(); i += base::DecodeRune(label, i).size) ++chars;
  std::string out = label;
  if (chars < 11) out.append(11 - chars, ' ');
  return out;
}

}  // namespace

std::string safe(std::string_view s) { return base::TerminalSafe(s); }

std::string Model::line(const std::string& text) const { return termui::Truncate(text, width); }

std::string Model::header(const std::string& subtitle) const {
  return line(" " + styles().titleStyle.Render("quelvo") + "  " + subtitle) + "\n\n";
}

int Model::valueWidth() const {
  int w = 0;
  for (const KindOption& k : kKinds) w = std::max(w, termui::Width(k.label));
  for (const Location& l : locations) w = std::max(w, termui::Width(safe(l.Label)));
  for (const DateOption& d : dates) w = std::max(w, termui::Width(safe(d.label)));
  return w;
}

std::string selector(const std::string& value, bool active, int w) {
  const std::string pad(static_cast<std::size_t>(std::max(w - termui::Width(value), 0)), ' ');
  if (!active) return "  " + value + pad + "  ";
  const Palette& p = styles();
  return p.accentStyle.Render("◄ ") + p.boldStyle.Render(value) + pad + p.accentStyle.Render(" ►");
}

std::string Model::formRow(Field f, const std::string& label, const std::string& value, const std::string& hint) const {
  const Palette& p = styles();
  std::string lab = padLabel(label);
  std::string marker = "  ";
  if (f == focus) {
    marker = p.accentStyle.Render("► ");
    lab = p.accentStyle.Render(lab);
  }
  std::string row = " " + marker + lab + value;
  if (!hint.empty()) row += "  " + p.mutedStyle.Render(hint);
  return row;
}

std::string Model::optionRow(Field f, const std::string& label, const std::string& value, const std::string& hint,
                             int w) const {
  if (!applies(f))
    return line("   " +
                styles().mutedStyle.Render(padLabel(label) + selector(value, false, w) + "  no se aplica a las apps"));
  return line(formRow(f, label, selector(value, f == focus, w), hint));
}

std::string help(const std::vector<std::string>& pairs) {
  const Palette& p = styles();
  std::string out = " ";
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (i > 0) out += p.mutedStyle.Render("   ");
    out += p.keyStyle.Render(pairs[i]) + " " + p.mutedStyle.Render(pairs[i + 1]);
  }
  return out;
}

std::string Model::viewForm() const {
  const Palette& p = styles();
  std::string v = version;
  if (!v.empty() && v[0] >= '0' && v[0] <= '9') v = "v" + v;
  std::string out = header(p.mutedStyle.Render(v));

  out += line(formRow(FieldTerm, "Buscar", input.View(), "")) + "\n";
  const int w = valueWidth();
  if (!locations.empty()) {
    const Location& l = locations[static_cast<std::size_t>(locIndex)];
    out += optionRow(FieldLocation, "Ubicación", safe(l.Label), safe(l.Path), w) + "\n";
  }
  const KindOption& k = kKinds[static_cast<std::size_t>(kindIndex)];
  out += optionRow(FieldKind, "Tipo", k.label, k.hint, w) + "\n";
  out += optionRow(FieldDate, "Modificada", safe(dates[static_cast<std::size_t>(dateIndex)].label),
                   "fecha de modificación de la carpeta", w) +
         "\n";
  out += optionRow(FieldHidden, "Ocultas", hidden ? "Sí" : "No", "carpetas ocultas y de sistema", w) + "\n";
  out += "\n";
  if (!formErr.empty()) out += line("   " + p.errorStyle.Render(formErr)) + "\n\n";
  out += line(help({"↑↓", "moverse", "←→", "cambiar opción", "Enter", "buscar", "Esc", "salir"}));
  return out;
}

}  // namespace tui
