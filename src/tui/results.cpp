// The results screen's keys, one table that Update and the help lines both
// read: moving through the rows, and what the user asks for on the selected
// row or to leave.
#include "tui/results.h"

#include <algorithm>

#include "base/path.h"
#include "humanize/humanize.h"
#include "period/period.h"
#include "platform/wording.h"
#include "tui/styles.h"

namespace tui {

termui::Spinner Results::newSpinner() {
  using namespace std::chrono_literals;
  return termui::Spinner({"|", "/", "-", "\\"}, 100ms, styles().accentStyle);
}

int Results::listHeight() const { return std::max(height - 7, 1); }

void Results::moveCursor(int step) {
  const int n = static_cast<int>(rows.size());
  if (n == 0) return;
  cursor = static_cast<int>(std::clamp<long long>(static_cast<long long>(cursor) + step, 0, n - 1));
  const int h = listHeight();
  if (cursor < offset) offset = cursor;
  else if (cursor >= offset + h) offset = cursor - h + 1;
}

void Results::resize(int newWidth, int newHeight) {
  width = newWidth;
  height = newHeight;
  // A taller list area shows rows from further up rather than blank lines;
  // a shorter one may leave the selection below it, and scrolls as a step of
  // nothing does, the selection on the last row shown.
  const int n = static_cast<int>(rows.size());
  offset = std::clamp(offset, 0, std::max(n - listHeight(), 0));
  moveCursor(0);
}

const search::Result& Results::selected() const { return rows[static_cast<std::size_t>(cursor)]; }

Intent Results::intent(Intent::Act act) const {
  Intent i{act, selected().Path, std::nullopt};
  if (static_cast<std::size_t>(cursor) < appList.size()) i.app = appList[static_cast<std::size_t>(cursor)];
  return i;
}

std::pair<Results, Cmd> Results::begin(query::Query q, std::string rootPath, bool withHidden,
                                       std::shared_ptr<const search::Stats> counters) const {
  Results r = *this;
  r.query = std::move(q);
  r.root = std::move(rootPath);
  r.hidden = withHidden;
  r.stats = std::move(counters);
  r.rows.clear();
  r.remembered = 0;
  r.appList.clear();
  r.cursor = 0;
  r.offset = 0;
  r.searching = true;
  r.started = std::chrono::steady_clock::now();
  // The outcome of the last action goes; statusErr need not, with no status.
  r.status.clear();
  // The ticks keep themselves going while the search runs (see Update).
  if (r.ticking) return {std::move(r), {}};
  r.ticking = true;
  Cmd tick = r.spinner.Tick();
  return {std::move(r), std::move(tick)};
}

void Results::finish() {
  searching = false;
  elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);
}

void Results::append(std::vector<search::Result> batch, bool done) {
  // The walk reaches the remembered folders too: each is shown once. Without
  // remembered rows the batch goes in as one run.
  auto from = batch.begin();
  for (auto it = batch.begin(); it != batch.end(); ++it) {
    if (!isRemembered(it->Path)) continue;
    rows.append(std::make_move_iterator(from), std::make_move_iterator(it));
    from = it + 1;
  }
  rows.append(std::make_move_iterator(from), std::make_move_iterator(batch.end()));
  if (done) finish();
}

// The remembered rows are spelt as the walk spells the same folders (the
// root as given, then the names as listed; search::WouldReport), so the same
// folder is the same text: comparing texts against at most 20 of them keeps
// each row's cost small and allocates nothing.
bool Results::isRemembered(const std::string& path) const {
  for (std::size_t i = 0; i < remembered; ++i) {
    if (rows[i].Path == path) return true;
  }
  return false;
}

void Results::showRemembered(const std::vector<search::Result>& found) {
  if (found.empty() || remembered > 0) return;
  if (rows.empty()) {
    rows.append(found);
    remembered = found.size();
    return;
  }
  // Batches of the walk came first (a slow look-up): the remembered rows
  // still go on top, and the walk's rows of the same folders go. A selection
  // the user has moved stays on its row, where it was on the screen; one
  // still on the first row takes the first remembered folder.
  const bool moved = cursor != 0 || offset != 0;
  const std::string selectedPath = selected().Path;
  RowList merged;
  merged.append(found);
  remembered = found.size();
  int newCursor = 0;
  for (const search::Result& r : rows) {
    const auto same =
        std::find_if(found.begin(), found.end(), [&r](const search::Result& f) { return f.Path == r.Path; });
    if (r.Path == selectedPath) {
      newCursor = static_cast<int>(same != found.end() ? same - found.begin() : merged.size());
    }
    if (same == found.end()) merged.add(r);
  }
  rows = std::move(merged);
  if (moved) {
    offset = std::max(offset + newCursor - cursor, 0);
    cursor = newCursor;
  }
  moveCursor(0);
}

void Results::showApps(std::vector<apps::App> list, const base::Error& err) {
  finish();
  if (!err.empty()) {
    showStatus("No se pudieron buscar las apps: " + err.message(), true);
    return;
  }
  appList = std::move(list);
  rows.clear();
  for (const apps::App& a : appList) rows.add(search::Result{a.Dir, ""});
}

