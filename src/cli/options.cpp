#include "cli/options.h"

#include <cstddef>
#include <set>
#include <utility>

#include "base/quote.h"
#include "base/text.h"
#include "pathutil/pathutil.h"
#include "platform/wording.h"

namespace cli {

const base::Error ErrHelp("se pidió la ayuda");

const std::vector<OptionDef>& optionTable() {
  const platform::Wording& w = platform::Words();
  static const std::vector<OptionDef> table = {
      {.shortName = "n",
       .longName = "name",
       .arg = Arg::Term,
       .placeholder = "<término>",
       .text = &Options::term,
       .summary = "Término o patrón a buscar",
       .help = "Término a buscar; no distingue mayúsculas ni\n"
               "acentos (\"cancion\" encuentra \"Canción\"). Sin\n"
               "comodines coincide con cualquier parte del\n"
               "nombre; con *, ? o [ ] debe cubrir el nombre\n"
               "completo."},
      {.shortName = "p",
       .longName = "path",
       .arg = Arg::Folder,
       .placeholder = "<ruta>",
       .text = &Options::root,
       .summary = "Carpeta raíz de la búsqueda",
       .help = w.pathHelp},
      {.shortName = "m",
       .longName = "modified",
       .arg = Arg::Period,
       .placeholder = "<periodo>",
       .text = &Options::modified,
       .summary = "Solo carpetas modificadas en el periodo",
       .help = "Solo carpetas modificadas en el periodo: hoy, ayer,\n"
               "semana, mes, año, un número de días (\"3d\") o una\n"
               "fecha (\"2026-09-01\")."},
      {.longName = "projects",
       .flag = &Options::projects,
       .summary = "Busca carpetas de proyecto",
       .help = "Busca carpetas de proyecto (Git, Node.js, Python,\n"
               "Go, .NET, Java, Unity...) en lugar de cualquier\n"
               "carpeta."},
      {.longName = "apps", .flag = &Options::apps, .summary = "Busca aplicaciones instaladas", .help = w.appsHelp},
      {.shortName = "s",
       .longName = "size",
       .flag = &Options::size,
       .summary = "Mide cada carpeta y ordena por tamaño",
       .help = "Mide cada carpeta encontrada y ordena de mayor a\n"
               "menor tamaño."},
      {.shortName = "a",
       .longName = "all",
       .flag = &Options::all,
       .summary = "Incluye carpetas ocultas",
       .help = w.allHelp},
      {.longName = "exclude",
       .arg = Arg::Names,
       .placeholder = "<a,b>",
       .summary = "Carpetas que ni se muestran ni se recorren",
       .help = "Carpetas que ni se muestran ni se recorren\n"
               "(node_modules, venv...); se suman a las del\n"
               "archivo de configuración."},
      {.longName = "json",
       .flag = &Options::json,
       .summary = "Una línea JSON por resultado",
       .help = "Escribe una línea JSON por resultado, para scripts,\n"
               "sin encabezado ni resumen."},
      {.longName = "config",
       .flag = &Options::editConf,
       .summary = "Crea y abre el archivo de configuración",
       .help = w.configHelp},
      {.shortName = "o",
       .longName = "open",
       .flag = &Options::open,
       .summary = "Abre la primera coincidencia",
       .help = w.openHelp},
      {.shortName = "v",
       .longName = "version",
       .flag = &Options::version,
       .summary = "Muestra la versión",
       .help = "Muestra la versión."},
      {.shortName = "h", .longName = "help", .summary = "Muestra la ayuda", .help = "Muestra esta ayuda."},
      {.longName = "cd-file",
       .arg = Arg::File,
       .text = &Options::cdFile,
       .hidden = true,
       .summary = "Escribe la carpeta elegida en este archivo"},
  };
  return table;
}

const OptionDef* findOption(std::string_view name) {
  for (const OptionDef& o : optionTable()) {
    if (name == o.longName || (!o.shortName.empty() && name == o.shortName)) return &o;
  }
  return nullptr;
}

// ---- Options refused beside --apps ------------------------------------------

namespace {

struct AppsRefusal {
  std::string_view option;  // the long name of its entry in the table
  bool (*given)(const Options& c);
  std::string_view message;
};

// In the order checkApps tests them: when several are given, the first one
// here names the conflict.
constexpr AppsRefusal kAppsRefusals[] = {
    {"projects", [](const Options& c) { return c.projects; }, "--apps y --projects no se pueden usar juntas"},
    {"modified", [](const Options& c) { return !c.modified.empty(); }, "--modified no se aplica a las apps"},
    {"size", [](const Options& c) { return c.size; }, "--size no se aplica a las apps"},
    {"all", [](const Options& c) { return c.all; }, "--all no se aplica a las apps"},
    // Read after splitting: an --exclude that names no folder is no conflict.
    {"exclude", [](const Options& c) { return !c.exclude.empty(); }, "--exclude no se aplica a las apps"},
    // Given at all, even with the default folder.
    {"path", [](const Options& c) { return c.rootSet; },
     "--path no se aplica a las apps: se buscan entre los programas instalados"},
};

}  // namespace

bool refusedWithApps(const OptionDef& o) {
  for (const AppsRefusal& r : kAppsRefusals) {
    if (r.option == o.longName) return true;
  }
  return false;
}

base::Error checkApps(const Options& c) {
  if (!c.apps) return {};
  for (const AppsRefusal& r : kAppsRefusals) {
    if (r.given(c)) return base::Error(std::string(r.message));
  }
  return {};
}

// ---- Parser -------------------------------------------------------------------
//
// Every name is accepted with one or two dashes. A value option takes the
// next argument (whatever it looks like) or the text after "="; a switch
// never takes the next argument and accepts a truth value only after "=".
// Parsing stops at the first argument that is not an option, or right after
// "--"; parseArgs then takes that argument as a loose word and goes on.

namespace {

// The truth values a switch accepts after "=".
bool parseBool(std::string_view s, bool& out) {
  static const std::set<std::string_view> yes = {"1", "t", "T", "true", "TRUE", "True"};
  static const std::set<std::string_view> no = {"0", "f", "F", "false", "FALSE", "False"};
  if (yes.contains(s)) return out = true, true;
  if (no.contains(s)) return out = false, true;
  return false;
}

// An option used the wrong way, other than unknown or missing its value.
std::unexpected<base::Error> invalid(const std::string& why) { return base::Fail("argumentos inválidos: " + why); }

struct FlagParser {
  Options& into;
  std::string& excludeText;
  std::set<std::string>& given;  // names of the options actually given

