// The command line's front door: the option parser, the help text, the merging
// of the preferences and the order in which Run picks a road.
#include "cli/cli.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "apps/apps.h"
#include "base/quote.h"
#include "base/text.h"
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

const base::Error ErrHelp("flag: help requested");

query::Kind Options::kind() const {
  if (apps) return query::KindApps;
  if (projects) return query::KindProjects;
  return query::KindFolders;
}

Operations& ops() {
  static Operations o{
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
  return o;
}

namespace {

// ---- Option parser -------------------------------------------------------
//
// Every name is accepted with one or two dashes. A value option takes the
// next argument (whatever it looks like) or the text after "="; a switch
// never takes the next argument and accepts a truth value only after "=".
// Parsing stops at the first argument that is not an option, or right after
// "--"; parseArgs then takes that argument as a loose word and goes on.

// The truth values a switch accepts after "=".
bool parseBool(std::string_view s, bool& out) {
  static const std::set<std::string_view> yes = {"1", "t", "T", "true", "TRUE", "True"};
  static const std::set<std::string_view> no = {"0", "f", "F", "false", "FALSE", "False"};
  if (yes.contains(s)) return out = true, true;
  if (no.contains(s)) return out = false, true;
  return false;
}

struct FlagParser {
  Options& into;
  std::string& excludeText;
  std::set<std::string>& given;  // names of the options actually given

  // Parses options from args[i] on; returns the index of the first argument
  // not consumed (just past "--" when that ended the pass).
  base::Result<std::size_t> parse(const std::vector<std::string>& args, std::size_t i) {
    while (i < args.size()) {
      const std::string& s = args[i];
      if (s.size() < 2 || s[0] != '-') return i;  // a loose word (a lone "-" too)
      std::size_t dashes = 1;
      if (s[1] == '-') {
        dashes = 2;
        if (s.size() == 2) return i + 1;  // "--": the options end here
      }
      std::string name = s.substr(dashes);
      if (name.empty() || name[0] == '-' || name[0] == '=') return base::Fail("sintaxis de opción incorrecta: " + s);
      ++i;
      bool hasValue = false;
      std::string value;
      if (auto eq = name.find('=', 1); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
        hasValue = true;
      }
      const OptionDef* found = findOption(name);
      if (!found) return base::Fail("flag provided but not defined: -" + name);
      const OptionDef& opt = *found;
      if (opt.arg == Arg::None && !opt.flag) return base::Fail(ErrHelp);
      if (opt.arg == Arg::None) {
        bool on = true;
        if (hasValue && !parseBool(value, on))
          return base::Fail("valor no válido " + base::Quote(value) + " para -" + name + ": se espera true o false");
        into.*opt.flag = on;
      } else {
        if (!hasValue && i < args.size()) {
          value = args[i++];
          hasValue = true;
        }
        if (!hasValue) return base::Fail("flag needs an argument: -" + name);
        if (opt.text) into.*opt.text = value;
        else excludeText = value;
      }
      given.insert(name);
    }
    return i;
  }
};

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

// Single spaces between the words, empty words included: "" and "Tesis"
// give " Tesis", as the shell handed them over.
std::string join(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += words[i];
  }
  return out;
}

}  // namespace