void Results::showStatus(std::string text, bool failed) {
  status = std::move(text);
  statusErr = failed;
}

void Results::showDetails(const std::string& path, const search::SizeInfo& info, base::Time mod,
                          const base::Error& err) {
  const std::string name(base::path::BaseName(path));
  if (!err.empty()) {
    showStatus("No se pudo leer " + name + ": " + err.message(), true);
    return;
  }
  // The date on the local clock of the time it names.
  const std::int64_t utc = std::chrono::floor<std::chrono::seconds>(mod.time_since_epoch()).count();
  std::string text = name + ": " + humanize::Bytes(info.Bytes) + " en " +
                     humanize::Count(info.Files, "archivo", "archivos") + " · modificada el " +
                     humanize::DateTime(mod, period::LocalZone(utc));
  if (info.Denied >= 1) text += " · " + humanize::Int(info.Denied) + " carpetas sin acceso";
  showStatus(std::move(text), false);
}

ResultsStep Results::Update(const termui::SpinnerTickMsg& tick) const {
  Results r = *this;
  if (!r.searching) {
    // The chain of ticks ends here until the next search starts one.
    r.ticking = false;
    return {std::move(r)};
  }
  Cmd next = r.spinner.Update(tick);
  return {std::move(r), std::move(next)};
}

namespace {

std::string chooseHelp(const Results& r) {
  return std::string(r.entersFolder ? "entrar en la carpeta" : platform::Words().enterKeyHelp);
}

// Without a change-directory file Enter opens the folder already: the help
// names "e" only when Enter enters it.
std::string openHelp(const Results& r) {
  return r.entersFolder ? std::string(platform::Words().fileManagerKey) : std::string();
}

std::string editorHelp(const Results& r) { return r.editorName; }

}  // namespace

const std::vector<ResultsKey>& resultsKeys() {
  using termui::KeyType;
  using enum KeyAction;
  static const std::vector<ResultsKey> keys = {
      {{{KeyType::Up}}, Up, "↑↓", 0, "moverse"},
      {{{KeyType::Down}}, Down},
      {{{KeyType::PgUp}}, PageUp},
      {{{KeyType::PgDown}}, PageDown},
      {{{KeyType::Home}}, First},
      {{{KeyType::End}}, Last},
      {{{KeyType::Enter}, {KeyType::Right}}, Choose, "Enter", 0, {}, chooseHelp},
      {{{KeyType::Left}, {KeyType::Backspace}}, Back, "←", 0, "nueva búsqueda"},
      {{{KeyType::Esc}, {KeyType::Runes, "q"}}, Quit, "Esc", 0, "salir"},
      {{{KeyType::Runes, "e"}}, Open, "e", 1, {}, openHelp},
      {{{KeyType::Runes, "c"}}, Copy, "c", 1, "copiar ruta"},
      {{{KeyType::Runes, "v"}}, Editor, "v", 1, {}, editorHelp},
      {{{KeyType::Runes, "t"}}, Terminal, "t", 1, "terminal"},
      {{{KeyType::Runes, "d"}}, Details, "d", 1, "tamaño y fecha"},
  };
  return keys;
}

ResultsStep Results::Update(const termui::KeyMsg& key) const {
  const auto& keys = resultsKeys();
  const auto pressed = std::find_if(keys.begin(), keys.end(), [&key](const ResultsKey& k) {
    return std::any_of(k.keys.begin(), k.keys.end(), [&key](const Keystroke& s) { return s.matches(key); });
  });
  if (pressed == keys.end()) return {*this};

  using Act = Intent::Act;
  const int n = static_cast<int>(rows.size());
  const int h = listHeight();
  Results r = *this;
  // The acts on a row need one; on an empty list they do nothing.
  auto on = [&r, n](Act act) -> ResultsStep {
    if (n == 0) return {std::move(r)};
    Intent i = r.intent(act);
    return {std::move(r), {}, std::move(i)};
  };
  switch (pressed->action) {
    case KeyAction::Up: r.moveCursor(-1); break;
    case KeyAction::Down: r.moveCursor(1); break;
    case KeyAction::PageUp: r.moveCursor(-h); break;
    case KeyAction::PageDown: r.moveCursor(h); break;
    case KeyAction::First: r.moveCursor(-n); break;
    case KeyAction::Last: r.moveCursor(n); break;
    case KeyAction::Choose: return on(Act::Choose);
    case KeyAction::Back:
      // The rows stay until the next search begins; the form does not show them.
      r.searching = false;
      return {std::move(r), {}, Intent{Act::Back, "", std::nullopt}};
    case KeyAction::Quit: return {std::move(r), {}, Intent{Act::Quit, "", std::nullopt}};
    case KeyAction::Open: return on(Act::Open);
    case KeyAction::Copy: return on(Act::Copy);
    case KeyAction::Editor: return on(Act::Editor);
    case KeyAction::Terminal: return on(Act::Terminal);
    case KeyAction::Details:
      if (n == 0) break;
      r.showStatus("Calculando el tamaño de " + std::string(base::path::BaseName(r.selected().Path)) + "...", false);
      return on(Act::Details);
  }
  return {std::move(r)};
}

}  // namespace tui
