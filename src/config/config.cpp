// Reading, checking and locating the preferences file; its template.
//
// The TOML document is parsed by toml++ (without exceptions: its errors become
// values here) and decoded by hand, because the decoding rules are our own:
// a key matches a field exactly or, failing that, without regard to case; and
// every key of the file is recorded in file order so that the first one that
// filled nothing can be reported by its dotted path.
#include "config/config.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <optional>
#include <unordered_map>

#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include "base/path.h"
#include "base/quote.h"
#include "base/text.h"
#include "platform/env.h"
#include "platform/files.h"

namespace config {

const std::string_view kTemplate =
    "# Configuración de quelvo\n"
    "#\n"
    "# Quita el \"#\" del principio de una línea para activarla.\n"
    "# Si el archivo tiene algún error, quelvo lo avisa y sigue con los valores de siempre.\n"
    "# Las rutas admiten %USERPROFILE%, %APPDATA%, ~ y letras de unidad como D:.\n"
    "# Entre comillas simples, como en 'D:\\dev', las barras invertidas no se duplican.\n"
    "\n"
    "# Carpeta donde se busca si no se indica -p.\n"
    "# ubicacion = '%USERPROFILE%\\Documents'\n"
    "\n"
    "# Carpetas que nunca se muestran ni se recorren, por nombre, sin distinguir\n"
    "# mayúsculas ni acentos. Aceleran mucho las búsquedas entre proyectos.\n"
    "# excluir = [\"node_modules\", \"venv\", \".venv\", \"$Recycle.Bin\"]\n"
    "\n"
    "# Incluir siempre las carpetas ocultas y de sistema, como -a.\n"
    "# ocultas = true\n"
    "\n"
    "# Editor de la tecla v del modo interactivo: code (Visual Studio Code, el\n"
    "# predeterminado), cursor, codium, notepad++ o la ruta completa de un .exe.\n"
    "# editor = \"cursor\"\n"
    "\n"
    "# Terminal de la tecla t: wt (Windows Terminal), pwsh, powershell o cmd.\n"
    "# terminal = \"wt\"\n"
    "\n"
    "# Cuántas carpetas elegidas hace poco se ofrecen en el formulario (0: ninguna).\n"
    "# recientes = 5\n"
    "\n"
    "# Ubicaciones propias: aparecen las primeras en el formulario.\n"
    "# [[ubicaciones]]\n"
    "# nombre = \"Proyectos\"\n"
    "# ruta = 'D:\\dev'\n"
    "#\n"
    "# [[ubicaciones]]\n"
    "# nombre = \"Tesis\"\n"
    "# ruta = '%USERPROFILE%\\OneDrive\\Tesis'\n";

std::int64_t Config::RecentLimit() const {
  if (!Recent) return 5;
  return std::max<std::int64_t>(*Recent, 0);
}

namespace {

// The template is under 2 KB; a file far beyond this is no preferences file
// (or names a device by mistake).
constexpr std::size_t kMaxFileBytes = 64 * 1024;

constexpr std::array<std::string_view, 4> kTerminals = {"wt", "pwsh", "powershell", "cmd"};

// How deep a preferences file may nest: its own keys need three levels
// ([[ubicaciones]], one of its tables, a key), and the TOML reader recurses
// once per level while it builds, finishes and frees the tree, so a file of
// thousands of levels (30,000 fit in the size cap) would exhaust a 1 MB
// stack, the default on Windows, before any check of ours could run.
constexpr std::size_t kMaxNesting = 64;

// The line where `text` first nests deeper than kMaxNesting, or 0 when it
// never does. A cheap scan that knows only what nests in TOML: the names of
// a table header, the names of a dotted key (inside inline tables too), and
// each inline table or array that a value opens. Strings and comments are
// skipped whole, so their dots and brackets count for nothing. It may count
// a level more than the reader builds, never one less; syntax is the
// reader's job.
std::size_t tooDeepAt(std::string_view text) {
  struct Open {
    char kind;          // '[' or '{'
    std::size_t level;  // the level outside it
  };
  std::vector<Open> open;
  std::size_t header = 0;  // the levels of the current table header
  std::size_t level = 0;
  std::size_t line = 1;
  bool lineStart = true;                                     // only blanks so far on a line outside any value
  bool inKey = true;                                         // reading a key, whose dots are levels
  std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a byte-order mark

  auto tripleAt = [&](std::size_t at, char q) {
    return text.size() - at >= 3 && text[at] == q && text[at + 1] == q && text[at + 2] == q;
  };
  // Skips the string that starts at text[i], a multi-line one included.
  auto skipString = [&] {
    const char q = text[i];
    const bool triple = tripleAt(i, q);
    i += triple ? 3 : 1;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '\\' && q == '"') {
        if (i + 1 < text.size() && text[i + 1] == '\n') ++line;
        i += 2;
      } else if (c == q && (!triple || tripleAt(i, q))) {
        i += triple ? 3 : 1;
        // Up to two more quotes still belong to a multi-line string.
        for (int extra = 0; triple && extra < 2 && i < text.size() && text[i] == q; ++extra) ++i;
        return;
      } else if (c == '\n') {
        if (!triple) return;  // an unclosed string ends with its line
        ++line;
        ++i;
      } else {
        ++i;
      }
    }
  };
  auto deeper = [&] { return ++level > kMaxNesting; };

  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      lineStart = false;
      skipString();
      continue;
    }
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    ++i;
    switch (c) {
      case '\n':
        ++line;
        if (open.empty()) {
          level = header;
          lineStart = inKey = true;
        }
        break;
      case ' ':
      case '\t':
      case '\r': break;
      case '[':
        if (lineStart) {
          // A table header: one level per name, one more for [[an array]].
          header = 1;
          if (i < text.size() && text[i] == '[') {
            ++header;
            ++i;
          }
          while (i < text.size() && text[i] != ']' && text[i] != '\n') {
            if (text[i] == '"' || text[i] == '\'') {
              skipString();
            } else {
              header += text[i] == '.';
              ++i;
            }
          }
          if (header > kMaxNesting) return line;
          level = header;
          lineStart = inKey = false;
          break;
        }
        [[fallthrough]];
      case '{':
        open.push_back({c, level});
        if (deeper()) return line;
        lineStart = false;
        inKey = c == '{';
        break;
      case ']':
      case '}':
        if (!open.empty()) {
          level = open.back().level;
          open.pop_back();
        }
        inKey = false;
        break;
      case ',':
        if (!open.empty()) {
          level = open.back().level + 1;
          inKey = open.back().kind == '{';
        }
        break;
      case '.':
        if (inKey && deeper()) return line;
        break;
      case '=':
        if (inKey) {
          inKey = false;
          if (deeper()) return line;
        }
        break;
      default: lineStart = false; break;
    }
  }
  return 0;
}

