// The results screen: the rows received so far, moving through them, the
// actions on the selected row, and the ways back to the form or out of the
// program.
#include <algorithm>

#include "base/path.h"
#include "humanize/humanize.h"
#include "platform/files.h"
#include "tui/tui.h"

namespace tui {

int Model::listHeight() const { return std::max(height - 7, 1); }

void Model::moveCursor(int step) {
  const int n = static_cast<int>(results.size());
  if (n == 0) return;
  cursor = static_cast<int>(std::clamp<long long>(static_cast<long long>(cursor) + step, 0, n - 1));
  const int h = listHeight();
  if (cursor < offset)
    offset = cursor;
  else if (cursor >= offset + h)
    offset = cursor - h + 1;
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
  m.act(op, "Abierto en el Explorador: ", "No se pudo abrir el Explorador: ");
  return {std::move(m), {}};
}

std::pair<Model, Cmd> Model::choose() const {
  if (results.empty()) return {*this, {}};
  const std::string path = selected().Path;
  // Applications are never recorded among the recent folders.
  if (appList.empty() && acts.remember) acts.remember(path);
  if (cdFile.empty()) return openSelected();
  Model m = *this;
  if (base::Error err = writeCdFile(cdFile, path); !err.empty()) {
    m.status = "No se pudo guardar la carpeta elegida: " + err.message();
    m.statusErr = true;
    return {std::move(m), {}};
  }
  m.cancelSearch();
  m.cancelDetails();
  return {std::move(m), termui::Quit()};
}

base::Error writeCdFile(const std::string& file, const std::string& path) {
  return platform::WriteFileAtomic(file, path, 0600);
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
  const std::string name = key.Name();
  const int n = static_cast<int>(results.size());
  const int h = listHeight();
  Model m = *this;
  if (name == "up") m.moveCursor(-1);
  else if (name == "down") m.moveCursor(1);
  else if (name == "pgup") m.moveCursor(-h);
  else if (name == "pgdown") m.moveCursor(h);
  else if (name == "home") m.moveCursor(-n);
  else if (name == "end") m.moveCursor(n);
  else if (name == "enter" || name == "right") return choose();
  else if (name == "e") return openSelected();
  else if (name == "c") m.act(m.acts.copyPath, "Ruta copiada: ", "No se pudo copiar la ruta: ");
  else if (name == "v") m.act(m.acts.editor, "Abierto en VS Code: ", "No se pudo abrir VS Code: ");
  else if (name == "t") m.act(m.acts.terminal, "Terminal abierta en ", "No se pudo abrir la terminal: ");
  else if (name == "d") return requestDetails();
  else if (name == "left" || name == "backspace") {
    // The abandoned walk's late batches carry the old generation and are
    // dropped; a size computation under way still reports.
    m.cancelSearch();
    m.gen++;
    m.searching = false;
    m.screen = ScreenForm;
    return m.setFocus(FieldTerm);
  } else if (name == "q" || name == "esc") {
    m.cancelSearch();
    m.cancelDetails();
    return {std::move(m), termui::Quit()};
  }
  return {std::move(m), {}};
}

}  // namespace tui
