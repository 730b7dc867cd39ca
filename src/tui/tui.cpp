// Start-up, the first model and the dispatch of messages.
#include "tui/tui.h"

#include <algorithm>

#include "base/path.h"
#include "base/text.h"
#include "config/recent.h"
#include "launch/launch.h"
#include "platform/wording.h"

namespace tui {

const std::array<KindOption, 3> kKinds = {{
    {"Carpetas", "cualquier carpeta cuyo nombre coincida", query::KindFolders},
    {"Proyectos", "carpetas con .git, package.json, go.mod... (el nombre es opcional)", query::KindProjects},
    {"Apps", "aplicaciones instaladas: Enter abre su ubicación (el nombre es opcional)", query::KindApps},
}};

const std::vector<DateOption> kDefaultDates = {
    {"Cualquiera", ""}, {"Hoy", "hoy"}, {"Ayer", "ayer"}, {"Últimos 7 días", "semana"}, {"Últimos 30 días", "mes"},
};

namespace {

// The input's display width for a window width.
int inputWidth(int width) { return std::max(width - 20, 10); }

}  // namespace

termui::Spinner Model::newSpinner() {
  using namespace std::chrono_literals;
  return termui::Spinner({"|", "/", "-", "\\"}, 100ms, styles().accentStyle);
}

Actions actionsFor(const config::Config& prefs) {
  Actions a;
  a.explorer = [](const std::string& path) { return launch::Explorer(path); };
  a.editor = [editor = prefs.Editor](const std::string& path) { return launch::Editor(editor, path); };
  a.terminal = [kind = prefs.Terminal](const std::string& path) { return launch::TerminalWith(kind, path); };
  a.copyPath = [](const std::string& path) { return launch::CopyPath(path); };
  a.showApp = [](const std::string& dir, const std::string& exe) { return launch::ShowApp(dir, exe); };
  a.findApps = [](const apps::NameFilter& filter) { return apps::Find(filter); };
  a.writeChoice = [](const std::string&) { return base::Error("no hay archivo de destino"); };
  if (prefs.RecentLimit() > 0) a.remember = [](const std::string& path) { (void)config::AddRecent(path); };
  else a.remember = [](const std::string&) {};
  return a;
}

Model newModel(const std::string& version, std::vector<Location> locations, Actions acts) {
  Model m;
  m.version = version;
  m.acts = std::move(acts);
  m.locations = std::move(locations);
  m.dates = kDefaultDates;
  m.input.prompt = "";
  m.input.placeholder = "nombre o parte del nombre (ej. proyecto, tesis*)";
  m.input.charLimit = 200;
  m.input.width = inputWidth(m.width);
  m.input.Focus();
  m.spinner = Model::newSpinner();
  m.reaper = std::make_shared<Reaper>();
  return m;
}

RunningWalk::~RunningWalk() {
  source.cancel();
  // Joining the walk's threads can take as long as a listing: not here.
  if (reaper) reaper->Take(std::make_shared<search::Walk>(std::move(walk)));
}

Model Model::apply(const StartOptions& opts) const {
  Model m = *this;
  m.input.SetValue(opts.Term);
  m.input.CursorEnd();
  m.hidden = opts.Hidden;
  m.exclude = opts.Exclude;
  m.cdFile = opts.CdFile;
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i].kind == opts.Kind) {
      m.kindIndex = static_cast<int>(i);
      break;
    }
  }
  if (!opts.Root.empty()) {
    auto it = std::find_if(m.locations.begin(), m.locations.end(),
                           [&](const Location& l) { return base::path::SameFolder(l.Path, opts.Root); });
    if (it != m.locations.end()) {
      m.locIndex = static_cast<int>(it - m.locations.begin());
    } else {
      m.locations.insert(m.locations.begin(), Location{"Carpeta elegida", opts.Root});
      m.locIndex = 0;
    }
  }
  if (!opts.Modified.empty()) {
    const std::string wanted = base::FoldCase(opts.Modified);
    auto it = std::find_if(m.dates.begin(), m.dates.end(), [&](const DateOption& d) { return d.value == wanted; });
    if (it != m.dates.end()) {
      m.dateIndex = static_cast<int>(it - m.dates.begin());
    } else {
      m.dates.push_back(DateOption{opts.Modified, opts.Modified});
      m.dateIndex = static_cast<int>(m.dates.size()) - 1;
    }
  }
  if (!opts.Term.empty() || opts.Kind != query::KindFolders || !opts.Modified.empty()) {
    auto [next, cmd] = m.startSearch();
    m = std::move(next);
    m.initCmd = std::move(cmd);
  }
  return m;
}

