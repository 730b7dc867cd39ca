// The root of the interactive program: start-up, the routing of messages to
// the form, the results screen and the session, and the commands that carry
// out what they ask for.
#include "tui/tui.h"

#include <algorithm>

#include "config/recent.h"
#include "pathutil/pathutil.h"
#include "platform/files.h"
#include "platform/wording.h"

namespace tui {

namespace {

// The outcome of a launch operation on `path` as the status line tells it.
ActedMsg acted(const std::function<base::Error(const std::string&)>& op, const std::string& path,
               const std::string& okPrefix, const std::string& errPrefix, std::int64_t gen) {
  const base::Error err = op ? op(path) : base::Error("acción no disponible");
  if (!err.empty()) return {gen, errPrefix + err.message(), true};
  return {gen, okPrefix + path, false};
}

// The operation that opens a row: the folder in the file manager, or for
// an application its executable selected there (its folder without one).
std::function<base::Error(const std::string&)> opener(const Actions& acts, const std::optional<apps::App>& app) {
  if (!app) return acts.explorer;
  return [show = acts.showApp, dir = app->Dir, exe = app->Exe](const std::string&) {
    return show ? show(dir, exe) : base::Error("acción no disponible");
  };
}

// An answer of the session's work: shown when it is for the work under way,
// dropped otherwise.
template <class Answer, class Show>
std::pair<Model, Cmd> taken(const Model& from, const Answer& answer, Show show) {
  if (!from.session.takes(answer)) return {from, {}};
  Model m = from;
  show(m.results);
  return {std::move(m), {}};
}

}  // namespace

Cmd act(std::function<base::Error(const std::string&)> op, std::string path, std::string okPrefix,
        std::string errPrefix, std::int64_t gen) {
  return Cmd([op = std::move(op), path = std::move(path), ok = std::move(okPrefix), failed = std::move(errPrefix),
              gen]() -> Msg { return acted(op, path, ok, failed, gen); });
}

Cmd keepChoice(Actions acts, std::string path, bool app) {
  return Cmd([acts = std::move(acts), path = std::move(path), app]() -> Msg {
    if (!app && acts.remember) acts.remember(path);
    return ChosenMsg{acts.writeCdFile(path)};
  });
}

Cmd locate(std::string typed, std::int64_t ticket) {
  return Cmd([typed = std::move(typed), ticket]() -> Msg {
    // A folder typed on a drive without a medium must fail, not ask.
    const platform::QuietDrives quiet;
    auto resolved = pathutil::Resolve(typed);
    if (!resolved) return LocatedMsg{ticket, "", resolved.error()};
    return LocatedMsg{ticket, std::move(*resolved), {}};
  });
}

Model newModel(const std::string& version, std::vector<Location> locations, Actions acts) {
  Model m;
  m.acts = std::move(acts);
  m.results.entersFolder = static_cast<bool>(m.acts.writeCdFile);
  m.form = newForm(version, std::move(locations));
  m.session.reaper = std::make_shared<base::Reaper>();
  return m;
}

Model Model::apply(const StartOptions& opts) const {
  Model m = *this;
  m.form = m.form.preset(opts.Search);
  if (opts.Search.AsksForSearch()) {
    auto [next, cmd] = m.onForm(m.form.submit());
    m = std::move(next);
    m.initCmd = std::move(cmd);
  }
  return m;
}

Cmd Model::Init() const { return termui::Batch<Msg>({termui::TextInput::Blink(), initCmd}); }

std::pair<Model, Cmd> Model::Update(const Msg& msg) const {
  return std::visit([this](const auto& m) { return on(m); }, msg);
}

std::pair<Model, Cmd> Model::Update(Msg&& msg) const {
  return std::visit([this](auto&& m) { return on(std::move(m)); }, std::move(msg));
}

std::pair<Model, Cmd> Model::on(const termui::KeyMsg& key) const {
  if (key.type == termui::KeyType::CtrlC) return quit();
  if (screen == Screen::Results) return onResults(results.Update(key));
  // A key while a typed location is being resolved drops the answer: the
  // user has moved on (an Enter asks again).
  Form f = form;
  f.awaiting = 0;
  return onForm(f.Update(key));
}

std::pair<Model, Cmd> Model::on(const LocatedMsg& answer) const {
  if (screen != Screen::Form) return {*this, {}};
  return onForm(form.located(answer));
}

std::pair<Model, Cmd> Model::on(const termui::WindowSizeMsg& size) const {
  Model m = *this;
  m.form.resize(size.width);
  m.results.resize(size.width, size.height);
  return {std::move(m), {}};
}

std::pair<Model, Cmd> Model::on(const termui::BlinkMsg& blink) const { return onForm(form.Update(blink)); }

std::pair<Model, Cmd> Model::on(const termui::SpinnerTickMsg& tick) const { return onResults(results.Update(tick)); }

std::pair<Model, Cmd> Model::on(ResultsMsg batch) const {
  // A million rows may come this way: a batch handed over is moved into the
  // list, not copied.
  return taken(*this, batch, [&batch](Results& r) { r.append(std::move(batch.results), batch.done); });
}

std::pair<Model, Cmd> Model::on(const RememberedMsg& found) const {
  return taken(*this, found, [&found](Results& r) { r.showRemembered(found.rows); });
}

std::pair<Model, Cmd> Model::on(const AppsMsg& found) const {
  return taken(*this, found, [&found](Results& r) { r.showApps(found.list, found.err); });
}

std::pair<Model, Cmd> Model::on(const DetailsMsg& details) const {
  return taken(*this, details,
               [&details](Results& r) { r.showDetails(details.path, details.info, details.mod, details.err); });
}

std::pair<Model, Cmd> Model::on(const ActedMsg& acted) const {
  // Rows of an abandoned search are no longer on the screen.
  if (acted.gen != session.gen) return {*this, {}};
  Model m = *this;
  m.results.showStatus(acted.status, acted.failed);
  return {std::move(m), {}};
}

std::pair<Model, Cmd> Model::on(const ChosenMsg& chosen) const {
  if (!chosen.err.empty()) {
    Model m = *this;
    m.results.showStatus("No se pudo guardar la carpeta elegida: " + chosen.err.message(), true);
    return {std::move(m), {}};
  }
  // Written: the shell changes into it once the program has ended.
  return quit();
}

termui::View Model::View() const {
  termui::View v;
  v.text = screen == Screen::Results ? results.View() : form.View();
  v.title = "quelvo";
  v.altScreen = true;
  return v;
}

std::pair<Model, Cmd> Model::onForm(FormStep step) const {
  Model m = *this;
  m.form = std::move(step.form);
  switch (step.intent) {
    case FormStep::Intent::None: break;
    // Leaving from the form cancels nothing here: Run does, once the loop has ended.
    case FormStep::Intent::Quit: return {std::move(m), termui::Batch<Msg>({std::move(step.cmd), termui::Quit()})};
    case FormStep::Intent::Search: {
      auto [next, cmd] = m.start(step.search);
      return {std::move(next), termui::Batch<Msg>({std::move(step.cmd), std::move(cmd)})};
    }
    case FormStep::Intent::Locate:
      return {std::move(m), termui::Batch<Msg>({std::move(step.cmd), locate(step.search.scope.Root, m.form.awaiting)})};
  }
  return {std::move(m), std::move(step.cmd)};
}

std::pair<Model, Cmd> Model::start(const Search& s) const {
  Model m = *this;
  Cmd first = m.session.start(s, m.acts.findApps);
  auto [r, tick] = m.results.begin(s.query, s.scope.Root, s.scope.Hidden, m.session.stats());
  m.results = std::move(r);
  m.screen = Screen::Results;
  return {std::move(m), termui::Batch<Msg>({std::move(first), std::move(tick)})};
}

std::pair<Model, Cmd> Model::quit() const {
  Model m = *this;
  m.session.stop();
  return {std::move(m), termui::Quit()};
}

std::pair<Model, Cmd> Model::onResults(ResultsStep step) const {
  using Act = Intent::Act;
  Model m = *this;
  m.results = std::move(step.results);
  const Intent& i = step.intent;
  const std::int64_t gen = m.session.gen;
  const std::string manager(platform::Words().fileManager);
  const std::string opened = "Abierto en " + manager + ": ", openFailed = "No se pudo abrir " + manager + ": ";
  const std::string& editor = m.results.editorName;
  switch (i.act) {
    case Act::None: break;
    case Act::Back: {
      // The abandoned walk's late batches carry the old generation and are
      // dropped; a size computation under way still reports.
      m.session.abandon();
      m.screen = Screen::Form;
      auto [f, blink] = m.form.setFocus(Field::Term);
      m.form = std::move(f);
      return {std::move(m), std::move(blink)};
    }
    case Act::Quit: return m.quit();
    case Act::Open: return {std::move(m), act(opener(acts, i.app), i.path, opened, openFailed, gen)};
    case Act::Copy:
      return {std::move(m), act(acts.copyPath, i.path, "Ruta copiada: ", "No se pudo copiar la ruta: ", gen)};
    case Act::Editor:
      return {std::move(m),
              act(acts.editor, i.path, "Abierto en " + editor + ": ", "No se pudo abrir " + editor + ": ", gen)};
    case Act::Terminal:
      return {std::move(m), act(acts.terminal, i.path, "Terminal abierta en ", "No se pudo abrir la terminal: ", gen)};
    case Act::Details: {
      Cmd cmd = m.session.measure(i.path);
      return {std::move(m), std::move(cmd)};
    }
    case Act::Choose: {
      // Applications are never recorded among the recent folders.
      const bool app = i.app.has_value();
      if (!app) m.session.chose(i.path);
      if (acts.writeCdFile) return {std::move(m), keepChoice(acts, i.path, app)};
      // Without a change-directory file, choosing opens the folder, then
      // records it.
      auto openThenRemember = [open = opener(acts, i.app), remember = app ? std::function<void(const std::string&)>()
                                                                          : acts.remember](const std::string& path) {
        const base::Error err = open ? open(path) : base::Error("acción no disponible");
        if (remember) remember(path);
        return err;
      };
      return {std::move(m), act(std::move(openThenRemember), i.path, opened, openFailed, gen)};
    }
  }
  return {std::move(m), std::move(step.cmd)};
}

Ending Run(const std::string& version, const StartOptions& opts) {
  const auto recent = config::LoadRecent(opts.Prefs.RecentLimit());
  auto locations = defaultLocations(opts.Prefs.Locations, recent);
  Actions acts = actionsFor(opts.Prefs);
  acts.writeCdFile = opts.WriteCdFile;
  Model m = newModel(version, std::move(locations), std::move(acts));
  m.results.editorName = platform::EditorName(opts.Prefs.Editor);
  // Switched off, the recent folders are neither offered nor shown first.
  if (opts.Prefs.RecentLimit() > 0)
    m.session.remembered =
        std::make_shared<const std::vector<std::string>>(config::StoredRecent(opts.Prefs.RecentLimit()));
  std::shared_ptr<base::Reaper> reaper = m.session.reaper;
  m = m.apply(opts);
  auto run = termui::Run(std::move(m));
  // Every way out has cancelled the walk already but Esc on the form; the
  // session's walk goes to the reaper now.
  run.model.session.stop();
  return Ending(std::move(run), std::move(reaper));
}

Ending::Ending(termui::RunResult<Model> run, std::shared_ptr<base::Reaper> reaper)
    : err(run.err), run_(std::move(run)), reaper_(std::move(reaper)) {}

bool Ending::Settle(std::chrono::milliseconds budget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  run_.model.session.stop();
  const bool commands = run_.JoinFor(budget);
  const auto left =
      std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
               std::chrono::milliseconds(0));
  const bool walks = !reaper_ || reaper_->finish(left);
  return commands && walks;
}

}  // namespace tui
