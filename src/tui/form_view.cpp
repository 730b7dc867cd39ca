// Drawing the form. Pure: the form is drawn in full after every update.
#include <algorithm>

#include "platform/wording.h"
#include "termui/style.h"
#include "tui/draw.h"
#include "tui/form.h"
#include "tui/styles.h"

namespace tui {

namespace {

// The labels are padded to 11 columns and never cut.
constexpr int kLabelWidth = 11;

}  // namespace

int Form::valueWidth() const {
  int w = 0;
  for (const KindOption& k : kKinds) w = std::max(w, termui::Width(k.label));
  for (const Location& l : locations) w = std::max(w, termui::Width(safe(l.Name)));
  w = std::max(w, termui::Width(kTypedLocation));
  for (const DateOption& d : dates) w = std::max(w, termui::Width(safe(d.label)));
  return w;
}

std::string selector(const std::string& value, bool active, int w) {
  if (!active) return "  " + termui::PadRight(value, w) + "  ";
  const Palette& p = styles();
  return p.accentStyle.Render("◄ ") + termui::PadRight(p.boldStyle.Render(value), w) + p.accentStyle.Render(" ►");
}

std::string Form::formRow(Field f, const std::string& label, const std::string& value, const std::string& hint) const {
  const Palette& p = styles();
  std::string lab = termui::PadRight(label, kLabelWidth);
  std::string marker = "  ";
  if (f == focus) {
    marker = p.accentStyle.Render("► ");
    lab = p.accentStyle.Render(lab);
  }
  std::string row = " " + marker + lab + value;
  if (!hint.empty()) row += "  " + p.mutedStyle.Render(hint);
  return row;
}

std::string Form::optionRow(Field f, const std::string& label, const std::string& value, const std::string& hint,
                            int w) const {
  if (!applies(f))
    return line("   " + styles().mutedStyle.Render(termui::PadRight(label, kLabelWidth) + selector(value, false, w) +
                                                   "  no se aplica a las apps"),
                width);
  return line(formRow(f, label, selector(value, f == focus, w), hint), width);
}

std::string Form::View() const {
  const Palette& p = styles();
  std::string v = version;
  if (!v.empty() && v[0] >= '0' && v[0] <= '9') v = "v" + v;
  std::string out = header(p.mutedStyle.Render(v), width);

  out += line(formRow(Field::Term, "Buscar", input.View(), ""), width) + "\n";
  const int w = valueWidth();
  if (!typedLocation()) {
    const Location& l = locations[static_cast<std::size_t>(locIndex)];
    out += optionRow(Field::Location, "Ubicación", safe(l.Name), safe(l.Path), w) + "\n";
  } else if (!applies(Field::Location)) {
    out += optionRow(Field::Location, "Ubicación", std::string(kTypedLocation), "", w) + "\n";
  } else {
    // The typed path in place of a hint, drawn by its input (unstyled).
    const std::string value = selector(std::string(kTypedLocation), focus == Field::Location, w);
    out += line(formRow(Field::Location, "Ubicación", value, "") + "  " + pathInput.View(), width) + "\n";
  }
  const KindOption& k = kKinds[static_cast<std::size_t>(kindIndex)];
  out += optionRow(Field::Kind, "Tipo", k.label, k.hint, w) + "\n";
  out += optionRow(Field::Date, "Modificada", safe(dates[static_cast<std::size_t>(dateIndex)].label),
                   "fecha de modificación de la carpeta", w) +
         "\n";
  out += optionRow(Field::Hidden, "Ocultas", hidden ? "Sí" : "No", std::string(platform::Words().hiddenHint), w) + "\n";
  out += "\n";
  if (!formErr.empty()) out += line("   " + p.errorStyle.Render(formErr), width) + "\n\n";
  out += line(help({"↑↓", "moverse", "←→", "cambiar opción", "Enter", "buscar", "Esc", "salir"}), width);
  return out;
}

}  // namespace tui