  // Parses options from args[i] on; returns the index of the first argument
  // not consumed (just past "--" when that ended the pass). A name in a
  // message is the one typed, behind one dash.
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
      if (name.empty() || name[0] == '-' || name[0] == '=') return invalid("sintaxis de opción incorrecta: " + s);
      ++i;
      bool hasValue = false;
      std::string value;
      if (auto eq = name.find('=', 1); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
        hasValue = true;
      }
      const OptionDef* found = findOption(name);
      if (!found) return base::Fail("opción desconocida: -" + name);
      const OptionDef& opt = *found;
      if (opt.arg == Arg::None && !opt.flag) return base::Fail(ErrHelp);
      if (opt.arg == Arg::None) {
        bool on = true;
        if (hasValue && !parseBool(value, on))
          return invalid("valor no válido " + base::Quote(value) + " para -" + name + ": se espera true o false");
        into.*opt.flag = on;
      } else {
        if (!hasValue && i < args.size()) {
          value = args[i++];
          hasValue = true;
        }
        if (!hasValue) return base::Fail("falta el valor de la opción -" + name);
        if (opt.text) into.*opt.text = value;
        else excludeText = value;
      }
      given.insert(name);
    }
    return i;
  }
};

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
      r.err = next.error();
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

}  // namespace cli