// One key of the file: its name and position, the key that holds it and
// whether it filled a field. The dotted path is built only for the key that
// gets reported: a file of deeply nested dotted keys must not cost memory in
// the square of its depth.
struct KeyRecord {
  const toml::key* key;
  std::size_t parent;  // index of the enclosing key's record; kTop for a top-level key
  bool used = false;
};
constexpr std::size_t kTop = static_cast<std::size_t>(-1);

// A reported path longer than this is cut, with "…" for the rest.
constexpr std::size_t kMaxReportedPath = 200;

// A bare TOML key prints as written; any other is quoted, as in the file.
std::string keyPart(std::string_view k) {
  bool bare = !k.empty() && std::all_of(k.begin(), k.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
  return bare ? std::string(k) : base::Quote(k);
}

std::string typeName(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::string: return "un texto";
    case toml::node_type::integer: return "un número entero";
    case toml::node_type::floating_point: return "un número decimal";
    case toml::node_type::boolean: return "un booleano";
    case toml::node_type::date: return "una fecha";
    case toml::node_type::time: return "una hora";
    case toml::node_type::date_time: return "una fecha y hora";
    case toml::node_type::array: return "una lista";
    case toml::node_type::table: return "una tabla";
    default: return "un valor";
  }
}

class Decoder {
 public:
  explicit Decoder(const toml::table& root) { record(root); }

