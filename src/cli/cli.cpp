// The command line's front door: the help text, the merging of the
// preferences and the order in which Run picks a road.
#include "cli/cli.h"

#include <chrono>
#include <cstdint>
#include <string_view>
#include <utility>

#include "apps/apps.h"
#include "base/quote.h"
#include "base/time.h"
#include "cli/cli_internal.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/outwatch.h"
#include "launch/launch.h"
#include "pathutil/pathutil.h"
#include "platform/console.h"
#include "platform/wording.h"
#include "search/size.h"
#include "termui/style.h"

namespace cli {

query::Kind Options::kind() const {
  if (apps) return query::Kind::Apps;
  if (projects) return query::Kind::Projects;
  return query::Kind::Folders;
}

Operations SystemOperations() {
  return {
      .findApps = [](const std::function<bool(std::string_view)>& filter) { return apps::Find(filter); },
      .openFolder = [](const std::string& folder) { return launch::Explorer(folder); },
      .revealApp = [](const apps::App& app) { return launch::ShowApp(app.Dir, app.Exe); },
      .newSizer = [](const base::CancelToken& token) { return search::NewSizer(token); },
      .loadPrefs = [] { return ::config::Load(); },
      .openConfig =
          [](const std::string& editor, const std::string& file) {
            return editor.empty() ? launch::SystemEditor(file) : launch::Editor(editor, file);
          },
  };
}

namespace {

// The help's description column, counted in characters from 0.
constexpr int kHelpColumn = 28;

// Every line of `text` ("\n" between lines) on a line of its own, the first
// behind `first`, the others behind `rest`.
std::string indentLines(std::string_view text, std::string_view rest, std::string_view first = {}) {
  std::string out(first);
  for (char c : text) {
    out += c;
    if (c == '\n') out += rest;
  }
  out += '\n';
  return out;
}

}  // namespace

::config::Config readPrefs(platform::Stream& err, const Operations& ops) {
  ::config::Config prefs;
  if (auto loaded = ops.loadPrefs()) {
    prefs = std::move(*loaded);
  } else {
    writeLine(err, "aviso: se ignora la configuración: ", loaded.error().message());
  }
  if (!prefs.Root.empty()) {
    if (auto resolved = pathutil::Resolve(prefs.Root); !resolved) {
      writeLine(err, "aviso: se ignora la ubicación de la configuración: ", resolved.error().message());
      prefs.Root.clear();
    }
  }
  return prefs;
}

Options withPrefs(Options c, const ::config::Config& prefs) {
  c.prefs = prefs;
  if (c.apps) return c;
  if (!c.rootSet && !prefs.Root.empty()) c.root = prefs.Root;
  if (prefs.Hidden) c.all = true;
  std::vector<std::string> exclude = prefs.Exclude;
  exclude.insert(exclude.end(), c.exclude.begin(), c.exclude.end());
  c.exclude = std::move(exclude);
  return c;
}

// ---- Help -------------------------------------------------------------------

void printUsage(platform::Stream& s) {
  const platform::Wording& w = platform::Words();
  std::string text = "quelvo — búsqueda ultrarrápida de carpetas para ";
  text += w.system;
  text +=
      "\n"
      "\n"
      "Uso:\n"
      "  quelvo                    modo interactivo (se maneja con las flechas)\n"
      "  quelvo -n <término> [-p <ruta>] [opciones]\n"
      "  quelvo <término> [opciones]\n"
      "  quelvo --projects [término] [opciones]\n"
      "  quelvo --apps [término] [-o]\n"
      "\n";
  text += w.installNote;
  text += "\n\nOpciones:\n";
  for (const OptionDef& o : optionTable()) {
    if (o.hidden) continue;
    std::string names = o.shortName.empty() ? "      --" : "  -" + std::string(o.shortName) + ", --";
    names += o.longName;
    if (!o.placeholder.empty()) (names += ' ') += o.placeholder;
    text += termui::PadRight(names + "  ", kHelpColumn);
    text += indentLines(o.help, std::string(kHelpColumn, ' '));
  }
  text += "\nEjemplos:\n";
  text += indentLines(w.examples, "  ", "  ");
  text +=
      "\n"
      "Códigos de salida: 0 = hay resultados, 1 = sin resultados, 2 = error de uso,\n"
      "130 = interrumpido con Ctrl+C.\n";
  s.Write(text);
}

void writeLine(platform::Stream& s, std::string_view prefix, std::string_view text) {
  std::string line(prefix);
  line += base::TerminalSafe(text);
  line += '\n';
  s.Write(line);
}

void openFailed(platform::Stream& err, const base::Error& e) {
  writeLine(err, "error: no se pudo abrir " + std::string(platform::Words().fileManager) + ": ", e.message());
}

ExitCode usageError(platform::Stream& err, const base::Error& e) {
  writeLine(err, "error: ", e.message());
  err.Write("Ejecuta 'quelvo --help' para ver las opciones disponibles.\n");
  return ExitCode::Failure;
}

// ---- Dispatch ---------------------------------------------------------------

namespace {

// The code of the road taken; an int, since the full-screen mode's road
// gives one.
int dispatch(const std::vector<std::string>& args, platform::Stream& out, platform::Stream& err,
             const std::string& version, const Operations& ops) {
  if (args.empty() && !platform::IsInteractive(out)) {
    printUsage(out);
    return ExitCode::Success;
  }

  auto [opt, parseErr] = parseArgs(args);
  if (parseErr == ErrHelp) {
    printUsage(out);
    return ExitCode::Success;
  }
  if (!parseErr.empty()) return usageError(err, parseErr);

  if (opt.version) {
    out.Write("quelvo " + version + "\n");
    return ExitCode::Success;
  }
  if (opt.editConf) return runConfig(out, err, ops);

  opt = withPrefs(std::move(opt), readPrefs(err, ops));

  auto q = query::New(opt.term, opt.kind(), opt.modified, base::Now());
  if (!opt.cdFile.empty()) return runInteractive(out, err, version, opt, q);
  if (!q) {
    if (Is(q.error(), query::ErrNothingToSearch)) {
      if (platform::IsInteractive(out)) return runInteractive(out, err, version, opt, q);
      printUsage(err);
      return ExitCode::Failure;
    }
    return usageError(err, q.error());
  }

  if (q->Kind == query::Kind::Apps) return runApps(out, err, opt, *q, ops);

  auto root = pathutil::Resolve(opt.root);
  if (!root) return usageError(err, root.error());

  base::CancelSource interrupt;
  // The capture lives until the search road returns: a second Ctrl+C during
  // the wrap-up must not end the process half-way through the report.
  platform::InterruptCapture capture([&interrupt] { interrupt.cancel(); });
  return runSearch(interrupt.token(), *root, out, err, opt, *q, ops);
}

}  // namespace

int Run(const std::vector<std::string>& args, platform::Stream& out, platform::Stream& err, const std::string& version,
        const Operations& ops) {
  // Whatever a road writes on standard output (a report, the help, the
  // version, the configuration's path) must arrive: when a write fails (a
  // full disk, an I/O error) the run fails, whatever it found; the search
  // stops at once (its own watch, runSearch). A reader that went away
  // (`| head -1`) is a quiet end with the road's own code.
  WatchedStream watched(out);
  const int code = dispatch(args, watched, err, version, ops);
  if (watched.failed()) {
    writeLine(err, "error: no se pudo escribir la salida: ", watched.failure().message());
    return ExitCode::Failure;
  }
  return code;
}

// ---- Roads of this file -----------------------------------------------------

ExitCode runConfig(platform::Stream& out, platform::Stream& err, const Operations& ops) {
  auto path = ::config::Path();
  if (!path) {
    writeLine(err, "error: ", path.error().message());
    return ExitCode::Failure;
  }
  auto created = ::config::Create(*path);
  if (!created) {
    writeLine(err, "error: no se pudo crear ", *path + ": " + created.error().message());
    return ExitCode::Failure;
  }
  writeLine(out, *created ? "Configuración creada con la plantilla: " : "Configuración: ", *path);
  // A script gets the path and no window.
  if (!platform::IsInteractive(out)) return ExitCode::Success;

  // A broken file still opens: the user is about to fix it.
  const ::config::Config prefs = ops.loadPrefs().value_or(::config::Config{});
  if (auto e = ops.openConfig(prefs.Editor, *path); !e.empty())
    writeLine(err, "error: no se pudo abrir el archivo: ", e.message());
  return ExitCode::Success;
}

ExitCode runApps(platform::Stream& out, platform::Stream& err, const Options& opt, const query::Query& q,
                 const Operations& ops) {
  const auto start = std::chrono::steady_clock::now();
  // Without a term the query matches every name.
  auto found = ops.findApps([&q](std::string_view name) { return q.Match(name); });
  if (!found) {
    writeLine(err, "error: ", found.error().message());
    return ExitCode::Failure;
  }

  const std::unique_ptr<Printer> p = newPrinter(out, opt.json);
  p->appsHeader(q.Describe());
  std::int64_t number = 0;
  for (const apps::App& a : *found) p->app(++number, a);

  Outcome o;
  o.query = q;
  o.count = number;
  if (opt.open && !found->empty()) {
    p->flush();  // the whole list is on screen before Explorer comes up
    o.opened = found->front().Dir;
    o.openErr = ops.revealApp(found->front());
  }
  o.elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  p->summary(o);
  p->flush();
  if (!o.openErr.empty()) openFailed(err, o.openErr);
  return found->empty() ? ExitCode::NotFound : ExitCode::Success;
}

}  // namespace cli