Parsed parseArgs(const std::vector<std::string>& args) {
  Parsed r;
  r.opt.root = pathutil::DefaultRoot();
  std::string excludeText;
  std::set<std::string> given;
  FlagParser parser{r.opt, excludeText, given};

  std::vector<std::string> words;
  std::size_t i = 0;
  for (;;) {
    const std::size_t start = i;
    auto next = parser.parse(args, i);
    if (!next) {
      r.err = translateFlagError(next.error());
      return r;
    }
    i = *next;
    if (i >= args.size()) break;
    if (i > start && args[i - 1] == "--") {
      words.insert(words.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    words.push_back(args[i++]);
  }

  if (!words.empty()) {
    if (!r.opt.term.empty()) {
      r.err = base::Error("argumentos inesperados: " + join(words));
      return r;
    }
    r.opt.term = join(words);
  }
  r.opt.rootSet = given.contains("p") || given.contains("path");

  // Only the last --exclude counts; its pieces are trimmed, empty ones dropped.
  for (std::size_t from = 0; !excludeText.empty();) {
    const std::size_t comma = excludeText.find(',', from);
    std::string piece(base::TrimSpace(std::string_view(excludeText).substr(from, comma - from)));
    if (!piece.empty()) r.opt.exclude.push_back(std::move(piece));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }

  r.err = checkApps(r.opt);
  return r;
}

base::Error translateFlagError(const base::Error& e) {
  if (e == ErrHelp) return e;
  static const std::pair<std::string_view, std::string_view> kRewrites[] = {
      {"flag provided but not defined: ", "opción desconocida: "},
      {"flag needs an argument: ", "falta el valor de la opción "},
  };
  const std::string& msg = e.message();
  for (const auto& [prefix, replacement] : kRewrites) {
    if (msg.starts_with(prefix)) return base::Error(std::string(replacement) + msg.substr(prefix.size()));
  }
  return base::Error("argumentos inválidos: " + msg);
}

base::Error checkApps(const Options& c) {
  if (!c.apps) return {};
  if (c.projects) return base::Error("--apps y --projects no se pueden usar juntas");
  if (!c.modified.empty()) return base::Error("--modified no se aplica a las apps");
  if (c.size) return base::Error("--size no se aplica a las apps");
  if (c.all) return base::Error("--all no se aplica a las apps");
  if (!c.exclude.empty()) return base::Error("--exclude no se aplica a las apps");
  if (c.rootSet) return base::Error("--path no se aplica a las apps: se buscan entre los programas instalados");
  return {};
}

::config::Config readPrefs(platform::Stream& err) {
  ::config::Config prefs;
  if (auto loaded = ops().loadPrefs()) {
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

int usageError(platform::Stream& err, const base::Error& e) {
  writeLine(err, "error: ", e.message());
  err.Write("Ejecuta 'quelvo --help' para ver las opciones disponibles.\n");
  return 2;
}

// ---- Dispatch ---------------------------------------------------------------

namespace {

int dispatch(const std::vector<std::string>& args, platform::Stream& out, platform::Stream& err,
             const std::string& version) {
  if (args.empty() && !platform::isInteractive(out)) {
    printUsage(out);
    return 0;
  }

  auto [opt, parseErr] = parseArgs(args);
  if (parseErr == ErrHelp) {
    printUsage(out);
    return 0;
  }
  if (!parseErr.empty()) return usageError(err, parseErr);

  if (opt.version) {
    out.Write("quelvo " + version + "\n");
    return 0;
  }
  if (opt.editConf) return runConfig(out, err);

  opt = withPrefs(std::move(opt), readPrefs(err));

  auto q = query::New(opt.term, opt.kind(), opt.modified, base::Now());
  if (!opt.cdFile.empty()) return runInteractive(out, err, version, opt, q);
  if (!q) {
    if (is(q.error(), query::ErrNothingToSearch)) {
      if (platform::isInteractive(out)) return runInteractive(out, err, version, opt, q);
      printUsage(err);
      return 2;
    }
    return usageError(err, q.error());
  }

  if (q->kind == query::KindApps) return runApps(out, err, opt, *q);

  auto root = pathutil::Resolve(opt.root);
  if (!root) return usageError(err, root.error());

  base::CancelSource interrupt;
  // The capture lives until the search road returns: a second Ctrl+C during
  // the wrap-up must not end the process half-way through the report.
  platform::InterruptCapture capture([&interrupt] { interrupt.cancel(); });
  return runSearch(interrupt.token(), *root, out, err, opt, *q);
}

}  // namespace

int Run(const std::vector<std::string>& args, platform::Stream& out, platform::Stream& err,
        const std::string& version) {
  // Whatever a road writes on standard output (a report, the help, the
  // version, the configuration's path) must arrive: when a write fails (a
  // full disk, an I/O error) the run fails, whatever it found; the search
  // stops at once (its own watch, runSearch). A reader that went away
  // (`| head -1`) is a quiet end with the road's own code.
  WatchedStream watched(out);
  const int code = dispatch(args, watched, err, version);
  if (watched.failed()) {
    writeLine(err, "error: no se pudo escribir la salida: ", watched.failure().message());
    return 2;
  }
  return code;
}

// ---- Roads of this file -----------------------------------------------------

int runConfig(platform::Stream& out, platform::Stream& err) {
  auto path = ::config::Path();
  if (!path) {
    writeLine(err, "error: ", path.error().message());
    return 2;
  }
  auto created = ::config::Create(*path);
  if (!created) {
    writeLine(err, "error: no se pudo crear ", *path + ": " + created.error().message());
    return 2;
  }
  writeLine(out, *created ? "Configuración creada con la plantilla: " : "Configuración: ", *path);
  // A script gets the path and no window.
  if (!platform::isInteractive(out)) return 0;

  // A broken file still opens: the user is about to fix it.
  const ::config::Config prefs = ops().loadPrefs().value_or(::config::Config{});
  if (auto e = ops().openConfig(prefs.Editor, *path); !e.empty())
    writeLine(err, "error: no se pudo abrir el archivo: ", e.message());
  return 0;
}

int runApps(platform::Stream& out, platform::Stream& err, const Options& opt, const query::Query& q) {
  const auto start = std::chrono::steady_clock::now();
  // Without a term the query matches every name.
  auto found = ops().findApps([&q](std::string_view name) { return q.Match(name); });
  if (!found) {
    writeLine(err, "error: ", found.error().message());
    return 2;
  }

  Printer p = newPrinter(out, opt.json);
  p.appsHeader(q.Describe());
  std::int64_t number = 0;
  for (const apps::App& a : *found) p.app(++number, a);

  Outcome o;
  o.query = q;
  o.count = number;
  if (opt.open && !found->empty()) {
    p.flush();  // the whole list is on screen before Explorer comes up
    o.opened = found->front().Dir;
    o.openErr = ops().revealApp(found->front());
  }
  o.elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  p.summary(o);
  p.flush();
  if (!o.openErr.empty()) openFailed(err, o.openErr);
  return found->empty() ? 1 : 0;
}

}  // namespace cli