  base::Error decode(const toml::table& root, Config& cfg) {
    for (const Field& f : topFields(cfg)) {
      if (base::Error e = decodeField(root, "", f); !e.empty()) return e;
    }
    return {};
  }

  // The dotted path of the first key in the file that filled nothing, if any;
  // cut after about kMaxReportedPath bytes.
  std::optional<std::string> firstUndecoded() const {
    const KeyRecord* first = nullptr;
    for (const KeyRecord& r : keys_) {
      if (r.used) continue;
      // Records are in discovery order, so the earlier record wins a tie.
      const auto& p = r.key->source().begin;
      if (first == nullptr || p.line < first->key->source().begin.line ||
          (p.line == first->key->source().begin.line && p.column < first->key->source().begin.column)) {
        first = &r;
      }
    }
    if (first == nullptr) return std::nullopt;
    std::vector<const KeyRecord*> chain;
    for (const KeyRecord* r = first; r != nullptr; r = r->parent == kTop ? nullptr : &keys_[r->parent]) {
      chain.push_back(r);
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (!path.empty()) path += '.';
      if (path.size() > kMaxReportedPath) {
        path += "…";
        break;
      }
      path += keyPart((*it)->key->str());
    }
    return path;
  }

 private:
  // A field of a record: its TOML key and how to store a value into it.
  struct Field {
    std::string_view key;
    std::function<base::Error(const toml::node&, const std::string& path)> set;
  };

  std::vector<Field> topFields(Config& cfg) {
    return {
        {"ubicacion", [&cfg](const toml::node& n, const std::string& p) { return text(n, p, cfg.Root); }},
        {"excluir", [&cfg](const toml::node& n, const std::string& p) { return texts(n, p, cfg.Exclude); }},
        {"editor", [&cfg](const toml::node& n, const std::string& p) { return text(n, p, cfg.Editor); }},
        {"terminal", [&cfg](const toml::node& n, const std::string& p) { return text(n, p, cfg.Terminal); }},
        {"ocultas",
         [&cfg](const toml::node& n, const std::string& p) {
           if (!n.is_boolean()) return wrongType(n, p, "un booleano (true o false)");
           cfg.Hidden = n.as_boolean()->get();
           return base::Error();
         }},
        {"recientes",
         [&cfg](const toml::node& n, const std::string& p) {
           if (!n.is_integer()) return wrongType(n, p, "un número entero");
           cfg.Recent = n.as_integer()->get();
           return base::Error();
         }},
        {"ubicaciones",
         [this, &cfg](const toml::node& n, const std::string& p) { return locations(n, p, cfg.Locations); }},
    };
  }