query::Kind Model::kind() const { return kKinds[static_cast<std::size_t>(kindIndex)].kind; }

void Model::cancelSearch() {
  // A signal only: the walk's threads are joined by the reaper once no
  // copy of the model holds the walk any more.
  if (walk) walk->source.cancel();
  walk = nullptr;
}

void Model::cancelDetails() {
  if (detailsCancel) detailsCancel();
  detailsCancel = nullptr;
}

Cmd Model::Init() const { return termui::Batch({termui::TextInput::Blink(), initCmd}); }

std::pair<Model, Cmd> Model::Update(const termui::Msg& msg) const {
  if (const auto* r = std::any_cast<ResultsMsg>(&msg)) {
    if (r->gen != gen) return {*this, {}};
    Model m = *this;
    m.results.append(r->results);
    if (!r->done) return {std::move(m), waitForResults(m.pending, r->gen)};
    m.searching = false;
    m.elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m.started);
    return {std::move(m), {}};
  }
  if (const auto* k = std::any_cast<termui::KeyMsg>(&msg)) {
    if (k->type == termui::KeyType::CtrlC) {
      Model m = *this;
      m.cancelSearch();
      m.cancelDetails();
      return {std::move(m), termui::Quit()};
    }
    return screen == ScreenResults ? updateResults(*k) : updateForm(*k);
  }
  if (const auto* a = std::any_cast<AppsMsg>(&msg)) {
    if (a->gen != gen) return {*this, {}};
    Model m = *this;
    m.showApps(a->list, a->err);
    return {std::move(m), {}};
  }
  if (const auto* c = std::any_cast<ChosenMsg>(&msg)) {
    Model m = *this;
    if (!c->err.empty()) {
      m.status = "No se pudo guardar la carpeta elegida: " + c->err.message();
      m.statusErr = true;
      return {std::move(m), {}};
    }
    m.chosen = c->path;
    m.cancelSearch();
    m.cancelDetails();
    return {std::move(m), termui::Quit()};
  }
  if (const auto* d = std::any_cast<DetailsMsg>(&msg)) {
    if (d->gen != detailsGen) return {*this, {}};
    Model m = *this;
    m.showDetails(*d);
    return {std::move(m), {}};
  }
  if (const auto* w = std::any_cast<termui::WindowSizeMsg>(&msg)) {
    Model m = *this;
    m.width = w->width;
    m.height = w->height;
    m.input.width = inputWidth(w->width);
    return {std::move(m), {}};
  }
  if (std::any_cast<termui::SpinnerTickMsg>(&msg)) {
    Model m = *this;
    if (!m.searching) {
      m.ticking = false;
      return {std::move(m), {}};
    }
    Cmd next = m.spinner.Update(msg);
    return {std::move(m), std::move(next)};
  }
  Model m = *this;
  Cmd cmd = m.input.Update(msg);
  return {std::move(m), std::move(cmd)};
}

termui::View Model::View() const {
  termui::View v;
  v.text = screen == ScreenResults ? viewResults() : viewForm();
  v.title = "quelvo";
  v.altScreen = true;
  return v;
}

Ending Run(const std::string& version, const StartOptions& opts) {
  const auto recent = config::LoadRecent(opts.Prefs.RecentLimit());
  auto locations = defaultLocations(opts.Prefs.Locations, recent);
  Actions acts = actionsFor(opts.Prefs);
  if (opts.WriteCdFile) acts.writeChoice = opts.WriteCdFile;
  Model m = newModel(version, std::move(locations), std::move(acts));
  m.editorName = platform::EditorName(opts.Prefs.Editor);
  std::shared_ptr<Reaper> reaper = m.reaper;
  m = m.apply(opts);
  auto run = termui::Run(std::move(m));
  // Every way out has cancelled the walk already but Esc on the form; the
  // model's walk goes to the reaper now.
  run.model.cancelSearch();
  run.model.cancelDetails();
  return Ending(std::move(run), std::move(reaper));
}

Ending::Ending(termui::RunResult<Model> run, std::shared_ptr<Reaper> reaper)
    : chosen(run.model.chosen), err(run.err), run_(std::move(run)), reaper_(std::move(reaper)) {}

bool Ending::Settle(std::chrono::milliseconds budget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  run_.model.cancelSearch();
  run_.model.cancelDetails();
  const bool commands = run_.JoinFor(budget);
  const auto left =
      std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
               std::chrono::milliseconds(0));
  const bool walks = !reaper_ || reaper_->Finish(left);
  return commands && walks;
}

}  // namespace tui
