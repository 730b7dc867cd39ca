#include "tui/draw.h"

#include "base/quote.h"
#include "termui/style.h"
#include "tui/styles.h"

namespace tui {

std::string safe(std::string_view s) { return base::TerminalSafe(s); }

std::string line(const std::string& text, int width) { return termui::Truncate(text, width); }

std::string header(const std::string& subtitle, int width) {
  return line(" " + styles().titleStyle.Render("quelvo") + "  " + subtitle, width) + "\n\n";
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

}  // namespace tui