  // Fills field f from the keys of t that match it: the ones equal without
  // regard to case first, the exact one last so that it wins.
  base::Error decodeField(const toml::table& t, const std::string& prefix, const Field& f) {
    std::vector<std::pair<const toml::key*, const toml::node*>> loose;
    const toml::node* exact = nullptr;
    for (const auto& [k, v] : t) {
      if (k.str() == f.key) {
        exact = &v;
      } else if (base::EqualFold(k.str(), f.key)) {
        loose.emplace_back(&k, &v);
      }
    }
    std::sort(loose.begin(), loose.end(), [](const auto& a, const auto& b) {
      const auto &pa = a.first->source().begin, &pb = b.first->source().begin;
      return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    std::vector<const toml::node*> values;
    for (const auto& [k, v] : loose) values.push_back(v);
    if (exact != nullptr) values.push_back(exact);
    for (const toml::node* v : values) {
      if (auto it = index_.find(v); it != index_.end()) keys_[it->second].used = true;
      if (base::Error e = f.set(*v, prefix + keyPart(f.key)); !e.empty()) return e;
    }
    return {};
  }

  base::Error locations(const toml::node& n, const std::string& path, std::vector<Location>& out) {
    const toml::array* arr = n.as_array();
    if (arr == nullptr || !std::all_of(arr->begin(), arr->end(), [](const toml::node& e) { return e.is_table(); })) {
      return wrongType(n, path, "una lista de tablas [[ubicaciones]]");
    }
    out.clear();
    for (const toml::node& e : *arr) {
      Location loc;
      const toml::table& t = *e.as_table();
      Field fields[] = {
          {"nombre", [&loc](const toml::node& v, const std::string& p) { return text(v, p, loc.Name); }},
          {"ruta", [&loc](const toml::node& v, const std::string& p) { return text(v, p, loc.Path); }},
      };
      for (const Field& f : fields) {
        if (base::Error err = decodeField(t, path + ".", f); !err.empty()) return err;
      }
      out.push_back(std::move(loc));
    }
    return {};
  }

  static base::Error text(const toml::node& n, const std::string& path, std::string& out) {
    if (!n.is_string()) return wrongType(n, path, "un texto");
    out = n.as_string()->get();
    return {};
  }

  static base::Error texts(const toml::node& n, const std::string& path, std::vector<std::string>& out) {
    const toml::array* arr = n.as_array();
    if (arr == nullptr || !arr->is_homogeneous(toml::node_type::string)) {
      if (arr != nullptr && arr->empty()) {
        out.clear();
        return {};
      }
      return wrongType(n, path, "una lista de textos");
    }
    out.clear();
    for (const toml::node& e : *arr) out.push_back(e.as_string()->get());
    return {};
  }

  static base::Error wrongType(const toml::node& n, const std::string& path, std::string_view want) {
    std::string got = typeName(n);
    if (const toml::array* arr = n.as_array()) {
      for (const toml::node& e : *arr) {
        if (!e.is_string() && !e.is_table()) {
          got = "una lista con " + typeName(e);
          break;
        }
      }
    }
    return base::Error("línea " + std::to_string(n.source().begin.line) + ": " + base::Quote(path) + " debe ser " +
                       std::string(want) + ", no " + got);
  }

  // Every key below `root`, tables inside lists included, depth first in
  // the tables' order. Iterative: nesting is as deep as the file says.
  void record(const toml::table& root) {
    struct Pending {
      const toml::node* node;
      std::size_t parent;
    };
    std::vector<Pending> stack{{&root, kTop}};
    std::vector<Pending> children;
    while (!stack.empty()) {
      const Pending at = stack.back();
      stack.pop_back();
      children.clear();
      if (const toml::table* t = at.node->as_table()) {
        for (const auto& [k, v] : *t) {
          index_[&v] = keys_.size();
          children.push_back({&v, keys_.size()});
          keys_.push_back(KeyRecord{&k, at.parent});
        }
      } else if (const toml::array* a = at.node->as_array()) {
        for (const toml::node& e : *a) children.push_back({&e, at.parent});
      }
      stack.insert(stack.end(), children.rbegin(), children.rend());
    }
  }

  std::vector<KeyRecord> keys_;
  std::unordered_map<const toml::node*, std::size_t> index_;
};

}  // namespace

// The checks after decoding; the first failure is returned.
base::Error validate(const Config& cfg, const std::optional<std::string>& undecoded) {
  if (undecoded) return base::Error("clave desconocida " + base::Quote(*undecoded));
  if (!cfg.Terminal.empty() &&
      std::find(kTerminals.begin(), kTerminals.end(), base::LowerCase(cfg.Terminal)) == kTerminals.end()) {
    std::string names;
    for (std::string_view t : kTerminals) names += (names.empty() ? "" : ", ") + std::string(t);
    return base::Error("terminal " + base::Quote(cfg.Terminal) + " no válida: usa " + names);
  }
  for (std::size_t i = 0; i < cfg.Locations.size(); ++i) {
    const Location& loc = cfg.Locations[i];
    if (base::TrimSpace(loc.Name).empty() || base::TrimSpace(loc.Path).empty()) {
      return base::Error("la ubicación " + std::to_string(i + 1) + " necesita nombre y ruta");
    }
  }
  return {};
}

namespace {

// The user's configuration folder (APPDATA on Windows; XDG_CONFIG_HOME or
// ~/.config elsewhere), or the reason it is unknown.
base::Result<std::string> configDir() {
#ifdef _WIN32
  if (auto appdata = platform::GetEnv("APPDATA"); appdata && !appdata->empty()) return *appdata;
  return base::Fail("%APPDATA% no está definida");
#else
  // XDG says a relative XDG_CONFIG_HOME is to be ignored.
  if (auto xdg = platform::GetEnv("XDG_CONFIG_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/') return *xdg;
  if (auto home = platform::GetEnv("HOME"); home && !home->empty()) return base::path::Join(*home, ".config");
  return base::Fail("ni XDG_CONFIG_HOME ni HOME están definidas");
#endif
}

}  // namespace

base::Result<std::string> Path() {
  if (auto v = platform::GetEnv("QLV_CONFIG"); v && !v->empty()) return *v;
  base::Result<std::string> dir = configDir();
  if (!dir) {
    return base::Fail(
        base::Error::Wrap("no se encontró la carpeta de configuración: " + dir.error().message(), dir.error()));
  }
  return base::path::Join(base::path::Join(*dir, "quelvo"), "config.toml");
}

base::Result<Config> Load() {
  base::Result<std::string> path = Path();
  if (!path) return base::Fail(path.error());
  return LoadFile(*path);
}

base::Result<Config> LoadFile(const std::string& path) {
  auto fail = [&path](const base::Error& cause) {
    return base::Fail(base::Error::Wrap(path + ": " + cause.message(), cause));
  };
  if (platform::Stat(path).kind == platform::Kind::Missing) return Config{};
  base::Result<std::string> content = platform::ReadBounded(path, kMaxFileBytes);
  if (!content) return fail(content.error());

  if (const std::size_t line = tooDeepAt(*content); line != 0) {
    return fail(
        base::Error("línea " + std::to_string(line) + ": más de " + std::to_string(kMaxNesting) + " niveles anidados"));
  }
  toml::parse_result parsed = toml::parse(*content, path);
  if (!parsed) {
    const toml::parse_error& err = parsed.error();
    return fail(base::Error("línea " + std::to_string(err.source().begin.line) + ", columna " +
                            std::to_string(err.source().begin.column) + ": " + std::string(err.description())));
  }
  const toml::table& root = parsed.table();
  Config cfg;
  Decoder dec(root);
  if (base::Error e = dec.decode(root, cfg); !e.empty()) return fail(e);
  if (base::Error e = validate(cfg, dec.firstUndecoded()); !e.empty()) return fail(e);
  cfg.Terminal = base::LowerCase(cfg.Terminal);
  return cfg;
}

// The template goes to a temporary file beside the target, which then takes
// the target's name only if that name is still free: the file is never seen
// half-written and an existing one is never replaced.
base::Result<bool> Create(const std::string& path) {
  if (base::Error e = platform::PathError(path); !e.empty()) return base::Fail(e);
  if (const std::string_view dir = base::path::Parent(path); dir.size() > base::path::RootLength(dir)) {
    if (base::Error e = platform::MakeDirs(std::string(dir)); !e.empty()) return base::Fail(e);
  }
  if (const platform::Kind k = platform::Stat(path).kind; k == platform::Kind::Folder || k == platform::Kind::Other) {
    return false;
  }
  const base::Error e = platform::WriteFileAtomic(path, kTemplate, 0644, platform::IfExists::Keep);
  if (is(e, platform::ErrExists)) return false;
  // The caller names the file already: only the system's reason.
  if (!e.empty()) return base::Fail(e.cause().empty() ? e : e.cause());
  return true;
}

}  // namespace config
