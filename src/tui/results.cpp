// The results screen: the rows received so far, moving through them, the
// actions on the selected row, and the ways back to the form or out of the
// program.
#include <algorithm>

#include "base/path.h"
#include "humanize/humanize.h"
#include "platform/wording.h"
#include "tui/tui.h"

namespace tui {

int Model::listHeight() const { return std::max(height - 7, 1); }

void Model::moveCursor(int step) {
  const int n = static_cast<int>(results.size());
  if (n == 0) return;
  cursor = static_cast<int>(std::clamp<long long>(static_cast<long long>(cursor) + step, 0, n - 1));
  const int h = listHeight();
  if (cursor < offset) offset = cursor;
  else if (cursor >= offset + h) offset = cursor - h + 1;
}

void Model::showApps(std::vector<apps::App> list, const base::Error& err) {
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

const search::Result& Model::selected() const { return results[static_cast<std::size_t>(cursor)]; }

void Model::act(const std::function<base::Error(const std::string&)>& op, const std::string& okPrefix,
                const std::string& errPrefix) {
  if (results.empty()) return;
  const std::string path = selected().Path;
  const base::Error err = op ? op(path) : base::Error("acción no disponible");
  if (!err.empty()) {
    status = errPrefix + err.message();
    statusErr = true;
  } else {
    status = okPrefix + path;
    statusErr = false;
  }
}

std::pair<Model, Cmd> Model::openSelected() const {
  Model m = *this;
  if (results.empty()) return {std::move(m), {}};
  std::function<base::Error(const std::string&)> op = m.acts.explorer;
  if (static_cast<std::size_t>(cursor) < appList.size()) {
    const apps::App app = appList[static_cast<std::size_t>(cursor)];
    op = [show = m.acts.showApp, app](const std::string&) {
      return show ? show(app.Dir, app.Exe) : base::Error("acción no disponible");
    };
  }
  const std::string manager(platform::Words().fileManager);
  m.act(op, "Abierto en " + manager + ": ", "No se pudo abrir " + manager + ": ");
  return {std::move(m), {}};
}

std::pair<Model, Cmd> Model::choose() const {
  if (results.empty()) return {*this, {}};
  const std::string path = selected().Path;
  // Applications are never recorded among the recent folders.
  const bool app = !appList.empty();
  if (!cdFile.empty()) return {*this, keepChoice(acts, path, app)};
  auto [m, none] = openSelected();
  if (app || !acts.remember) return {std::move(m), {}};
  return {std::move(m), Cmd([remember = acts.remember, path]() -> termui::Msg {
            remember(path);
            return {};
          })};
}

Cmd keepChoice(Actions acts, std::string path, bool app) {
  return Cmd([acts = std::move(acts), path = std::move(path), app]() -> termui::Msg {
    if (!app && acts.remember) acts.remember(path);
    ChosenMsg msg{path, {}};
    msg.err = acts.writeChoice ? acts.writeChoice(path) : base::Error("no hay archivo de destino");
    return msg;
  });
}

std::pair<Model, Cmd> Model::requestDetails() const {
  if (results.empty()) return {*this, {}};
  Model m = *this;
  const std::string path = selected().Path;
  m.cancelDetails();
  auto source = std::make_shared<base::CancelSource>();
  m.detailsCancel = [source] { source->cancel(); };
  m.detailsGen++;
  m.status = "Calculando el tamaño de " + std::string(base::path::BaseName(path)) + "...";
  m.statusErr = false;
  Cmd cmd = measure(path, m.detailsGen, source->token());
  return {std::move(m), std::move(cmd)};
}

void Model::showDetails(const DetailsMsg& msg) {
  const std::string name(base::path::BaseName(msg.path));
  if (!msg.err.empty()) {
    status = "No se pudo leer " + name + ": " + msg.err.message();
    statusErr = true;
    return;
  }
  status = name + ": " + humanize::Bytes(msg.info.Bytes) + " en " +
           humanize::Count(msg.info.Files, "archivo", "archivos") + " · modificada el " + formatDate(msg.mod);
  if (msg.info.Denied >= 1) status += " · " + humanize::Int(msg.info.Denied) + " carpetas sin acceso";
  statusErr = false;
}

std::pair<Model, Cmd> Model::updateResults(const termui::KeyMsg& key) const {
  using termui::KeyType;
  const int n = static_cast<int>(results.size());
  const int h = listHeight();
  Model m = *this;
  auto quit = [&m]() -> std::pair<Model, Cmd> {
    m.cancelSearch();
    m.cancelDetails();
    return {std::move(m), termui::Quit()};
  };
  switch (key.type) {
    case KeyType::Up: m.moveCursor(-1); break;
    case KeyType::Down: m.moveCursor(1); break;
    case KeyType::PgUp: m.moveCursor(-h); break;
    case KeyType::PgDown: m.moveCursor(h); break;
    case KeyType::Home: m.moveCursor(-n); break;
    case KeyType::End: m.moveCursor(n); break;
    case KeyType::Enter:
    case KeyType::Right: return choose();
    case KeyType::Left:
    case KeyType::Backspace:
      // The abandoned walk's late batches carry the old generation and are
      // dropped; a size computation under way still reports.
      m.cancelSearch();
      m.gen++;
      m.searching = false;
      m.screen = ScreenForm;
      return m.setFocus(FieldTerm);
    case KeyType::Esc: return quit();
    case KeyType::Runes:
      // Letters act exactly as typed: only the lower-case ones. A paste
      // (KeyType::Paste) is no key here.
      if (key.text == "e") return openSelected();
      if (key.text == "c") m.act(m.acts.copyPath, "Ruta copiada: ", "No se pudo copiar la ruta: ");
      if (key.text == "v")
        m.act(m.acts.editor, "Abierto en " + m.editorName + ": ", "No se pudo abrir " + m.editorName + ": ");
      if (key.text == "t") m.act(m.acts.terminal, "Terminal abierta en ", "No se pudo abrir la terminal: ");
      if (key.text == "d") return requestDetails();
      if (key.text == "q") return quit();
      break;
    default: break;
  }
  return {std::move(m), {}};
}

}  // namespace tui
